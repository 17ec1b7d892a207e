// Service discovery against the stand-in stack's scripted devices: what a
// browse asks, what it files in the service cache and the device's record,
// hostile service names, and peers that do not answer.
#include <atomic>
#include <map>
#include <memory>

#include "host_testing/device_rig.h"
#include "parlex.h"
#include "peerview_test_support.h"
#include "service_attributes.h"
#include "service_cache.h"
#include "service_discovery.h"

namespace peerview_test {
namespace {

// Read as NAP, UAP, LAP these give 00.11.22.33.44.55. They must stay in step with kAddressA and
// with the address written out in kServicesKey, or the browse and the checks would concern
// different devices.
constexpr DWORD kLap = 0x334455;
constexpr BYTE kUap = 0x22;
constexpr WORD kNap = 0x0011;  // kAddressA
constexpr char16_t kServicesKey[] = u"\\Software\\Norvane Labs\\Peerview\\1.0\\Devices\\00.11.22.33.44.55\\Services";

// Takes the place of the program's texts with short ones that tell the two failures apart and show
// the error number. An id not in the table yields an empty string, not null, so the caller can
// always format it.
LPCWSTR TestText(UINT id) {
    static const std::map<UINT, LPCWSTR> texts = {
        {kTextUnknownClass, u"Other"},
        {kTextReachFailed, u"unreachable %d"},
        {kTextBrowseFailed, u"failed %d"},
        {kTextUnnamedService, u"%s Service %d"},
    };
    auto found = texts.find(id);
    return found != texts.end() ? found->second : u"";
}

// The caller owns the element; in these tests it is passed to Sequence, which deletes it.
CSdpDataElement* Uuid16(WORD value) { return new CSdpDataElementUuid(CUuid::FromUuid16(value)); }

// Writes the number in two bytes or in one. In the one-byte form a value above 255 loses its high
// byte.
CSdpDataElement* UInt(WORD value, bool wide) {
    auto* element = new CSdpDataElementUnsignedInteger;
    if (wide) {
        element->SetByte2(value);
    } else {
        element->SetByte(static_cast<BYTE>(value));
    }
    return element;
}

// Takes over the elements it is given. AppendElement keeps a copy, which is why each original can
// be deleted right after it and why the sequence can be returned by value.
CSdpDataElementSequence Sequence(std::initializer_list<CSdpDataElement*> elements) {
    CSdpDataElementSequence sequence;
    for (CSdpDataElement* element : elements) {
        sequence.AppendElement(element);
        delete element;
    }
    return sequence;
}

// A service record as a peer registers it: its class, an L2CAP and RFCOMM
// protocol list on `channel`, and a name and description when given.
struct Service {
    WORD service_class;
    BYTE channel;
    // Null means the record has no such attribute; an empty string means the attribute is present
    // and empty. The tests use both for unnamed services.
    const char16_t* name = nullptr;
    const char16_t* description = nullptr;
};

// The caller owns the record until it gives it to the stack.
CSdpService* Record(const Service& service) {
    auto* record = new CSdpService;
    record->SetServiceClassIDList(CSdpServiceClassIDList(Sequence({Uuid16(service.service_class)})));
    // The protocol list is a sequence of sequences, one per layer from the bottom up. For channel
    // 3 it reads ((0x0100), (0x0003, 3)), the channel following RFCOMM as a one-byte number.
    CSdpDataElementSequence protocols;
    CSdpDataElementSequence l2cap = Sequence({Uuid16(0x0100)});
    CSdpDataElementSequence rfcomm = Sequence({Uuid16(0x0003), UInt(service.channel, false)});
    protocols.AppendSequence(&l2cap);
    protocols.AppendSequence(&rfcomm);
    record->AddAttribute(CSdpProtocolDescriptorList(protocols));
    if (service.name != nullptr) record->AddAttribute(CSdpServiceName(service.name));
    if (service.description != nullptr) record->AddAttribute(CSdpServiceDescription(service.description));
    return record;
}

class PeerviewServices : public PeerviewTest {
protected:
    // The tests here call the discovery code directly and do not start the program, so the fixture
    // builds the settings the program would pass. The owner stays null unless a test sets it.
    void SetUp() override {
        PeerviewTest::SetUp();
        // Manual reset and not signalled: once set, it stays set for every later wait of the
        // browse.
        stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        setting_.stop_event = stop_;
        // A pointer, not a copy, so a test can change stack_up_ after this and the browse sees it.
        setting_.stack_up = &stack_up_;
        setting_.title = u"Bluetooth Devices";
        setting_.text = TestText;
    }
    void TearDown() override {
        CloseHandle(stop_);
        PeerviewTest::TearDown();
    }

