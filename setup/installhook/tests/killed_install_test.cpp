// The handheld tool as the installer: an installation stopped where it
// stands and run again is removed to the registry it started from, as the
// tool's exports show.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "host_testing/child_process.h"
#include "host_testing/device_rig.h"
#include "installhook_test_support.h"

namespace installhook_test {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An export's sections by key, so that the order of sibling keys (no part
// of a registry) does not count.
std::map<std::string, std::string> Sections(const std::string& text) {
    std::map<std::string, std::string> sections;
    std::istringstream lines(text);
    std::string line, current;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] == '[') current = line;
        if (!current.empty()) sections[current] += line + "\n";
    }
    return sections;
}

class InstallhookTool : public InstallhookTest {
protected:
    int outputs_ = 0;

    std::unique_ptr<host_testing::ChildProcess> Start(std::vector<std::string> args) {
        args.insert(args.begin(), {"--root", root_.path().string()});
        return std::make_unique<host_testing::ChildProcess>(HANDHELD_TOOL, args,
                                                            root_.path() / ("output" + std::to_string(outputs_++)));
    }
    int Run(const std::vector<std::string>& args) { return Start(args)->Wait(); }
    std::string Export(const std::string& name) {
        const std::filesystem::path file = root_.path() / name;
        EXPECT_EQ(Run({"reg", "export", file.string()}), 0);
        return ReadFile(file);
    }
};

TEST_F(InstallhookTool, AnInstallationStoppedAndRunAgainIsRemovedToTheRegistryItStartedFrom) {
    WritePlatformKeys();
    WriteIrdaKeys();
    ASSERT_TRUE(host_testing::SetRegistryString(HKEY_CURRENT_USER, kCommKey, u"Cnct", u"`Serial"));
    ASSERT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    const std::string before = Export("before.reg");
    ASSERT_NE(before.find("Norvane-CF_Radio_Card-6C76"), std::string::npos);

    // Stopped at the setup wizard, which waits for a user the tool does not
    // have: the registrations are backed up and gone, Nodeward's settings
    // written.
    const std::filesystem::path registry = root_.path() / "registry.reg";
    {
        auto installer = Start({"install", "Installhook.dll", "Norvane Bluetooth"});
        ASSERT_TRUE(
            host_testing::WaitUntil([&] { return ReadFile(registry).find("\"DeviceName\"") != std::string::npos; }));
        installer->Stop();
    }
    EXPECT_EQ(ReadFile(registry).find("Norvane-CF_Radio_Card-6C76]"), std::string::npos);
    // Run again with the wizard skipped, as an administrator would.
    const std::filesystem::path skip = root_.path() / "skip.reg";
    std::ofstream(skip) << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Norvane Labs\\Nodeward\\1.0]\n"
                           "\"SkipSetup\"=dword:00000001\n";
    ASSERT_EQ(Run({"reg", "import", skip.string()}), 0);
    EXPECT_EQ(Run({"install", "Installhook.dll", "Norvane Bluetooth"}), 0);
    const std::string installed = Export("installed.reg");
    EXPECT_EQ(installed.find("Norvane-CF_Radio_Card-6C76]"), std::string::npos);
    EXPECT_NE(installed.find("RegistryRestore1]"), std::string::npos);
    EXPECT_EQ(Run({"uninstall", "Installhook.dll", "Norvane Bluetooth"}), 0);
    EXPECT_EQ(Sections(Export("after.reg")), Sections(before));
}

}  // namespace
}  // namespace installhook_test
