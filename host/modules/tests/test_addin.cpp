// A library with every entry the program hosts call, for their tests: each
// call is written to a log that the test reads through HostTestAddinLog;
// the answers come from HostTestAddinAnswer. Built again without the
// entries (HOST_TEST_BARE) for the hosts' refusal of such a library.
#include <windows.h>

#include <map>
#include <mutex>
#include <string>

#ifndef HOST_TEST_BARE
#include <cpl.h>

#include "ce_setup.h"
#include "pimcommand.h"
#endif

namespace {

// The exported entries turn their arguments into one log line through Note, and those with a
// settable answer return what AnswerFor finds under their name, or a default. The log and the
// answers are shared by the whole library and guarded by one mutex, so entries may be called from
// several threads. A test sets its answers before the host makes the call and reads the log
// afterwards. Answers stay in force until HostTestAddinReset, while the log is also emptied by
// reading it.
std::mutex g_lock;
std::string g_log;
std::map<std::string, long> g_answers;

#ifndef HOST_TEST_BARE
// Takes g_lock itself, and the mutex is not recursive, so a caller must not already hold it. The
// text and its newline go in under one lock, which keeps lines from different threads whole.
void Note(const std::string& line) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_log += line + "\n";
}

long AnswerFor(const std::string& entry, long fallback) {
    std::lock_guard<std::mutex> lock(g_lock);
    // Looks up with find because operator[] would insert a 0 for an unset entry, and that 0 would
    // then hide the fallback on the next call.
    auto it = g_answers.find(entry);
    return it == g_answers.end() ? fallback : it->second;
}

// Null gives an empty string. Units from 0x80 up become '?', so the log stays plain ASCII and a
// surrogate pair shows as two question marks.
std::string Narrow(LPCWSTR text) {
    std::string narrow;
    for (; text != nullptr && *text != 0; ++text) narrow += static_cast<char>(*text < 0x80 ? *text : '?');
    return narrow;
}

std::string Window(HWND hwnd) { return IsWindow(hwnd) ? "window" : "no-window"; }
#endif

}  // namespace

extern "C" {

// The calls so far, one line each; taken out.
__declspec(dllexport) void HostTestAddinLog(char* buffer, size_t size) {
    std::lock_guard<std::mutex> lock(g_lock);
    // One place is kept for the NUL: with size 4, a log of "abcdef" comes out as "abc", and the
    // clear below discards the rest.
    std::string text = g_log.substr(0, size - 1);
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    g_log.clear();
}

// The answer an entry gives ("CePimCommand", "CPL_INIT", "CPL_GETCOUNT",
// "CPL_DBLCLK", "Install_Init", "Install_Exit", "Uninstall_Init").
__declspec(dllexport) void HostTestAddinAnswer(const char* entry, long answer) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answers[entry] = answer;
}

__declspec(dllexport) void HostTestAddinReset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_log.clear();
    g_answers.clear();
}

#ifndef HOST_TEST_BARE
__declspec(dllexport) int CePimCommand(HWND hWnd, PIMTYPE ptData, UINT uDataCount, HANDLE* rghData, void* pReserved) {
    // Handles are logged as plain numbers with a comma before each but the first, so 7 and 9 give
    // "items=7,9". With a count of 0 the array is not touched.
    std::string items;
    for (UINT i = 0; i < uDataCount; ++i)
        items += (i ? "," : "") + std::to_string(reinterpret_cast<ULONG_PTR>(rghData[i]));
    // The process id lets the reader of the log tell which process the entry ran in.
    Note("CePimCommand " + Window(hWnd) + " type=" + std::to_string(ptData) + " count=" + std::to_string(uDataCount) +
         " items=" + items + (pReserved == nullptr ? "" : " reserved") +
         " process=" + std::to_string(GetCurrentProcessId()));
    return static_cast<int>(AnswerFor("CePimCommand", 1));
}

