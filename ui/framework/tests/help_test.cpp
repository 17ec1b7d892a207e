// Help and web launches, recorded by the shell with their exact command
// lines: the help viewer at a topic (blanks as underscores) or at the start
// of the help file, a dialog's help request by the program's choice of
// topics, and the browser chain down to the maker's home page.
#include <algorithm>
#include <filesystem>
#include <string>

#include "fixture_ids.h"
#include "framework_test_support.h"
#include "host_testing/device.h"
#include "host_testing/shell_driver.h"

namespace {

using framework_test::FrameworkTest;
using framework_test::ProcScript;
using framework_test::RunDialog;

struct Started {
    std::u16string file;
    std::u16string parameters;
    std::u16string verb;
};

// Copies the shell's records, so the result stays valid after the history is cleared.
std::vector<Started> Launches() {
    std::vector<Started> out;
    for (const auto& launch : host_testing::ShellHistory().launches) {
        out.push_back({launch.file, launch.parameters, launch.verb});
    }
    return out;
}

class FrameworkHelp : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // Cleared after the framework has started, so that the tests count only their own
        // launches.
        host_testing::ClearShellHistory();
    }
    // The program starts again with a help file and its choice of topics.
    void StartWithHelp(const char16_t* help_file, DWORD topics) {
        Nrvn_ExitApp();
        // The base fixture keeps its module private, so the handle is looked up by name.
        // GetModuleHandleW adds no reference, and the single FreeLibrary in TearDown still
        // balances the load.
        HMODULE module = GetModuleHandleW(u"FrameworkApp.dll");
        HINSTANCE resources = nullptr;
        Nrvn_InitApp(module, &resources, help_file, topics);
    }
    // Clears the history at the end, so that calls can follow one another in a test. When the
    // count is wrong, the ASSERT returns before the clearing and later checks in the same test
    // count the old launches too.
    void ExpectOneLaunch(const std::u16string& file, const std::u16string& parameters) {
        auto launches = Launches();
        ASSERT_EQ(launches.size(), 1u);
        EXPECT_EQ(launches[0].file, file);
        EXPECT_EQ(launches[0].parameters, parameters);
        host_testing::ClearShellHistory();
    }

    // Being a member, it is built before SetUp and destroyed after TearDown, so the framework
    // starts and stops within its life.
    host_testing::TempDeviceRoot root_;
};

TEST_F(FrameworkHelp, TheViewerOpensTheTopicWithUnderscoresForBlanks) {
    StartWithHelp(u"\\Windows\\Sample.htm", 0);
    Nrvn_ShowHelp(u"Bluetooth device settings");
    ExpectOneLaunch(u"peghelp.exe", u"file:\\Windows\\Sample.htm#Bluetooth_device_settings");
    Nrvn_ShowHelp(u"");
    ExpectOneLaunch(u"peghelp.exe", u"file:\\Windows\\Sample.htm");
    // A null topic gives the file alone, without the # part.
    Nrvn_ShowHelp(nullptr);
    ExpectOneLaunch(u"peghelp.exe", u"file:\\Windows\\Sample.htm");
    // The part up to and including # takes 25 characters, so the full text would be 325. It is cut
    // to 255 and a terminator, which leaves 230 of the 300 x's.
    std::u16string long_topic(300, u'x');
    Nrvn_ShowHelp(long_topic.c_str());
    auto launches = Launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].parameters.size(), 255u) << "cut to the parameters' 256 characters";
    EXPECT_EQ(launches[0].parameters.substr(0, 25), u"file:\\Windows\\Sample.htm#");
}

TEST_F(FrameworkHelp, WithoutAHelpFileNothingStarts) {
    StartWithHelp(u"", 1);
    Nrvn_ShowHelp(u"Anything");
    EXPECT_TRUE(Launches().empty());
    // The choice of topics is 1 here as well: without a file it starts nothing.
    StartWithHelp(nullptr, 1);
    Nrvn_ShowHelp(nullptr);
    EXPECT_TRUE(Launches().empty());
}

