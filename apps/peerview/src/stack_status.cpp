/*
 * Turns the stack's up and down notices into shared program state, a client registration and a
 * message to the main window. The stop event and stack_up change together, before the message is
 * posted.
 */
#include "stack_status.h"

#include "hcm_link.h"
#include "peerview_ids.h"
#include "program_state.h"
#include "tandrel.h"

namespace {

DWORD StackWentDown(ProgramState& app) {
    SetEvent(app.stop_event);
    app.stack_up = 0;
    PostMessageW(app.window, WM_PEERVIEW_STACK_STATE, 1, 0);
    IHcmLink* link = HcmLink();
    return link != nullptr ? link->UnregisterClient() : kNoLinkError;
}

DWORD StackCameUp(ProgramState& app) {
    IHcmLink* link = HcmLink();
    DWORD result = link != nullptr ? link->RegisterClient(3, 0, u"Peerview") : kNoLinkError;
    // Registration comes before any state change, so a failure leaves the event and stack_up as
    // they were; the user is told, then the window is asked to close.
    if (result != 0) {
        SetCursor(app.start_cursor);
        WCHAR text[512];
        wsprintfW(text, Text(IDS_STACK_REGISTER_FAILED), static_cast<int>(result));
        MessageBoxW(nullptr, text, app.title, MB_OK | MB_TOPMOST | MB_ICONSTOP);
        PostMessageW(app.window, WM_CLOSE, 0, 0);
        return result;
    }
    ResetEvent(app.stop_event);
    app.stack_up = 1;
    PostMessageW(app.window, WM_PEERVIEW_STACK_STATE, 0, 0);
    return result;
}

}  // namespace

DWORD StackStatusCallback(DWORD status, DWORD, LPVOID) {
    ProgramState& app = App();
    // Without a main window there is nobody to tell, so the notice is dropped.
    if (app.window == nullptr) return 0;
    switch (status) {
        case QUORL_STATUS_STACK_DOWN:
            return StackWentDown(app);
        case QUORL_STATUS_STACK_UP:
            return StackCameUp(app);
        default:
            return 0;
    }
}