    // Adds the device under kAddressA with one record per service. A test that calls this
    // repeatedly removes the device first, so that services of an earlier case do not remain.
    void AddPeer(std::initializer_list<Service> services) {
        stack_.AddDevice(kLap, kUap, kNap, u"Peer", 0x5A020C);
        for (const Service& service : services) {
            ASSERT_EQ(stack_->AddRemoteRecord(kLap, kUap, kNap, Record(service)), 0u);
        }
    }
    // Runs the browse to its end on this thread. It returns 1 when the queries went through and 0
    // when reaching the peer or a query failed.
    int Browse() { return BrowseServices(kAddressA, setting_); }

    std::u16string Instance(const std::u16string& class_key, const std::u16string& instance) const {
        return std::u16string(kServicesKey) + u"\\" + class_key + u"\\" + instance;
    }
    std::optional<std::u16string> Name(const std::u16string& class_key, const std::u16string& instance) const {
        return host_testing::RegistryString(HKEY_LOCAL_MACHINE, Instance(class_key, instance), u"0100");
    }
    std::optional<DWORD> Channel(const std::u16string& class_key, const std::u16string& instance) const {
        return host_testing::RegistryDword(HKEY_LOCAL_MACHINE, Instance(class_key, instance), u"RFCOMM Channel");
    }