TEST_F(FrameworkHelp, ADialogsHelpRequestOpensTheTopicTheProgramChose) {
    struct Case {
        DWORD topics;
        const char16_t* own_topic;  // set by the dialog, or null
        const char16_t* parameters;
    };
    // With topics 1 the dialog's own topic is used, or its title when it set none. With 0 the file
    // opens at its start, even though the dialog did set a topic.
    const Case cases[] = {
        {1, u"Pairing a phone", u"file:\\Windows\\Sample.htm#Pairing_a_phone"},
        {1, nullptr, u"file:\\Windows\\Sample.htm#Variant"},  // the dialog's title
        {0, u"Pairing a phone", u"file:\\Windows\\Sample.htm"},
    };
    for (const Case& c : cases) {
        // The help file and the choice of topics are given only to Nrvn_InitApp, so each case
        // needs a fresh start.
        StartWithHelp(u"\\Windows\\Sample.htm", c.topics);
        ProcScript script;
        RunDialog(resources(), u"ALL", &script, [&](HWND dialog) {
            EXPECT_EQ(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_CONTEXTHELP, WS_EX_CONTEXTHELP);
            if (c.own_topic != nullptr) {
                EXPECT_EQ(Nrvn_SetHelpTopic(dialog, c.own_topic), 1);
            }
            EXPECT_TRUE(host_testing::PressCaptionHelp(dialog));
            // Lets pending messages run before the action returns, because RunDialog ends the
            // dialog right after it.
            host_testing::PumpUntilIdle();
        });
        ExpectOneLaunch(u"peghelp.exe", c.parameters);
        // The scripted procedure records each message it gets, so a count of 0 shows that the
        // request never reached it.
        EXPECT_EQ(std::count(script.messages.begin(), script.messages.end(), static_cast<UINT>(WM_HELP)), 0)
            << "answered by the frame";
    }
    StartWithHelp(nullptr, 1);
    ProcScript script;
    RunDialog(resources(), u"ALL", &script, [](HWND dialog) {
        EXPECT_EQ(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_CONTEXTHELP, 0);
        // Without help the caption has no help button to press, so the message is sent directly.
        // SendMessageW returns only once it is handled, and no pumping is needed.
        HELPINFO info{sizeof(HELPINFO)};
        SendMessageW(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    });
    EXPECT_TRUE(Launches().empty());
    EXPECT_EQ(std::count(script.messages.begin(), script.messages.end(), static_cast<UINT>(WM_HELP)), 1)
        << "without help the dialog's own";
    EXPECT_EQ(Nrvn_SetHelpTopic(nullptr, u"x"), 0) << "no framework dialog";
}

TEST_F(FrameworkHelp, TheWebPageOpensInTheFirstBrowserThereOrAtTheMakersHome) {
    // The device image holds \Windows\iexplore.exe.
    host_testing::ScriptLaunch(u"iexplore.exe", ERROR_SUCCESS);
    // All the targets are scripted to succeed, so the one that starts shows the order of
    // preference and not a fallback after a failure.
    host_testing::ScriptLaunch(u"iesample.exe", ERROR_SUCCESS);
    host_testing::ScriptLaunch(u"http://www.norvanelabs.com/", ERROR_SUCCESS);
    // The blank stays in the address, unlike in a help topic, where it becomes an underscore.
    EXPECT_TRUE(Nrvn_OpenWebPage(u"http://example.org/a b"));
    ExpectOneLaunch(u"\\Windows\\iexplore.exe", u"http://example.org/a b");

    // An image without that browser but with the sample browser.
    host_testing::ScriptLaunch(u"iesample.exe", ERROR_SUCCESS);
    host_testing::ScriptLaunch(u"http://www.norvanelabs.com/", ERROR_SUCCESS);
    std::filesystem::path windows = root_.path() / "fs" / "Windows";
    // Removed through the host's file system. The next check makes sure that the device's own file
    // calls no longer see the browser either.
    std::filesystem::remove(windows / "iexplore.exe");
    ASSERT_EQ(GetFileAttributesW(u"\\Windows\\iexplore.exe"), INVALID_FILE_ATTRIBUTES);
    // The browser only has to exist, since its launch is scripted: an empty file will do.
    // CREATE_NEW also fails if the image already held one.
    HANDLE sample = CreateFileW(u"\\Windows\\iesample.exe", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(sample, INVALID_HANDLE_VALUE);
    CloseHandle(sample);
    EXPECT_TRUE(Nrvn_OpenWebPage(u"page.htm"));
    ExpectOneLaunch(u"\\Windows\\iesample.exe", u"page.htm");

    host_testing::ScriptLaunch(u"http://www.norvanelabs.com/", ERROR_SUCCESS);
    ASSERT_TRUE(DeleteFileW(u"\\Windows\\iesample.exe"));
    // With neither browser there, the requested page is dropped: the home page itself becomes the
    // file to launch, and the call still reports success.
    EXPECT_TRUE(Nrvn_OpenWebPage(u"page.htm"));
    auto launches = Launches();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].file, u"http://www.norvanelabs.com/");
    EXPECT_EQ(launches[0].parameters, u"");
    EXPECT_EQ(launches[0].verb, u"open");
}

TEST_F(FrameworkHelp, TheShellsAnswerIsTheCallersToSee) {
    host_testing::ScriptLaunch(u"tool.exe", ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(Nrvn_ShellExecute(u"\\Windows\\tool.exe", u"-x"));
    host_testing::ScriptLaunch(u"tool.exe", ERROR_SUCCESS);
    EXPECT_TRUE(Nrvn_ShellExecute(u"\\Windows\\tool.exe", u"-x"));
    auto launches = Launches();
    // The refused launch is recorded too, so the successful one is at index 1.
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[1].parameters, u"-x");
}

}  // namespace
