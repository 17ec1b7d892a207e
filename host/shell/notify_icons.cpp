// The notification area: icons keyed by window and id, recorded.
#include <windows.h>
#include <shellapi.h>

#include "core/win_result.h"
#include "shell/shell_records.h"

BOOL Shell_NotifyIcon(DWORD dwMessage, PNOTIFYICONDATA lpData) {
    if (lpData == nullptr || lpData->cbSize < sizeof(NOTIFYICONDATA) || dwMessage > NIM_DELETE)
        return host::Fail(ERROR_INVALID_PARAMETER);
    host::shell::NotifyIcon fields;
    fields.hwnd = lpData->hWnd;
    fields.id = lpData->uID;
    fields.callback_message = lpData->uCallbackMessage;
    fields.icon = lpData->hIcon;
    // The tip need not be terminated: it is at most its array.
    fields.tip.assign(lpData->szTip, wcsnlen(lpData->szTip, std::size(lpData->szTip)));
    return host::shell::ApplyNotify(dwMessage, lpData->uFlags, fields) ? TRUE : FALSE;
}