    HANDLE stop_ = nullptr;
    std::atomic<DWORD> stack_up_{1};
    BrowseSetting setting_;
};

TEST_F(PeerviewServices, APeerWithSeveralServicesIsFiledClassByClassOverOneConnection) {
    StoreDevice(kAddressA, u"Peer");
    // Class 1101 appears three times, once named and twice not. The unnamed ones are told apart by
    // a number that skips the named one: channel 4 becomes "1101 Service 1" and channel 5 "1101
    // Service 2".
    AddPeer({{0x1101, 3, u"COM1", u"The serial port"},
             {0x1105, 9, u"Object Push"},
             {0x1106, 10, u"File Transfer"},
             {0x1101, 4},
             {0x1101, 5}});
    EXPECT_EQ(Browse(), 1);

    EXPECT_EQ(Name(u"1101", u"COM1"), u"COM1");
    EXPECT_EQ(Channel(u"1101", u"COM1"), 3u);
    EXPECT_EQ(Name(u"1105", u"Object Push"), u"Object Push");
    EXPECT_EQ(Channel(u"1105", u"Object Push"), 9u);
    EXPECT_EQ(Channel(u"1106", u"File Transfer"), 10u);
    // The unnamed serial services are numbered within their query.
    EXPECT_EQ(Name(u"1101", u"1101 Service 1"), u"1101 Service 1");
    EXPECT_EQ(Channel(u"1101", u"1101 Service 1"), 4u);
    EXPECT_EQ(Channel(u"1101", u"1101 Service 2"), 5u);
    // A class that was searched without a result leaves no empty key behind.
    EXPECT_FALSE(host_testing::RegistryKeyExists(HKEY_LOCAL_MACHINE, std::u16string(kServicesKey) + u"\\1102"));
    EXPECT_EQ(ReadBack(kAddressA).RfcommChannel, 3) << "the first serial channel goes to a record without one";

    EXPECT_EQ(stack_.CountCalls("ISdpClient::Connect"), 1u);
    EXPECT_EQ(stack_.CountCalls("ISdpClient::Disconnect"), 1u);
    auto searches = stack_.CallsTo("ISdpClient::Request");
    // Thirteen requests in all: the eight searches are made whether or not a class has records,
    // and the five records found are then asked for one by one.
    EXPECT_EQ(searches.size(), 8u + 5u) << "eight class searches and one attribute request per record";
    EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(PeerviewServices, TheRecordTakesADialUpChannelAlwaysAndASerialOneOnlyWhenItHasNone) {
    struct Case {
        WORD service_class;
        BYTE before;
        BYTE after;
    };
    // Serial (0x1101) fills an empty channel, 0 to 3, but leaves a stored 5 alone. Dial-up
    // (0x1103) replaces the 5 with 3.
    for (Case c : {Case{0x1101, 0, 3}, Case{0x1101, 5, 5}, Case{0x1103, 5, 3}}) {
        SCOPED_TRACE(c.service_class);
        DeviceRecord record = ReadBack(kAddressA);
        // No device was stored at the start of this test, so the record needs its address before
        // it can be written. The copy stops one short of the field to leave room for the
        // terminating zero.
        wcsncpy(record.Address, kAddressA, PEERSTORE_ADDRESS_CHARS - 1);
        record.RfcommChannel = c.before;
        WriteDeviceRecord(&record);
        stack_->RemoveRemoteDevice(kLap, kUap, kNap);
        AddPeer({{c.service_class, 3, u"Port"}});
        EXPECT_EQ(Browse(), 1);
        EXPECT_EQ(ReadBack(kAddressA).RfcommChannel, c.after);
    }
}

TEST_F(PeerviewServices, HostileServiceNamesStayInsideTheirClassKey) {
    std::u16string long_name(300, u'n');
    StoreDevice(kAddressA, u"Peer");
    // One kind of name per class: path separators, control characters, more characters than a key
    // name may have, and none at all. long_name is passed as a pointer and has to outlive this
    // call.
    AddPeer({{0x1101, 1, u"..\\..\\Nodeward"},
             {0x1105, 2, u"Push\x01\x1f\x7f"},
             {0x1106, 3, long_name.c_str()},
             {0x1103, 4, u""}});
    EXPECT_EQ(Browse(), 1);

    // Each backslash becomes an underscore and the dots stay, so the name forms a single key
    // level. Only the key name is altered; the value 0100 keeps the text as received.
    EXPECT_EQ(Name(u"1101", u".._.._Nodeward"), u"..\\..\\Nodeward") << "the name itself stays as sent";
    EXPECT_EQ(Channel(u"1101", u".._.._Nodeward"), 1u);
    EXPECT_EQ(Channel(u"1105", u"Push___"), 2u);
    EXPECT_EQ(Channel(u"1106", std::u16string(255, u'n')), 3u) << "cut to the key-name limit";
    EXPECT_EQ(Name(u"1106", std::u16string(255, u'n')), long_name);
    EXPECT_EQ(Name(u"1103", u"1103 Service 1"), u"1103 Service 1") << "an empty name counts as unnamed";
    EXPECT_EQ(Channel(u"1103", u"1103 Service 1"), 4u);
    // An empty instance name would make the path end at the class key itself, and the values would
    // be written there.
    EXPECT_FALSE(
        host_testing::RegistryDword(HKEY_LOCAL_MACHINE, std::u16string(kServicesKey) + u"\\1103", u"RFCOMM Channel"))
        << "nothing lands on the class key";
    EXPECT_FALSE(host_testing::RegistryKeyExists(HKEY_LOCAL_MACHINE, std::u16string(kServicesKey) + u"\\1101\\.."));
    EXPECT_TRUE(boxes_.boxes().empty());
}

// A peer that answers attributes nobody asked for: each one is named in a
// box in both walks of the record, and what was asked for is still filed.
TEST_F(PeerviewServices, AnAttributeNotAskedForIsNamedInABoxAndTheRestIsFiled) {
    StoreDevice(kAddressA, u"Peer");
    // This record is not given to the stack, so the test keeps and frees it.
    std::unique_ptr<CSdpService> record(Record({0x1101, 6, u"Port"}));
    CSdpDataElementUnsignedInteger state;
    state.SetByte2(1);
    record->AddAttribute(CSdpServiceAttribute(0x0002, state));  // its record state
    AttributeFiling filing{kAddressA, 0x1101, u"1101", 1};
    // Files the record without any connection, so the peer's side of the exchange does not matter
    // here. The 0 returned shows that an unexpected attribute does not count as an error.
    EXPECT_EQ(FileServiceAttributes(*record, &filing, setting_), 0u);
    EXPECT_EQ(Channel(u"1101", u"Port"), 6u);
    auto boxes = boxes_.boxes();
    // One unexpected attribute and two walks of the record make two boxes with the same text.
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text, u"PEERVIEW: Received unknown attribute 2.");
        EXPECT_EQ(box.caption, u"Bluetooth Devices");
        EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_TOPMOST | MB_ICONINFORMATION));
        EXPECT_EQ(box.owner, nullptr);
    }
}

TEST_F(PeerviewServices, KeyNamesOfServiceNamesAndClasses) {
    struct Case {
        const char16_t* name;
        const char16_t* key;  // null: unnamed
    };
    // Characters are replaced one for one, so tab, return and newline give three underscores.
    // Spaces and accented letters are kept. For an empty name the function returns false, and the
    // key buffer is then not looked at.
    for (Case c : {Case{u"P1", u"P1"}, Case{u"a\\b", u"a_b"}, Case{u"\t\r\n", u"___"}, Case{u"", nullptr},
                   Case{u"Caf\u00e9 \u00fc", u"Caf\u00e9 \u00fc"}}) {
        WCHAR key[kInstanceNameChars];
        EXPECT_EQ(InstanceKeyName(c.name, key), c.key != nullptr);
        if (c.key != nullptr) {
            EXPECT_EQ(std::u16string(key), c.key);
        }
    }
    WCHAR text[kClassKeyChars];
    // Known classes become their four hexadecimal digits. 0x1113 lies between known classes and
    // still gets the fallback text, so the lookup cannot be a plain range check; 0x0003 is the
    // RFCOMM protocol and no service class.
    for (auto [service_class, expected] : std::initializer_list<std::pair<WORD, const char16_t*>>{{0x1000, u"1000"},
                                                                                                  {0x1105, u"1105"},
                                                                                                  {0x1112, u"1112"},
                                                                                                  {0x1126, u"1126"},
                                                                                                  {0x1204, u"1204"},
                                                                                                  {0x1113, u"Other"},
                                                                                                  {0x0003, u"Other"}}) {
        ServiceClassKeyText(service_class, u"Other", text);
        EXPECT_EQ(std::u16string(text), expected);
    }
}

