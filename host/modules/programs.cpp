/*
 * Runs a module's WinMain on the first thread of a new simulated process and makes its return
 * value the process's exit code. StartProgram holds a reference to the module until the thread
 * starts; from then on the thread holds it and releases it as it ends. CreateProcessW is a thin
 * layer over StartProgram that hands the two handles to its caller or closes them, and ExitProcess
 * ends the current process from inside.
 */
#include "modules/programs.h"

#include <memory>

#include "core/threads.h"
#include "core/win_result.h"
#include "modules/module_table.h"

namespace host {
namespace {

using WinMainProc = int(WINAPI*)(HINSTANCE, HINSTANCE, LPWSTR, int);
constexpr int kShowNormal = 1;

}  // namespace

BOOL StartProgram(const std::u16string& image, const std::u16string& command_line, StartedProgram* started) {
    if (image.empty() || started == nullptr) return Fail(ERROR_INVALID_PARAMETER);
    HMODULE module = LoadLibraryW(image.c_str());
    if (module == nullptr) return FALSE;
    auto win_main = reinterpret_cast<WinMainProc>(GetProcAddressA(module, "WinMain"));
    if (win_main == nullptr) {
        FreeLibrary(module);
        return Fail(ERROR_BAD_PATHNAME);  // not a program
    }
    auto process = CreateProcessObject(ModuleDeviceName(module));
    // Set before the thread starts, so that WinMain runs in a process already tied to its module.
    SetProcessModule(process->id(), module);
    // The command line belongs to the new process for its whole life.
    auto line = std::make_shared<std::u16string>(command_line);
    DWORD thread_id = 0;
    HANDLE thread = StartThread(
        process,
        [process, module, win_main, line]() -> DWORD {
            // The primary thread's end is the process's end, also when it
            // leaves through ExitThread; the process's hold on its module
            // ends with it.
            struct EndProcess {
                ProcessObject& process;
                HMODULE module;
                // The order matters: the process lets go of the module before it is freed, and
                // Exit comes last, so the process ends only once both are done.
                ~EndProcess() {
                    SetProcessModule(process.id(), nullptr);
                    FreeLibrary(module);
                    process.Exit(CurrentThread()->exit_code);
                }
            } end{*process, module};
            int code = win_main(reinterpret_cast<HINSTANCE>(module), nullptr, line->data(), kShowNormal);
            // Must be set before returning, because the guard's destructor takes the process's
            // exit code from the thread.
            CurrentThread()->exit_code = static_cast<DWORD>(code);
            return static_cast<DWORD>(code);
        },
        0, &thread_id);
    if (thread == nullptr) {
        FreeLibrary(module);
        return FALSE;
    }
    started->process = InsertHandle(process);
    started->thread = thread;
    started->process_id = process->id();
    started->thread_id = thread_id;
    return TRUE;
}

}  // namespace host

// The unnamed parameters are ignored, and a null command line becomes an empty one.
BOOL CreateProcessW(LPCWSTR pszImageName, LPCWSTR pszCmdLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL, DWORD,
                    LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION pProcInfo) {
    if (pszImageName == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    host::StartedProgram started;
    if (!host::StartProgram(pszImageName, pszCmdLine ? pszCmdLine : u"", &started)) return FALSE;
    if (pProcInfo) {
        pProcInfo->hProcess = started.process;
        pProcInfo->hThread = started.thread;
        pProcInfo->dwProcessId = started.process_id;
        pProcInfo->dwThreadId = started.thread_id;
    } else {
        // The caller did not ask for the handles, so nobody else would close them; the program
        // runs on without them.
        CloseHandle(started.process);
        CloseHandle(started.thread);
    }
    return TRUE;
}

void ExitProcess(UINT uExitCode) {
    // Comes first, because ExitThread does not return.
    host::CurrentThread()->process->Exit(uExitCode);
    ExitThread(uExitCode);
}
