// NrvnPocketSample, a Pocket PC program written on the framework's Pocket PC
// build: one note dialog, full screen with the shell's menu bar and Done
// button, its own title bar with the help icon ("\Windows\NrvnPocketSample.htm"),
// and a new layout when the screen turns. Done saves the note: the exit code
// is the chosen folder's index (-1: none).
#include <windows.h>

#include "nrvnapp.h"
#include "pocket_ids.h"

namespace {

HINSTANCE g_resources = nullptr;
int g_folder = -1;

void InitNote(HWND dialog) {
    HWND folders = GetDlgItem(dialog, IDC_FOLDER);
    for (LPCWSTR folder : {u"Inbox", u"Drafts", u"Personal"}) {
        SendMessageW(folders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(folder));
    }
    Nrvn_SetHelpTopic(dialog, u"Notes");
}

// Done: the note is kept in the chosen folder.
void SaveNote(HWND dialog) {
    g_folder = static_cast<int>(SendDlgItemMessageW(dialog, IDC_FOLDER, LB_GETCURSEL, 0, 0));
    WCHAR folder[32] = {};
    if (g_folder >= 0) SendDlgItemMessageW(dialog, IDC_FOLDER, LB_GETTEXT, g_folder, reinterpret_cast<LPARAM>(folder));
    WCHAR subject[64] = {};
    GetDlgItemTextW(dialog, IDC_SUBJECT, subject, 64);
    WCHAR state[128];
    LPCWSTR format = ResStr(IDS_SAVED);
    wsprintfW(state, format != nullptr ? format : u"%s: %s", folder, subject);
    SetDlgItemTextW(dialog, IDC_STATE, state);
}

BOOL CALLBACK NoteProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            InitNote(dialog);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                SaveNote(dialog);
                EndDialog(dialog, IDOK);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

extern "C" __declspec(dllexport) int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    Nrvn_InitApp(instance, &g_resources, u"\\Windows\\NrvnPocketSample.htm", 1);
    int result = NrvnDialogBox(g_resources, u"NOTE", nullptr, NoteProc);
    Nrvn_ExitApp();
    return result == IDOK ? g_folder : -2;
}
