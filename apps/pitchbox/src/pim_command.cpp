// The personal information manager's command: the selected contacts are
// pushed to a picked device, one OBEX connection for all of them, inside
// the modal send dialog.
#include <commctrl.h>
#include <obapp.h>
#include <obapp_pick.h>
#include <pimcommand.h>
#include <quorl.h>

#include "pitchbox_ids.h"
#include "send_flow.h"
#include "send_state.h"

namespace {

void ShowNoContact(HWND owner) {
    WCHAR text[260];
    if (LoadStringW(pitchbox::State().instance, IDS_NO_CONTACT, text, 260) == 0) text[0] = 0;
    MessageBoxW(owner, text, nullptr, MB_ICONINFORMATION);
}

BOOL InitProgressBars() {
    INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
    return InitCommonControlsEx(&controls);
}

}  // namespace

extern "C" __declspec(dllexport) int CePimCommand(HWND hWnd, PIMTYPE, UINT uDataCount, HANDLE* rghData, void*) {
    pitchbox::ResetRun(uDataCount, rghData);
    // The stack's message classes stay loaded for the life of the process.
    LoadLibraryW(TEXT("Parlex.dll"));
    LoadLibraryW(TEXT("Parlex.dll"));
    if (uDataCount == 0 || rghData == nullptr) {
        ShowNoContact(hWnd);
        return 0;
    }
    if (!InitProgressBars() || !OBAPP_InitClient()) return 0;
    if (QuorlInit() != 0) {
        pitchbox::ShowAlert(0, IDS_NO_STACK);
        OBAPP_DeinitClient();
        return 0;
    }
    ObexTpTarget target{};
    if (OBAPP_PickDevice(hWnd, FALSE, &target) != OBAPP_PICK_DONE) {
        QuorlDeinit();
        OBAPP_DeinitClient();
        return 0;
    }
    QuorlDeinit();
    DialogBoxParamW(pitchbox::State().instance, MAKEINTRESOURCEW(IDD_SEND), hWnd, pitchbox::SendDlgProc,
                    reinterpret_cast<LPARAM>(&target));
    OBAPP_DeinitClient();
    pitchbox::DropCard();
    return 0;
}
