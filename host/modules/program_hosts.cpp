/*
 * Runs a system library the way its owning program would, on the calling thread: load it, look up
 * its entries, make a window to pass as parent, call the entries in a fixed order and free the
 * library on the way out. LoadedLibrary and HostWindow tie the library and the window to the scope
 * of one run. Installs and removals share the application's registry key, which an install writes
 * and a removal deletes. StartHostedProcess knows nothing of these sequences; it runs a given body
 * as a new simulated process, and a run can be that body.
 */
#include "modules/program_hosts.h"

#include <memory>

#include "core/threads.h"
#include "core/win_result.h"

namespace host {
namespace {

// A library loaded for the length of one run.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::u16string& name) : module_(LoadLibraryW(name.c_str())) {}
    ~LoadedLibrary() {
        if (module_ != nullptr) FreeLibrary(module_);
    }
    // A copy would free the same module twice.
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    bool Loaded() const { return module_ != nullptr; }
    template <typename Proc>
    Proc Find(const char* name) const {
        // Null when the library lacks the export. The cast checks nothing, so Proc must match the
        // export's real signature.
        return reinterpret_cast<Proc>(GetProcAddress(module_, name));
    }

private:
    HMODULE module_;
};

// The host program's own main window, which the library is given as its
// owner; gone at the end of the run.
class HostWindow {
public:
    HostWindow(const char16_t* class_name, const char16_t* title) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = class_name;
        RegisterClassW(&wc);  // once per process
        hwnd_ =
            CreateWindowExW(0, class_name, title, WS_OVERLAPPED, 0, 0, 240, 320, nullptr, nullptr, nullptr, nullptr);
    }
    ~HostWindow() {
        // The library is given this handle during the run and may have destroyed the window
        // already.
        if (hwnd_ != nullptr && IsWindow(hwnd_)) DestroyWindow(hwnd_);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    HWND get() const { return hwnd_; }

private:
    HWND hwnd_ = nullptr;
};

}  // namespace

// The body runs on the new thread, so whatever it refers to must outlive this call. On success the
// caller owns both handles in `started` and closes them.
BOOL StartHostedProcess(const std::u16string& process_name, std::function<DWORD()> body, StartedProgram* started) {
    if (!body || started == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    auto process = CreateProcessObject(process_name);
    DWORD thread_id = 0;
    HANDLE thread = StartThread(
        process,
        [process, body = std::move(body)]() -> DWORD {
            DWORD code = body();
            // Thread and process both get the body's answer, so either one reports the same exit
            // code.
            CurrentThread()->exit_code = code;
            process->Exit(code);
            return code;
        },
        0, &thread_id);
    if (thread == nullptr) return FALSE;
    started->process = InsertHandle(process);
    started->thread = thread;
    started->process_id = process->id();
    started->thread_id = thread_id;
    return TRUE;
}

DWORD RunPimCommand(const PimCommandRun& run, int* answer) {
    LoadedLibrary addin(run.addin);
    if (!addin.Loaded()) return ERROR_MOD_NOT_FOUND;
    auto command = addin.Find<PFN_CEPIMCOMMAND>("CePimCommand");
    if (command == nullptr) return ERROR_PROC_NOT_FOUND;
    // Declared after the add-in and so destroyed first: the window is gone before the library is
    // freed. A type other than contacts or tasks gets the calendar's title.
    HostWindow manager(u"PimManager", run.type == PT_CONTACT ? u"Contacts"
                                      : run.type == PT_TASKS ? u"Tasks"
                                                             : u"Calendar");
    // The items travel as handles holding their object identifiers.
    std::vector<HANDLE> items;
    // Widened first, since a handle can be larger than the 32-bit identifier: 70000 becomes the
    // handle value 70000, which points to nothing.
    for (DWORD oid : run.items) items.push_back(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(oid)));
    // An empty list goes as a count of 0 and a null pointer, not as whatever data() gives for an
    // empty vector.
    int result = command(manager.get(), run.type, static_cast<UINT>(items.size()),
                         items.empty() ? nullptr : items.data(), nullptr);
    if (answer != nullptr) *answer = result;
    return ERROR_SUCCESS;
}

DWORD RunControlPanel(const ControlPanelRun& run, ControlPanelReport* report) {
    *report = ControlPanelReport();
    LoadedLibrary library(run.library);
    if (!library.Loaded()) return ERROR_MOD_NOT_FOUND;
    auto applet = library.Find<APPLET_PROC>("CPlApplet");
    if (applet == nullptr) return ERROR_PROC_NOT_FOUND;
    HostWindow panel(u"CplMainWnd", u"Control Panel");
    HWND hwnd = panel.get();
    report->initialized = applet(hwnd, CPL_INIT, 0, 0) != 0;
    if (!report->initialized) return ERROR_SUCCESS;  // the library refused: it is freed at once
    LONG count = applet(hwnd, CPL_GETCOUNT, 0, 0);
    // The applet's number is also its place in report->applets, where the later messages find its
    // data value. A count of zero or less leaves the list empty.
    for (LONG i = 0; i < count; ++i) {
        NEWCPLINFO info{};
        info.dwSize = sizeof(info);
        applet(hwnd, CPL_NEWINQUIRE, i, reinterpret_cast<LPARAM>(&info));
        info.szName[std::size(info.szName) - 1] = 0;  // the applet's text, bounded
        info.szInfo[std::size(info.szInfo) - 1] = 0;
        report->applets.push_back({info.szName, info.szInfo, info.lData});
    }
    DWORD result = ERROR_SUCCESS;
    // A negative `open` opens nothing and is no error. With two applets, 1 opens the second, while
    // 2 gives ERROR_INVALID_PARAMETER but still goes on to the stop and exit messages.
    if (run.open >= 0 && run.open < count) {
        report->opened = true;
        report->openAnswer = applet(hwnd, CPL_DBLCLK, run.open, report->applets[run.open].data);
    } else if (run.open >= 0) {
        result = ERROR_INVALID_PARAMETER;
    }
    // Each listed applet is stopped, opened or not, before the single CPL_EXIT.
    for (LONG i = 0; i < count; ++i) applet(hwnd, CPL_STOP, i, report->applets[i].data);
    applet(hwnd, CPL_EXIT, 0, 0);
    return result;
}

