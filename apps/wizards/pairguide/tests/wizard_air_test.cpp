// Pairguide pairing with another handheld on the air: a printer (the
// handheld tool in a process of its own, listening with a PIN) is found by
// the wizard's search, becomes the favourite printer, and is bonded after a
// wrong PIN and then the right one; the link key is kept.
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "air/configured_air.h"
#include "host_testing/child_process.h"
#include "peerstore.h"
#include "quorl.h"
#include "wizard_rig.h"

namespace {

using namespace pairguide_test;
namespace fs = std::filesystem;

const char16_t kPrinter[] = u"00.AE.48.00.C0.03";

void WriteAir(const char16_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Corvex\\Air", 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegFlushKey(key);
    RegCloseKey(key);
}

void WriteAirText(const char16_t* name, const std::u16string& text) {
    WriteAir(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class PairguideAir : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(rendezvous.empty());
        ::setenv("HANDHELD_AIR_DIR", rendezvous.c_str(), 1);
        DWORD on = 1;
        WriteAir(u"Enabled", REG_DWORD, &on, sizeof(on));
        WriteAirText(u"Address", u"00:AE:48:00:51:51");
        WriteAirText(u"Name", u"Wizard PDA");
        // This process is a handheld on the air, as the handheld tool makes its own.
        host::air::InstallConfiguredAir();
        WriteDeviceFile(u"\\windows\\PWG.txt", kTwoPageConfig);
        StartPrinter();
    }
    void TearDown() override {
        if (printer) printer->Stop();
        std::error_code ec;
        fs::remove_all(rendezvous, ec);
        fs::remove_all(printerRoot, ec);
        for (const char* suffix : {".log", ".out"}) fs::remove(printerRoot.string() + suffix, ec);
    }

    // The other handheld: on the air as an imaging device, waiting for a
    // bond with PIN 1234.
    void StartPrinter() {
        const fs::path tool = host_testing::ExecutableFolder() / "handheld";
        auto run = [&](std::vector<std::string> args) {
            std::vector<std::string> all = {"--root", printerRoot.string()};
            all.insert(all.end(), args.begin(), args.end());
            host_testing::ChildProcess step(tool, all, printerRoot.string() + ".log");
            return step.Wait();
        };
        ASSERT_EQ(run({"air", "on"}), 0);
        ASSERT_EQ(run({"air", "set", "address", "00:AE:48:00:C0:03"}), 0);
        ASSERT_EQ(run({"air", "set", "name", "Office Printer"}), 0);
        ASSERT_EQ(run({"air", "set", "class", "0x040680"}), 0);  // imaging: printer
        const fs::path output = printerRoot.string() + ".out";
        printer = std::make_unique<host_testing::ChildProcess>(
            tool, std::vector<std::string>{"--root", printerRoot.string(), "air", "listen", "1", "--pin", "1234"},
            output);
        ASSERT_TRUE(
            host_testing::WaitUntil([&] { return ReadFile(output).find("listening on channel") != std::string::npos; },
                                    std::chrono::seconds(20)));
    }

    static fs::path MakeFolder(const char* stem) {
        std::string pattern = (fs::temp_directory_path() / stem).string() + "-XXXXXX";
        return mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
    }

    host_testing::TempDeviceRoot root;
    fs::path rendezvous = MakeFolder("pairguide-air");
    fs::path printerRoot = MakeFolder("pairguide-printer");
    std::unique_ptr<host_testing::ChildProcess> printer;
};

TEST_F(PairguideAir, FindsThePrinterMakesItTheFavouriteAndBondsWithTheRightPin) {
    WizardRig rig(false);
    rig.Start(u"2 \\windows\\PWG.txt");
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    ASSERT_EQ(rig.Page(), u"SEARCH");

    rig.quorl.Pick(kPrinter);
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    ASSERT_EQ(rig.Page(), u"BOND");
    auto pickers = rig.quorl->Pickers();
    ASSERT_EQ(pickers.size(), 1u);
    ASSERT_EQ(pickers[0].devices.size(), 1u);
    EXPECT_EQ(pickers[0].devices[0].name, u"Office Printer");
    WCHAR favorite[PEERSTORE_ADDRESS_CHARS] = {}, name[PEERSTORE_NAME_CHARS] = {};
    ASSERT_EQ(GetFavoriteDevice(FAVORITE_PRINTER, favorite, name), 1);
    EXPECT_EQ(std::u16string(favorite), kPrinter);
    EXPECT_EQ(std::u16string(name), u"Office Printer");

    rig.quorl.Pin(u"9999");  // wrong: partial success, and Back to try again
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    EXPECT_EQ(rig.Page(), u"PAGE_FAILURE");
    EXPECT_NE(rig.EditText().find(u"Your printer was found, but Bonding failed."), std::u16string::npos);
    ASSERT_TRUE(rig.Press(IDC_WIZ_BACK));
    ASSERT_EQ(rig.Page(), u"BOND");

    rig.quorl.Pin(u"1234");
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));
    EXPECT_EQ(rig.Page(), u"PAGE_FINISH");
    ASSERT_EQ(rig.quorl->PinPrompts().size(), 2u);
    EXPECT_EQ(rig.quorl->PinPrompts()[1].address, kPrinter);

    QrDeviceInfo info = {};
    std::u16string address = kPrinter;
    std::copy(address.begin(), address.end(), info.szAddress);
    DWORD bonded = 0;
    ASSERT_EQ(QuorlInit(), 0u);
    ASSERT_EQ(QrGetBondedStatus(&info, &bonded), 0u);
    EXPECT_EQ(bonded, 1u);
    QuorlDeinit();
    ASSERT_TRUE(rig.Press(IDC_WIZ_NEXT));  // Finish
    EXPECT_TRUE(rig.WaitClosed());
}

}  // namespace
