// The program hosts: programs as separate processes with their WM_QUIT
// codes, and the call sequences of the personal information manager's
// add-in host, the control panel and the installer, against a test library
// that logs every call.
#include <gtest/gtest.h>

#include <string>

#include "host_testing/device.h"
#include "modules/program_hosts.h"

namespace {

using LogProc = void (*)(char*, size_t);
using AnswerProc = void (*)(const char*, long);
using ResetProc = void (*)();

// The test library, loaded for the test; its log and answers.
class TestAddin {
public:
    // Resets the library so that each test starts with a fresh log and default answers. While this
    // reference is held, a run under test can load and free the library without unloading it, and
    // its log can still be read afterwards.
    TestAddin() : module_(LoadLibraryW(u"HostTestAddin.dll")) {
        EXPECT_NE(module_, nullptr);
        reinterpret_cast<ResetProc>(GetProcAddress(module_, "HostTestAddinReset"))();
    }
    ~TestAddin() { FreeLibrary(module_); }
    // The tests expect only the calls logged since the last read, so reading a log also clears the
    // way for the next comparison. The text is cut at its first zero because the buffer is larger
    // than the log.
    std::string Log() {
        std::string text(4096, '\0');
        reinterpret_cast<LogProc>(GetProcAddress(module_, "HostTestAddinLog"))(text.data(), text.size());
        text.resize(text.find('\0'));
        return text;
    }
    // `entry` names an export or a control panel message. An answer stays until it is set again,
    // so a test that goes on after a refusal first sets it back.
    void Answer(const char* entry, long answer) {
        reinterpret_cast<AnswerProc>(GetProcAddress(module_, "HostTestAddinAnswer"))(entry, answer);
    }

private:
    HMODULE module_;
};

class HostProgramsTest : public ::testing::Test {
protected:
    // Declared before the add-in, so the device root exists when the library is loaded and goes
    // away only after it is freed.
    host_testing::TempDeviceRoot root;
    TestAddin addin;
};

// Waits up to ten seconds and reads the exit code after that, since a running process has no final
// one. Both handles are closed, so a program can be passed here only once.
DWORD WaitExit(host::StartedProgram& program) {
    EXPECT_EQ(WaitForSingleObject(program.process, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(program.process, &code);
    CloseHandle(program.process);
    CloseHandle(program.thread);
    return code;
}

using HostProgramsRun = HostProgramsTest;

TEST_F(HostProgramsRun, ProgramsRunSideBySideAsProcessesAndExitWithTheirQuitCodes) {
    // Both events are manual-reset and start unset. Each program gets an event's name and an exit
    // code on its command line, and ends with that code once the event is set.
    HANDLE first = CreateEventW(nullptr, TRUE, FALSE, u"GoFirst");
    HANDLE second = CreateEventW(nullptr, TRUE, FALSE, u"GoSecond");
    host::StartedProgram a, b;
    ASSERT_TRUE(host::StartProgram(u"HostTestProgram.exe", u"GoFirst 7", &a));
    // A full device path finds the same program as the bare name does.
    ASSERT_TRUE(host::StartProgram(u"\\Windows\\HostTestProgram.exe", u"GoSecond 300", &b));
    EXPECT_NE(a.process_id, b.process_id);
    EXPECT_NE(a.process_id, GetCurrentProcessId());
    // Both run at once: the second ends while the first still waits.
    SetEvent(second);
    EXPECT_EQ(WaitExit(b), 300u);
    // A zero timeout only asks for the state: the first program is still waiting for GoFirst
    // although the second has ended.
    EXPECT_EQ(WaitForSingleObject(a.process, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(first);
    EXPECT_EQ(WaitExit(a), 7u);
    CloseHandle(first);
    CloseHandle(second);
    host::StartedProgram none;
    EXPECT_FALSE(host::StartProgram(u"NoSuchProgram.exe", u"", &none));
}

using HostPimHost = HostProgramsTest;

TEST_F(HostPimHost, CallsTheAddInWithTheWindowTypeCountAndItems) {
    addin.Answer("CePimCommand", 42);
    int answer = 0;
    // 70000 does not fit in 16 bits, so it shows that identifiers reach the add-in whole.
    ASSERT_EQ(host::RunPimCommand({u"HostTestAddin.dll", PT_CONTACT, {5, 6, 70000}}, &answer),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(answer, 42);
    std::string log = addin.Log();
    // The process id at the end of the line changes from run to run, so only the text before it is
    // compared.
    EXPECT_EQ(log.substr(0, log.find(" process=")), "CePimCommand window type=2 count=3 items=5,6,70000");
    // An empty list must still reach the add-in, with a count of 0.
    ASSERT_EQ(host::RunPimCommand({u"HostTestAddin.dll", PT_CALENDAR, {}}, &answer), static_cast<DWORD>(ERROR_SUCCESS));
    log = addin.Log();
    EXPECT_EQ(log.substr(0, log.find(" process=")), "CePimCommand window type=0 count=0 items=");
    EXPECT_EQ(host::RunPimCommand({u"NoSuchAddin.dll", PT_CONTACT, {}}, &answer),
              static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // This library loads but lacks CePimCommand, unlike the one above, which cannot be loaded at
    // all.
    EXPECT_EQ(host::RunPimCommand({u"HostTestBare.dll", PT_CONTACT, {}}, &answer),
              static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

TEST_F(HostPimHost, RunsInAProcessOfItsOwnWhoseExitCodeIsTheAnswer) {
    addin.Answer("CePimCommand", 9);
    host::StartedProgram manager;
    // The body returns the add-in's answer, 9, which StartHostedProcess makes the exit code of the
    // new process.
    ASSERT_TRUE(host::StartHostedProcess(
        u"poutlook.exe",
        [] {
            int answer = 0;
            host::RunPimCommand({u"HostTestAddin.dll", PT_CONTACT, {1}}, &answer);
            return static_cast<DWORD>(answer);
        },
        &manager));
    DWORD id = manager.process_id;
    EXPECT_EQ(WaitExit(manager), 9u);
    // The add-in logged the id of the new process, so the call ran inside it and not in the test's
    // own.
    EXPECT_NE(addin.Log().find(" process=" + std::to_string(id)), std::string::npos);
}

using HostAppletHost = HostProgramsTest;

TEST_F(HostAppletHost, SendsTheControlPanelSequenceAndOpensTheChosenApplet) {
    addin.Answer("CPL_DBLCLK", 5);
    host::ControlPanelReport report;
    // Index 1 is the second applet: its data value, 101, comes back with CPL_DBLCLK and CPL_STOP,
    // while the first is stopped with 100 without having been opened.
    ASSERT_EQ(host::RunControlPanel({u"HostTestAddin.cpl", 1}, &report), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(addin.Log(),
              "CPL_INIT window\nCPL_GETCOUNT window\nCPL_NEWINQUIRE 0\nCPL_NEWINQUIRE 1\nCPL_DBLCLK 1 101\n"
              "CPL_STOP 0 100\nCPL_STOP 1 101\nCPL_EXIT window\n");
    EXPECT_TRUE(report.initialized);
    ASSERT_EQ(report.applets.size(), 2u);
    EXPECT_EQ(report.applets[0].name, u"IrDA");
    EXPECT_EQ(report.applets[0].data, 100);
    EXPECT_EQ(report.applets[1].info, std::u16string(63, u'x'));  // cut at its field
    EXPECT_TRUE(report.opened);
    EXPECT_EQ(report.openAnswer, 5);
}

TEST_F(HostAppletHost, ARefusedInitEndsAtOnceAndAMissingAppletIsNotOpened) {
    addin.Answer("CPL_INIT", 0);
    host::ControlPanelReport report;
    ASSERT_EQ(host::RunControlPanel({u"HostTestAddin.cpl", 0}, &report), static_cast<DWORD>(ERROR_SUCCESS));
    // Not even CPL_EXIT follows a refused CPL_INIT.
    EXPECT_EQ(addin.Log(), "CPL_INIT window\n");
    EXPECT_FALSE(report.initialized);
    addin.Answer("CPL_INIT", 1);
    // The library has applets 0 and 1, so 2 is just past the end.
    EXPECT_EQ(host::RunControlPanel({u"HostTestAddin.cpl", 2}, &report), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    std::string log = addin.Log();
    EXPECT_EQ(log.find("CPL_DBLCLK"), std::string::npos);
    EXPECT_NE(log.find("CPL_STOP 1 101\nCPL_EXIT"), std::string::npos);  // still stopped and ended
    // -1 asks for no applet to be opened, so the error comes from the missing CPlApplet and not
    // from the index.
    EXPECT_EQ(host::RunControlPanel({u"HostTestBare.cpl", -1}, &report), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

using HostInstallHost = HostProgramsTest;

// Looks only for the key and not for the Instl value that the installer reads, so false means that
// the key itself is not there.
bool Installed(const char16_t* app) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (std::u16string(u"Software\\Apps\\") + app).c_str(), 0, 0, &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

TEST_F(HostInstallHost, InstallCallsInitAndExitAndRemembersTheApplication) {
    host::SetupRun run{u"HostTestAddin.dll", u"Norvane OBEX", u"", {1, 2, 3, 4, 5}};
    host::SetupOutcome outcome{};
    ASSERT_EQ(host::RunInstall(run, &outcome), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(outcome, host::SetupOutcome::kInstalled);
    EXPECT_EQ(addin.Log(),
              "Install_Init window first=1 previously=0 dir=\\Program Files\\Norvane OBEX\n"
              "Install_Exit window dir=\\Program Files\\Norvane OBEX failed=1,2,3,4,5\n");
    EXPECT_TRUE(Installed(u"Norvane OBEX"));
    // Installed again over itself: Install_Init hears so.
    run.installDir = u"\\Storage\\OBEX";
    run.failures = {};
    ASSERT_EQ(host::RunInstall(run, &outcome), static_cast<DWORD>(ERROR_SUCCESS));
    // rfind from position 0 matches only at the start, which leaves out the Install_Exit line that
    // follows. previously=1 comes from the key the first install wrote.
    EXPECT_EQ(addin.Log().rfind("Install_Init window first=1 previously=1 dir=\\Storage\\OBEX\n", 0), 0u);
    ASSERT_EQ(host::RunUninstall(run, &outcome), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(outcome, host::SetupOutcome::kRemoved);
    // The log holds the removal alone, with the directory given in the run.
    EXPECT_EQ(addin.Log(), "Uninstall_Init window dir=\\Storage\\OBEX\nUninstall_Exit window\n");
    EXPECT_FALSE(Installed(u"Norvane OBEX"));
}

TEST_F(HostInstallHost, UninstallOfWhatWasNeverInstalledCallsNothing) {
    host::SetupRun run{u"HostTestAddin.dll", u"Never Installed", u"", {}};
    host::SetupOutcome outcome{};
    ASSERT_EQ(host::RunUninstall(run, &outcome), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(outcome, host::SetupOutcome::kNotInstalled);
    // The library was loaded and its entries were found, but neither was called.
    EXPECT_EQ(addin.Log(), "");
}

// The stages follow on from each other: an install cancelled at once, one undone by Install_Exit,
// then a completed one whose removal is cancelled.
TEST_F(HostInstallHost, CancelsAndUndoesAsTheSetupLibraryAnswers) {
    host::SetupRun run{u"HostTestAddin.dll", u"App", u"\\App", {}};
    host::SetupOutcome outcome{};
    addin.Answer("Install_Init", codeINSTALL_INIT_CANCEL);
    ASSERT_EQ(host::RunInstall(run, &outcome), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(outcome, host::SetupOutcome::kCancelled);
    EXPECT_EQ(addin.Log(), "Install_Init window first=1 previously=0 dir=\\App\n");
    // The cancel came before the key was written, so there is nothing to clean up.
    EXPECT_FALSE(Installed(u"App"));

    addin.Answer("Install_Init", codeINSTALL_INIT_CONTINUE);
    addin.Answer("Install_Exit", codeINSTALL_EXIT_UNINSTALL);
    ASSERT_EQ(host::RunInstall(run, &outcome), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(outcome, host::SetupOutcome::kUndone);
    // The answer from Install_Exit leads straight into the uninstall pair within the same
    // RunInstall call.
    EXPECT_EQ(addin.Log(),
              "Install_Init window first=1 previously=0 dir=\\App\nInstall_Exit window dir=\\App failed=0,0,0,0,0\n"
              "Uninstall_Init window dir=\\App\nUninstall_Exit window\n");
    // The key had been written before Install_Exit was called, and the undo deleted it again.
    EXPECT_FALSE(Installed(u"App"));

    addin.Answer("Install_Exit", codeINSTALL_EXIT_DONE);
    // This install is left in place, so that the removal below has something to cancel.
    ASSERT_EQ(host::RunInstall(run, &outcome), static_cast<DWORD>(ERROR_SUCCESS));
    addin.Answer("Uninstall_Init", codeUNINSTALL_INIT_CANCEL);
    // Drops the lines of the install, so that the next log holds only the removal.
    addin.Log();
    ASSERT_EQ(host::RunUninstall(run, &outcome), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(outcome, host::SetupOutcome::kCancelled);
    // After the cancel Uninstall_Exit is not called.
    EXPECT_EQ(addin.Log(), "Uninstall_Init window dir=\\App\n");
    EXPECT_TRUE(Installed(u"App"));  // kept
    // The missing entries are found before the registry is touched or a setup call is made.
    EXPECT_EQ(host::RunInstall({u"HostTestBare.dll", u"App", u"", {}}, &outcome),
              static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

}  // namespace
