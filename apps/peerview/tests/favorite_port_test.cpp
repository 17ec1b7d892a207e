// From the favourites sheet to a working serial link: the device's services
// browsed into the cache, the device chosen for the COM Port role, and the
// role's virtual COM port (Portweave) then reaching the device's serial service.
#include "host_testing/common_controls_driver.h"
#include "host_testing/device_rig.h"
#include "host_testing/dialog_driver.h"
#include "parlex.h"
#include "peerview_test_support.h"
#include "service_discovery.h"

namespace peerview_test {
namespace {

// Follows one serial channel number from a remote device's service record to bytes arriving at
// that device. Browsing puts the service in the cache, the favourites sheet copies the chosen
// device and its channel into the port's registry key, and opening the port connects to it. The
// steps build on each other, so the drivers are loaded and the services browsed before the program
// starts.
constexpr char16_t kComPortKey[] = u"Software\\Norvane Labs\\Bluetooth\\Norvane BT COM Port";
constexpr char16_t kStackgateKey[] = u"Drivers\\BuiltIn\\Stackgate";
// Written most significant part first, NAP, UAP and LAP read 00.11.22.33.44.55. The device on the
// air and the stored record must agree on this address.
constexpr DWORD kLap = 0x334455;
constexpr BYTE kUap = 0x22;
constexpr WORD kNap = 0x0011;  // kAddressA
constexpr BYTE kSerialChannel = 3;

// Builds the record a serial port service announces: class 0x1101, then the protocols from the
// lowest up, L2CAP (0x0100) and RFCOMM (0x0003). The channel has to follow the RFCOMM UUID inside
// the same sequence, as that is where a client looks for it.
CSdpService* SerialRecord() {
    auto* record = new CSdpService;
    CSdpDataElementUuid serial(CUuid::FromUuid16(0x1101));
    CSdpDataElementSequence classes;
    classes.AppendElement(&serial);
    record->SetServiceClassIDList(CSdpServiceClassIDList(classes));
    CSdpDataElementUuid l2cap_uuid(CUuid::FromUuid16(0x0100));
    CSdpDataElementUuid rfcomm_uuid(CUuid::FromUuid16(0x0003));
    CSdpDataElementUnsignedInteger channel;
    channel.SetByte(kSerialChannel);
    CSdpDataElementSequence l2cap;
    l2cap.AppendElement(&l2cap_uuid);
    CSdpDataElementSequence rfcomm;
    rfcomm.AppendElement(&rfcomm_uuid);
    rfcomm.AppendElement(&channel);
    CSdpDataElementSequence protocols;
    protocols.AppendSequence(&l2cap);
    protocols.AppendSequence(&rfcomm);
    record->AddAttribute(CSdpProtocolDescriptorList(protocols));
    record->AddAttribute(CSdpServiceName(u"Serial Port"));
    return record;
}

// Gives the same format for any text id, so browsing works without the program's string resources.
LPCWSTR NoText(UINT) { return u"%s %d"; }

using PeerviewFavoritePort = PeerviewTest;

TEST_F(PeerviewFavoritePort, AFavouriteChosenInTheSheetLeadsTheComPortToTheDevicesSerialService) {
    // The channel is given twice: here the device accepts connections on it, and in the record
    // below it is announced. If the two differed, the port would be led to a channel nobody
    // serves.
    stack_.AddDevice(kLap, kUap, kNap, u"Modem", 0x5A020C, {kSerialChannel});
    ASSERT_EQ(stack_->AddRemoteRecord(kLap, kUap, kNap, SerialRecord()), 0u);
    host_testing::StartDeviceManager();
    host_testing::WriteDriverKey({kStackgateKey, u"Stackgate.dll", u"HGW", 1});
    HANDLE stackgate = ActivateDevice(kStackgateKey, 0);
    ASSERT_NE(stackgate, nullptr);
    host_testing::WriteDriverKey({kComPortKey, u"Portweave.dll", u"COM", 6});
    host_testing::SetRegistryString(HKEY_LOCAL_MACHINE, kComPortKey, u"Mode", u"search");
    HANDLE port = ActivateDevice(kComPortKey, 0);
    ASSERT_NE(port, nullptr) << GetLastError();

    StoreDevice(kAddressA, u"Modem");
    BrowseSetting setting;
    setting.text = NoText;
    ASSERT_EQ(BrowseServices(kAddressA, setting), 1);

    Start();
    host_testing::DialogScript driver;
    // Registered before the command, because the sheet is modal and Command does not return until
    // the script has pressed OK.
    driver.OnDialog(u"Bluetooth Devices", [](HWND sheet) {
        // COM Port is the only role with a loaded port here, so the current page is its page.
        HWND page = host_testing::CurrentPage(sheet);
        EXPECT_EQ(host_testing::ControlText(GetDlgItem(page, 1052)), u"Modem");
        EXPECT_TRUE(host_testing::Click(GetDlgItem(page, 1053)));
        host_testing::PressSheetButton(sheet, host_testing::SheetButton::kOk);
    });
    Command(IDM_FAVORITES);
    ASSERT_EQ(driver.pending_actions(), 0u);
    EXPECT_EQ(host_testing::RegistryString(HKEY_LOCAL_MACHINE, kComPortKey, u"Mode"), u"client");
    EXPECT_EQ(host_testing::RegistryString(HKEY_LOCAL_MACHINE, kComPortKey, u"Remote Address"), kAddressA);
    // The test never writes this value itself; 3 can only have come from the browsed record.
    EXPECT_EQ(host_testing::RegistryDword(HKEY_LOCAL_MACHINE, kComPortKey, u"PORTWEAVE Channel"), kSerialChannel);

    HANDLE com = CreateFileW(u"COM6:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(com, INVALID_HANDLE_VALUE) << GetLastError();
    // The link comes up in the background after the port is opened, hence the wait.
    EXPECT_TRUE(host_testing::WaitUntil([&] { return stack_->RemoteChannelOpen(kLap, kUap, kNap, kSerialChannel); }))
        << "the port reached the modem's serial service";
    const BYTE hello[] = {'A', 'T', '\r'};
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(com, hello, sizeof(hello), &written, nullptr));
    std::vector<BYTE> received;
    EXPECT_TRUE(host_testing::WaitUntil([&] {
        // The bytes may arrive in pieces, so they are gathered until at least three are there; the
        // comparison afterwards would also catch surplus ones.
        auto more = stack_->TakeRemoteReceived(kLap, kUap, kNap, kSerialChannel);
        received.insert(received.end(), more.begin(), more.end());
        return received.size() >= sizeof(hello);
    }));
    EXPECT_EQ(received, std::vector<BYTE>(std::begin(hello), std::end(hello)));
    CloseHandle(com);
    EXPECT_TRUE(DeactivateDevice(port));
    EXPECT_TRUE(DeactivateDevice(stackgate));
}

}  // namespace
}  // namespace peerview_test