namespace {

std::u16string AppKey(const SetupRun& run) { return u"Software\\Apps\\" + run.application; }

// The registry and the setup entries both take the directory from here, so they agree: "App"
// without a directory of its own gives \Program Files\App.
std::u16string InstallDir(const SetupRun& run) {
    return run.installDir.empty() ? u"\\Program Files\\" + run.application : run.installDir;
}

// The key alone is not enough: Instl must be a nonzero DWORD. A missing key, a missing value,
// another type or more than four bytes of data count as not installed.
bool PreviouslyInstalled(const SetupRun& run) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, AppKey(run).c_str(), 0, 0, &key) != ERROR_SUCCESS) return false;
    DWORD value = 0, size = sizeof(value), type = 0;
    bool installed =
        RegQueryValueExW(key, u"Instl", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && value != 0;
    RegCloseKey(key);
    return installed;
}

void RecordInstalled(const SetupRun& run) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, AppKey(run).c_str(), 0, nullptr, 0, 0, nullptr, &key, &disposition) !=
        ERROR_SUCCESS)
        return;
    std::u16string dir = InstallDir(run);
    DWORD one = 1;
    // REG_SZ data is counted in bytes with its terminator: \App has 4 units, so (4 + 1) * 2 = 10
    // bytes.
    RegSetValueExW(key, u"InstallDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir.c_str()),
                   static_cast<DWORD>((dir.size() + 1) * sizeof(char16_t)));
    RegSetValueExW(key, u"Instl", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one));
    RegCloseKey(key);
    RegFlushKey(HKEY_LOCAL_MACHINE);
}

void RecordRemoved(const SetupRun& run) {
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, AppKey(run).c_str());
    RegFlushKey(HKEY_LOCAL_MACHINE);
}

// The removal with the library's two entries; false when it was cancelled.
bool Uninstall(const LoadedLibrary& library, HWND parent, const SetupRun& run) {
    // Either entry may be absent when RunInstall undoes an install, as that requires only the
    // install pair; a missing Uninstall_Init then counts as consent. RunUninstall has checked for
    // both.
    auto init = library.Find<pfnUNINSTALL_INIT>("Uninstall_Init");
    auto exit = library.Find<pfnUNINSTALL_EXIT>("Uninstall_Exit");
    std::u16string dir = InstallDir(run);
    if (init != nullptr && init(parent, dir.c_str()) == codeUNINSTALL_INIT_CANCEL) return false;
    // Comes after the consent, so a cancelled removal leaves the key as it was.
    RecordRemoved(run);
    if (exit != nullptr) exit(parent);
    return true;
}

}  // namespace

DWORD RunInstall(const SetupRun& run, SetupOutcome* outcome) {
    LoadedLibrary library(run.library);
    if (!library.Loaded()) return ERROR_MOD_NOT_FOUND;
    auto init = library.Find<pfnINSTALL_INIT>("Install_Init");
    auto exit = library.Find<pfnINSTALL_EXIT>("Install_Exit");
    if (init == nullptr || exit == nullptr) return ERROR_PROC_NOT_FOUND;
    HostWindow installer(u"WceloadWnd", u"Installation");
    std::u16string dir = InstallDir(run);
    // The key is read here, before RecordInstalled writes it; otherwise a first install would be
    // announced as a repeated one.
    if (init(installer.get(), TRUE, PreviouslyInstalled(run), dir.c_str()) == codeINSTALL_INIT_CANCEL) {
        *outcome = SetupOutcome::kCancelled;
        return ERROR_SUCCESS;
    }
    // Recorded before Install_Exit, so that an undo it asks for finds a key to delete.
    RecordInstalled(run);
    const auto& f = run.failures;
    // The library can still cancel the undo it asked for; the key then stays and the outcome is
    // kInstalled.
    if (exit(installer.get(), dir.c_str(), f[0], f[1], f[2], f[3], f[4]) == codeINSTALL_EXIT_UNINSTALL) {
        *outcome = Uninstall(library, installer.get(), run) ? SetupOutcome::kUndone : SetupOutcome::kInstalled;
        return ERROR_SUCCESS;
    }
    *outcome = SetupOutcome::kInstalled;
    return ERROR_SUCCESS;
}

DWORD RunUninstall(const SetupRun& run, SetupOutcome* outcome) {
    LoadedLibrary library(run.library);
    if (!library.Loaded()) return ERROR_MOD_NOT_FOUND;
    // Checked ahead of the registry, so a library without the pair gives ERROR_PROC_NOT_FOUND even
    // when the application is not installed.
    if (library.Find<pfnUNINSTALL_INIT>("Uninstall_Init") == nullptr ||
        library.Find<pfnUNINSTALL_EXIT>("Uninstall_Exit") == nullptr)
        return ERROR_PROC_NOT_FOUND;
    if (!PreviouslyInstalled(run)) {
        *outcome = SetupOutcome::kNotInstalled;
        return ERROR_SUCCESS;
    }
    HostWindow installer(u"WceloadWnd", u"Installation");
    *outcome = Uninstall(library, installer.get(), run) ? SetupOutcome::kRemoved : SetupOutcome::kCancelled;
    return ERROR_SUCCESS;
}

}  // namespace host
