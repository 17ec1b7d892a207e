// The receive window's copy-data protocol: other programs hand it a
// received vCard to import, ask it for a reception or cancel one.
#include "copy_data.h"

#include "copy_data_payload.h"
#include "private_messages.h"
#include "program_state.h"

LRESULT OnCopyData(HWND window, const COPYDATASTRUCT* copy) {
    if (copy == nullptr) return 0;
    switch (copy->dwData) {
        case COPYDATA_CONVERT_VCF:
            // Sent, not posted: the import has ended when the sender's call returns.
            if (WCHAR* path = CopyDataVcfPath(copy->lpData, copy->cbData))
                SendMessageW(window, WM_CONVERT_VCF, 0, reinterpret_cast<LPARAM>(path));
            return 0;
        case COPYDATA_RECEIVE:
            if (CopyDataReceiveRequest(copy->lpData, copy->cbData, &App().request))
                PostMessageW(window, WM_START_RECEIVE, 0, 0);
            return 0;
        case COPYDATA_CANCEL:
            if (App().statusDialog != nullptr) PostMessageW(App().statusDialog, WM_COMMAND, IDCANCEL, 0);
            return 0;
        default:
            return 0;
    }
}