TEST_F(PeerviewServices, APeerOutOfReachEndsTheBrowseWithTheReachMessage) {
    HWND owner = CreateWindowW(u"STATIC", u"refresh", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    setting_.owner = owner;
    // No peer was added, so the connection itself fails. That is why neither a request nor a
    // disconnect may follow.
    EXPECT_EQ(Browse(), 0);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    auto box = boxes_.boxes()[0];
    EXPECT_EQ(box.text, u"unreachable " + std::u16string(u"3411"));
    EXPECT_EQ(box.caption, u"Bluetooth Devices");
    EXPECT_EQ(box.owner, owner);
    // Masked, so that other style bits in the box do not matter to the check.
    EXPECT_EQ(box.type & (MB_ICONEXCLAMATION | MB_TOPMOST), static_cast<UINT>(MB_ICONEXCLAMATION | MB_TOPMOST));
    EXPECT_EQ(stack_.CountCalls("ISdpClient::Request"), 0u);
    EXPECT_EQ(stack_.CountCalls("ISdpClient::Disconnect"), 0u);
    // The interface must be released as often as it was obtained, even on this early way out. Each
    // call can be logged under either of two names, so the sums are compared.
    EXPECT_EQ(stack_.CountCalls("ReleaseSdpClientInterface") + stack_.CountCalls("Tandrel:ReleaseSdpClientInterface"),
              stack_.CountCalls("GetSdpClientInterface") + stack_.CountCalls("Tandrel:GetSdpClientInterface"));
    DestroyWindow(owner);
}

TEST_F(PeerviewServices, WithTheStackDownAFailedBrowseShowsNothing) {
    // As in the test before, there is no peer and the browse fails; the zero alone makes it keep
    // silent.
    stack_up_ = 0;
    EXPECT_EQ(Browse(), 0);
    EXPECT_TRUE(boxes_.boxes().empty());
}

TEST_F(PeerviewServices, APeerThatAnswersNothingIsLeftWhenTheStopEventIsSet) {
    AddPeer({{0x1101, 3, u"COM1"}});
    stack_->HoldSdpAnswers(true);
    // Set beforehand because Browse occupies this thread until it returns. The first wait finds
    // the event already signalled.
    SetEvent(stop_);  // the program is closing: the wait ends at once
    EXPECT_EQ(Browse(), 0);
    EXPECT_EQ(stack_.CountCalls("ISdpClient::Request"), 1u) << "no query after the first failed";
    // The connection had been made before the query was given up, so it still has to be closed.
    EXPECT_EQ(stack_.CountCalls("ISdpClient::Disconnect"), 1u);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].text, u"failed 3406") << "the wait was cancelled";
    stack_->HoldSdpAnswers(false);
}

TEST_F(PeerviewServices, AFailedQueryStopsTheLaterOnesAndShowsTheMessageOfItsError) {
    struct Case {
        DWORD error;
        const char16_t* text;
    };
    StoreDevice(kAddressA, u"Peer");
    // 3411 and 3416 count as a peer out of reach and use the reach text; 3410 and 3417 use the
    // general one. The number shown is the error of the query that failed.
    for (Case c : {Case{3410, u"failed 3410"}, Case{3411, u"unreachable 3411"}, Case{3416, u"unreachable 3416"},
                   Case{3417, u"failed 3417"}}) {
        SCOPED_TRACE(c.error);
        // A new script for each case, so its boxes are counted from zero; the fixture's script
        // would keep those of earlier cases. The logged calls are cleared for the same reason.
        host_testing::MessageBoxScript boxes;
        stack_->ClearCalls();
        stack_->RemoveRemoteDevice(kLap, kUap, kNap);
        AddPeer({{0x1101, 3, u"COM1"}});
        stack_->FailCall("ISdpClient::Request", c.error, 1);  // the first search
        EXPECT_EQ(Browse(), 0);
        EXPECT_EQ(stack_.CountCalls("ISdpClient::Request"), 1u) << "no later query";
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, c.text);
        EXPECT_EQ(stack_.CountCalls("ISdpClient::Disconnect"), 1u);
    }
}

}  // namespace
}  // namespace peerview_test
