// The application layer's other hooks: the PUT's progress in the send
// dialog's bar, and the end of the dialog when the transport goes.
#include <commctrl.h>
#include <obapp.h>

#include "pitchbox_ids.h"
#include "send_flow.h"
#include "send_state.h"

extern "C" void App_HandleObjectReceived(ObjectStoreEntry*) {}

extern "C" void App_UpdateProgressBar(DWORD progressId, DWORD bytesDone, DWORD objectLength) {
    if (!pitchbox::OwnsTransport()) return;  // no run's, or an earlier run's
    HWND dialog = pitchbox::State().dialog;
    HWND bar = dialog != nullptr ? GetDlgItem(dialog, static_cast<int>(progressId)) : nullptr;
    if (bar == nullptr || objectLength == 0) return;
    if (bytesDone == 0) {
        PostMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        PostMessageW(bar, PBM_SETPOS, 0, 0);
        return;
    }
    // 64 bits: the product passes 32 bits for objects above 42 MB.
    const ULONGLONG percent = static_cast<ULONGLONG>(bytesDone) * 100 / objectLength;
    PostMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

extern "C" void App_ClearClientProgress(void) { App_UpdateProgressBar(IDC_SEND_PROGRESS, 0, 0); }

extern "C" void App_ClearServerProgress(void) {}

extern "C" void App_TagClientObject(ObjectStoreEntry* entry) {
    if (entry != nullptr) entry->progressId = IDC_SEND_PROGRESS;
}

extern "C" void App_TagServerObject(ObjectStoreEntry*) {}

// The layer's last word on a link: the run that held it ends.
extern "C" void App_TransportLost(BOOL) {
    if (!pitchbox::OwnsTransport()) return;
    pitchbox::State().transportSession = 0;
    pitchbox::EndSend();
}
