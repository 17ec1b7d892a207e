// A command bar with the program's menu on a framework dialog.
#include "app_state.h"
#include "nrvnapp.h"
#include "page_record.h"

namespace {

constexpr int kCommandBarId = 1;
constexpr int kShift = 13;  // what the frame moved the controls up by, at 96 dots per inch

}  // namespace

int Nrvn_CreateCommandBar(HWND hDlg, int idMenu) {
    NrvnPageRecord* record = nrvn::RecordOf(hDlg);
    if (record == nullptr) return 0;
    // The controls go back below the bar's place first, so the bar itself stays put.
    if (record->fShifted) {
        OffsetChildWindows(hDlg, nrvn::ScaledPixels(kShift));
        record->fShifted = 0;
    }
    HINSTANCE resources = nrvn::ResourceInstance();
    HWND bar = CommandBar_Create(resources, hDlg, kCommandBarId);
    if (bar == nullptr) return 0;
    CommandBar_InsertMenubar(bar, resources, static_cast<WORD>(idMenu), 0);
    record->idCommandBarMenu = static_cast<DWORD>(idMenu);
    record->hCommandBarMenu = CommandBar_GetMenu(bar, 0);
    record->hwndCommandBar = bar;
    return 1;
}