__declspec(dllexport) LONG CPlApplet(HWND hwndCPl, UINT msg, LPARAM lParam1, LPARAM lParam2) {
    static const char* kNames[] = {"",           "CPL_INIT", "CPL_GETCOUNT", "CPL_INQUIRE",   "CPL_SELECT",
                                   "CPL_DBLCLK", "CPL_STOP", "CPL_EXIT",     "CPL_NEWINQUIRE"};
    // The table is indexed by message number and covers 0 to 8; a higher one is named by its
    // number, so 12 becomes "CPL_12". The name is both the log text and the key for AnswerFor.
    std::string name = msg < 9 ? kNames[msg] : "CPL_" + std::to_string(msg);
    switch (msg) {
        case CPL_INIT:
        case CPL_EXIT:
        case CPL_GETCOUNT:
            Note(name + " " + Window(hwndCPl));
            // Without a set answer, CPL_INIT reports success with 1, CPL_GETCOUNT claims two
            // applets, matching the two names below, and CPL_EXIT gives 0.
            return AnswerFor(name, msg == CPL_GETCOUNT ? 2 : msg == CPL_INIT ? 1 : 0);
        case CPL_NEWINQUIRE: {
            Note(name + " " + std::to_string(lParam1));
            // lParam1 is the applet's index and lParam2 the host's NEWCPLINFO to fill in. This
            // message ignores the answers table.
            auto* info = reinterpret_cast<NEWCPLINFO*>(lParam2);
            info->dwSize = sizeof(NEWCPLINFO);
            // Each applet gets its own value, 100 or 101. A host hands lData back with CPL_DBLCLK,
            // where the default branch logs it, so the log shows whether the right one came back.
            info->lData = 100 + lParam1;
            std::u16string text = lParam1 == 0 ? u"IrDA" : u"Second";
            text.copy(info->szName, text.size());
            // A description that fills its field without a NUL.
            std::fill(std::begin(info->szInfo), std::end(info->szInfo), u'x');
            return 0;
        }
        default:
            // CPL_INQUIRE lands here too: its CPLINFO is not filled in, only the address is
            // logged.
            Note(name + " " + std::to_string(lParam1) + " " + std::to_string(lParam2));
            return AnswerFor(name, 0);
    }
}

__declspec(dllexport) codeINSTALL_INIT
    Install_Init(HWND hwndParent, BOOL fFirstCall, BOOL fPreviouslyInstalled, LPCWSTR pszInstallDir) {
    Note("Install_Init " + Window(hwndParent) + " first=" + std::to_string(fFirstCall) +
         " previously=" + std::to_string(fPreviouslyInstalled) + " dir=" + Narrow(pszInstallDir));
    return static_cast<codeINSTALL_INIT>(AnswerFor("Install_Init", codeINSTALL_INIT_CONTINUE));
}

__declspec(dllexport) codeINSTALL_EXIT
    Install_Exit(HWND hwndParent, LPCWSTR pszInstallDir, WORD cFailedDirs, WORD cFailedFiles, WORD cFailedRegKeys,
                 WORD cFailedRegVals, WORD cFailedShortcuts) {
    // The counts keep the parameter order: "failed=0,2,0,0,1" means two files and one shortcut.
    Note("Install_Exit " + Window(hwndParent) + " dir=" + Narrow(pszInstallDir) + " failed=" +
         std::to_string(cFailedDirs) + "," + std::to_string(cFailedFiles) + "," + std::to_string(cFailedRegKeys) + "," +
         std::to_string(cFailedRegVals) + "," + std::to_string(cFailedShortcuts));
    return static_cast<codeINSTALL_EXIT>(AnswerFor("Install_Exit", codeINSTALL_EXIT_DONE));
}

__declspec(dllexport) codeUNINSTALL_INIT Uninstall_Init(HWND hwndParent, LPCWSTR pszInstallDir) {
    Note("Uninstall_Init " + Window(hwndParent) + " dir=" + Narrow(pszInstallDir));
    return static_cast<codeUNINSTALL_INIT>(AnswerFor("Uninstall_Init", codeUNINSTALL_INIT_CONTINUE));
}

__declspec(dllexport) codeUNINSTALL_EXIT Uninstall_Exit(HWND hwndParent) {
    Note("Uninstall_Exit " + Window(hwndParent));
    // The result is fixed; an answer set under "Uninstall_Exit" has no effect.
    return codeUNINSTALL_EXIT_DONE;
}
#endif

}  // extern "C"
