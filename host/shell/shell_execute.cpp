// ShellExecuteEx: device programs start in a new simulated process (as
// CreateProcessW starts them); the device associates no program with a
// document, so opening one answers the platform's "no association".
#include <windows.h>
#include <shellapi.h>

#include "core/win_result.h"
#include "modules/module_table.h"
#include "modules/programs.h"
#include "shell/shell_records.h"

namespace {

constexpr INT_PTR kStarted = 33;  // hInstApp on success: any value above 32

struct ErrorCode {
    DWORD error;
    INT_PTR se_err;
};

// hInstApp for each failure; anything else reads as "file not found".
constexpr ErrorCode kErrorCodes[] = {
    {ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
    {ERROR_PATH_NOT_FOUND, SE_ERR_PNF},
    {ERROR_ACCESS_DENIED, SE_ERR_ACCESSDENIED},
    {ERROR_NOT_ENOUGH_MEMORY, SE_ERR_OOM},
    {ERROR_OUTOFMEMORY, SE_ERR_OOM},
    {ERROR_SHARING_VIOLATION, SE_ERR_SHARE},
    {ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC},
    {ERROR_DLL_NOT_FOUND, SE_ERR_DLLNOTFOUND},
};

INT_PTR SeErrorFor(DWORD error) {
    for (const auto& e : kErrorCodes) {
        if (e.error == error) return e.se_err;
    }
    return SE_ERR_FNF;
}

std::u16string Text(LPCWSTR s) { return s != nullptr ? std::u16string(s) : std::u16string(); }

// Starts the program; ERROR_SUCCESS or why not.
DWORD StartProgramFor(LPSHELLEXECUTEINFO info) {
    host::StartedProgram started;
    if (!host::StartProgram(info->lpFile, Text(info->lpParameters), &started)) {
        const DWORD error = GetLastError();
        return error == ERROR_BAD_PATHNAME ? ERROR_NO_ASSOCIATION : error;  // a library, not a program
    }
    CloseHandle(started.thread);
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) {
        info->hProcess = started.process;
    } else {
        CloseHandle(started.process);
    }
    return ERROR_SUCCESS;
}

// What opening a file that is no program gives.
DWORD OpenDocument(LPCWSTR file) {
    if (GetFileAttributesW(file) != INVALID_FILE_ATTRIBUTES) return ERROR_NO_ASSOCIATION;
    const DWORD error = GetLastError();
    return error == ERROR_PATH_NOT_FOUND ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
}

DWORD Execute(LPSHELLEXECUTEINFO info) {
    if (auto scripted = host::shell::ScriptedLaunch(info->lpFile)) return *scripted;
    if (!host::FindModuleFile(info->lpFile).empty()) return StartProgramFor(info);
    return OpenDocument(info->lpFile);
}

}  // namespace

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO lpExecInfo) {
    if (lpExecInfo == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    lpExecInfo->hProcess = nullptr;
    if (lpExecInfo->cbSize != sizeof(SHELLEXECUTEINFO) || lpExecInfo->lpFile == nullptr || *lpExecInfo->lpFile == 0) {
        lpExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_FNF));
        return host::Fail(ERROR_INVALID_PARAMETER);
    }
    host::shell::Launch launch;
    launch.file = lpExecInfo->lpFile;
    launch.parameters = Text(lpExecInfo->lpParameters);
    launch.verb = Text(lpExecInfo->lpVerb);
    launch.directory = Text(lpExecInfo->lpDirectory);
    launch.mask = lpExecInfo->fMask;
    launch.show = lpExecInfo->nShow;
    launch.error = Execute(lpExecInfo);
    launch.started = launch.error == ERROR_SUCCESS;
    host::shell::Record(launch);
    if (!launch.started) {
        lpExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(SeErrorFor(launch.error));
        return host::Fail(launch.error);
    }
    lpExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(kStarted);
    return TRUE;
}
