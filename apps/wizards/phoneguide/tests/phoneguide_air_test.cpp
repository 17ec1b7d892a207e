// Phoneguide with a phone on the air between handhelds: another handheld
// (the handheld tool in a process of its own) offers dial-up networking as
// a phone-class device and bonds with PIN 1234. The wizard finds it, makes
// it the favourite phone, fails to bond with a wrong PIN and then bonds.
#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "air/configured_air.h"
#include "host_testing/child_process.h"
#include "peerstore.h"
#include "phoneguide_rig.h"

namespace {

using namespace phoneguide;
using namespace phoneguide_test;
using host_testing::SheetButton;
namespace fs = std::filesystem;

const char16_t kAirPhone[] = u"00.AE.48.00.D0.01";

void WriteAir(const char16_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Corvex\\Air", 0, nullptr, 0, 0, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegFlushKey(key);
    RegCloseKey(key);
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path MakeFolder(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / stem).string() + "-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
}

class PhoneguideAir : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(rendezvous.empty());
        ::setenv("HANDHELD_AIR_DIR", rendezvous.c_str(), 1);
        DWORD on = 1;
        WriteAir(u"Enabled", REG_DWORD, &on, sizeof(on));
        const std::u16string address = u"00:AE:48:00:51:52", name = u"Phoneguide PDA";
        WriteAir(u"Address", REG_SZ, address.c_str(), static_cast<DWORD>((address.size() + 1) * 2));
        WriteAir(u"Name", REG_SZ, name.c_str(), static_cast<DWORD>((name.size() + 1) * 2));
        host::air::InstallConfiguredAir();  // this process is a handheld on the air
        StartPhone();
    }
    void TearDown() override {
        if (phone) phone->Stop();
        std::error_code ec;
        fs::remove_all(rendezvous, ec);
        fs::remove_all(phoneRoot, ec);
        for (const char* suffix : {".log", ".out"}) fs::remove(phoneRoot.string() + suffix, ec);
    }

    // The phone: a cellular phone offering dial-up networking on channel 1.
    void StartPhone() {
        const fs::path tool = host_testing::ExecutableFolder() / "handheld";
        auto run = [&](std::vector<std::string> args) {
            std::vector<std::string> all = {"--root", phoneRoot.string()};
            all.insert(all.end(), args.begin(), args.end());
            return host_testing::ChildProcess(tool, all, phoneRoot.string() + ".log").Wait();
        };
        ASSERT_EQ(run({"air", "on"}), 0);
        ASSERT_EQ(run({"air", "set", "address", "00:AE:48:00:D0:01"}), 0);
        ASSERT_EQ(run({"air", "set", "name", "Dweln's Phone"}), 0);
        ASSERT_EQ(run({"air", "set", "class", "0x500204"}), 0);
        const fs::path output = phoneRoot.string() + ".out";
        phone = std::make_unique<host_testing::ChildProcess>(
            tool,
            std::vector<std::string>{"--root", phoneRoot.string(), "air", "listen", "1", "--pin", "1234", "--service",
                                     "0x1103"},
            output);
        ASSERT_TRUE(
            host_testing::WaitUntil([&] { return ReadText(output).find("listening on channel") != std::string::npos; },
                                    std::chrono::seconds(20)));
    }

    host_testing::TempDeviceRoot root;
    fs::path rendezvous = MakeFolder("phoneguide-air");
    fs::path phoneRoot = MakeFolder("phoneguide-phone");
    std::unique_ptr<host_testing::ChildProcess> phone;
    host_testing::QuorlScript quorl;
    host_testing::MessageBoxScript boxes;
};

TEST_F(PhoneguideAir, FindsThePhoneMakesItTheFavouriteAndBondsWithTheRightPin) {
    PhoneguideRun run;
    ASSERT_TRUE(run.Next());
    ASSERT_TRUE(run.ChooseModel(0));  // "<not in this list>": every step, bonding included
    for (int page : {kPrepare1, kPasskey, kPrepare2}) {
        ASSERT_TRUE(run.Next());
        ASSERT_EQ(run.Page(), page);
    }
    quorl.Pick(kAirPhone);
    ASSERT_TRUE(run.Next());
    ASSERT_EQ(run.Page(), kBonding);
    auto pickers = quorl->Pickers();
    ASSERT_EQ(pickers.size(), 1u);
    ASSERT_EQ(pickers[0].devices.size(), 1u);
    EXPECT_EQ(pickers[0].devices[0].name, u"Dweln's Phone");
    EXPECT_EQ(FavoritePhone(), kAirPhone);

    quorl.Pin(u"9999");  // wrong: partial success, and Back to try again
    ASSERT_TRUE(run.Next());
    EXPECT_EQ(run.Title(), u"Partial Success!");
    ASSERT_TRUE(run.Back());
    ASSERT_EQ(run.Page(), kBonding);
    quorl.Pin(u"1234");
    ASSERT_TRUE(run.Next());
    EXPECT_EQ(run.Title(), u"Congratulations!");
    EXPECT_EQ(host_testing::ControlText(run.Item(IDC_RESULT_TEXT)),
              u"Your PDA and Dweln's Phone are now configured for wireless connections with each other.\nTap the "
              u"Finish button to exit the Wizard.");
    ASSERT_EQ(quorl->PinPrompts().size(), 2u);
    EXPECT_EQ(quorl->PinPrompts()[1].address, kAirPhone);
    EXPECT_TRUE(boxes.boxes().empty());
    ASSERT_TRUE(run.Press(SheetButton::kFinish));
    EXPECT_EQ(run.WaitExit(), 0u);
    EXPECT_EQ(FavoritePhone(), kAirPhone);
}

}  // namespace
