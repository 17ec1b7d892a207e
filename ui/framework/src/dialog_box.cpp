// Framework dialogs: the variant of the template that fits the screen, run
// modally through the frame procedure, which styles the dialog, fits it to
// the screen and passes every message on to the program's own procedure.
#include "app_state.h"
#include "dialog_run.h"
#include "dialog_styling.h"
#include "frame_messages.h"
#include "nrvnapp.h"
#include "page_record.h"
#include "template_variant.h"

namespace nrvn {
namespace {

// In the pixels of a 96-dots-per-inch handheld (ScaledPixels gives the screen's).
constexpr int kShift = 13;           // controls move up into the space of the caption's own bar
constexpr int kShiftWithoutOk = 26;  // and further without the OK button
constexpr int kTopBarHeight = 26;    // the shell's bar above every full-screen dialog

// Sized to the handheld's 240 x 320 (or 320 x 240) screen at the screen's
// resolution, edges outside, less the top bar.
void SizeToScreen(HWND dialog) {
    int edge_x = GetSystemMetrics(SM_CXEDGE);
    int edge_y = GetSystemMetrics(SM_CYEDGE);
    bool landscape = GetScreenOrientation() == -1;
    int width = ScaledPixels(landscape ? 320 : 240) + 2 * edge_x + 2 * edge_y;
    int height = ScaledPixels(landscape ? 240 : 320) + 2 * edge_y - ScaledPixels(kTopBarHeight);
    SetWindowPos(dialog, nullptr, -edge_x, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void SetCaptionStyles(HWND dialog, const NrvnPageRecord* record) {
    LONG_PTR ex_style = GetWindowLongW(dialog, GWL_EXSTYLE);
    if (State().help_file[0] != 0) ex_style |= WS_EX_CONTEXTHELP;
    if (record->fNoOkButton) {
        ex_style &= ~static_cast<LONG_PTR>(WS_EX_CAPTIONOKBTN);
    } else {
        ex_style |= WS_EX_CAPTIONOKBTN;
    }
    SetWindowLongW(dialog, GWL_EXSTYLE, ex_style);
}

BOOL InitDialog(HWND dialog, NrvnPageRecord* record, WPARAM wParam) {
    AttachRecord(dialog, record);
    record->fStarted = 1;
    AskLayoutQuestions(dialog, record, true);
    StyleDialogControls(dialog);
    SetCaptionStyles(dialog, record);
    SizeToScreen(dialog);
    Nrvn_CenterWindow(dialog);
    ShiftControlsUp(dialog, record, record->fNoOkButton ? kShiftWithoutOk : kShift);
    LPARAM value = record->fPassInitParam ? record->lInitParam : reinterpret_cast<LPARAM>(record);
    return CallUser(record, dialog, WM_INITDIALOG, wParam, value);
}

// The dialog cannot be dragged by its caption.
BOOL AnswerHitTest(HWND dialog, WPARAM wParam, LPARAM lParam) {
    LRESULT hit = DefWindowProcW(dialog, WM_NCHITTEST, wParam, lParam);
    SetWindowLongW(dialog, DWL_MSGRESULT, hit == HTCAPTION ? HTNOWHERE : hit);
    return TRUE;
}

BOOL CALLBACK NrvnDialogFrameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return InitDialog(dialog, reinterpret_cast<NrvnPageRecord*>(lParam), wParam);
    NrvnPageRecord* record = RecordOf(dialog);
    if (record == nullptr) return FALSE;
    BOOL result = FALSE;
    if (HandleFrameMessage(dialog, record, message, wParam, lParam, &result)) return result;
    if (message == WM_NCHITTEST) return AnswerHitTest(dialog, wParam, lParam);
    return PassOnToUser(dialog, record, message, wParam, lParam);
}

}  // namespace
}  // namespace nrvn

int NrvnDialogBoxEx(HINSTANCE hInstance, LPCWSTR pszBaseName, HWND hwndParent, DLGPROC pfnDlgProc, LPARAM lInitParam,
                    BOOL fPassInitParam) {
    using namespace nrvn;
    NrvnPageRecord* record = NewDialogRecord(pfnDlgProc, pszBaseName, lInitParam, fPassInitParam);
    if (record == nullptr) return -1;
    LPCWSTR tried = record->szTemplate[ChooseVariant()];
    DWORD error = ERROR_SUCCESS;
    INT_PTR result = RunDialogTemplate(hInstance, tried, hwndParent, NrvnDialogFrameProc, record, &error);
    if (result == -1 && error == ERROR_RESOURCE_NAME_NOT_FOUND) {
        tried = record->szTemplate[DialogFallbackVariant()];
        result = RunDialogTemplate(hInstance, tried, hwndParent, NrvnDialogFrameProc, record, &error);
    }
    if (result == -1 && error != ERROR_SUCCESS) ReportDialogFailure(tried, error);
    FreePageRecord(record);
    return static_cast<int>(result);
}
