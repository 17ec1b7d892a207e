// Framework dialogs of the Pocket PC build: the variant of the screen's
// shape, made full-screen by the shell with its menu bar, drawing their own
// title bar, and laid out again from the other shape's template when the
// screen turns.
#include <aygshell.h>

#include "app_state.h"
#include "dialog_run.h"
#include "dialog_styling.h"
#include "frame_messages.h"
#include "nrvnapp.h"
#include "page_record.h"
#include "pocketpc_title_bar.h"
#include "template_relayout.h"
#include "template_variant.h"

namespace nrvn {
namespace {

// A Done button, full-screen size and the input panel down.
constexpr DWORD kDefaultShellFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN;

// Menu id 0 asks the shell for an empty bar. When creation fails, the record's bar and menu
// handles stay as they were.
void CreateMenuBar(HWND dialog, NrvnPageRecord* record) {
    SHMENUBARINFO bar{};
    bar.cbSize = sizeof(bar);
    bar.hwndParent = dialog;
    bar.dwFlags = record->idCommandBarMenu != 0 ? 0 : SHCMBF_EMPTYBAR;
    bar.nToolBarId = record->idCommandBarMenu;
    bar.hInstRes = ResourceInstance();
    if (!SHCreateMenuBar(&bar)) return;
    record->hwndCommandBar = bar.hwndMB;
    record->hCommandBarMenu = SHGetMenu(bar.hwndMB);
}

// The input panel's preference control and a hidden tab control, both
// zero-size children destroyed with the dialog.
void CreateHiddenControls(HWND dialog, NrvnPageRecord* record) {
    // The WC_SIPPREF class comes from SHInitExtraControls, so InitPlatformControls must have run
    // first. Neither window has WS_VISIBLE; the handles are kept for DestroyExtraWindows.
    record->hwndExtra[0] =
        CreateWindowExW(0, WC_SIPPREF, nullptr, WS_CHILD, 0, 0, 0, 0, dialog, nullptr, ResourceInstance(), nullptr);
    record->hwndExtra[1] =
        CreateWindowExW(0, WC_TABCONTROLW, nullptr, WS_CHILD, 0, 0, 0, 0, dialog, nullptr, ResourceInstance(), nullptr);
}

// The record is attached first, so that messages arriving during the rest of the set-up find it in
// PocketPcFrameProc. The dialog's own WM_INITDIALOG comes last, after shell sizing, menu bar and
// styling; its result becomes the frame's.
BOOL InitDialog(HWND dialog, NrvnPageRecord* record, WPARAM wParam) {
    AttachRecord(dialog, record);
    record->fStarted = 1;
    AskLayoutQuestions(dialog, record, true);
    // An answer of 0 selects the default flags, so a dialog cannot ask for no flags at all.
    auto flags = static_cast<DWORD>(CallUser(record, dialog, NRVNM_SHINITFLAGS, 0, 0));
    SHINITDLGINFO shell{SHIDIM_FLAGS, dialog, flags != 0 ? flags : kDefaultShellFlags};
    SHInitDialog(&shell);
    if (!record->fNoMenuBar) CreateMenuBar(dialog, record);
    CreateHiddenControls(dialog, record);
    StyleDialogControls(dialog);
    // Without fPassInitParam the dialog's procedure gets the record itself and can read lInitParam
    // from it.
    LPARAM value = record->fPassInitParam ? record->lInitParam : reinterpret_cast<LPARAM>(record);
    return CallUser(record, dialog, WM_INITDIALOG, wParam, value);
}

// NRVNM_SIZE reaches the dialog before the template moves the controls; fNoAutoLayout suppresses
// both. The template follows the screen's shape, not the size in lParam: 240 x 320 gives 1 and
// takes the portrait variant.
void Relayout(HWND dialog, NrvnPageRecord* record, WPARAM wParam, LPARAM lParam) {
    if (record->fNoAutoLayout) return;
    CallUser(record, dialog, NRVNM_SIZE, wParam, lParam);
    switch (GetScreenOrientation()) {
        case 1:
            RelayoutFromTemplate(dialog, record->szTemplate[kVariantPortrait]);
            break;
        case -1:
            RelayoutFromTemplate(dialog, record->szTemplate[kVariantLandscape]);
            break;
        default:
            break;  // a square screen has one layout
    }
}

// Returning false leaves the message to the dialog's procedure. The white band goes on second,
// over the background that fills the whole client area.
bool EraseBackground(HWND dialog, const NrvnPageRecord* record, HDC dc) {
    if (record->fNoErase) return false;
    RECT client{};
    GetClientRect(dialog, &client);
    FillRect(dc, &client, record->hbrBackground);
    RECT band{client.left, client.top, client.right, client.top + TitleBandHeight()};
    FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    return true;
}

void Paint(HWND dialog, const NrvnPageRecord* record) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(dialog, &paint);
    WCHAR title[256] = {};
    GetWindowTextW(dialog, title, 256);
    if (!record->fHasCommandBar) {
        DrawTitleBar(dc, GetLogPixelsX() > 96 ? record->idTitleIconHiRes : record->idTitleIcon, title);
    }
    // Buttons the dialog's procedure made after initialisation turn bold too.
    BoldDialogButtons(dialog);
    // The dialog draws last, on top of the title bar, in the same device context, which is valid
    // only until EndPaint.
    CallUser(record, dialog, NRVNM_PAINT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(&paint));
    EndPaint(dialog, &paint);
}

// Cases that break go on to PassOnToUser, so WM_SIZE and WM_DESTROY also reach the dialog's
// procedure, while WM_PAINT ends here.
BOOL CALLBACK PocketPcFrameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return InitDialog(dialog, reinterpret_cast<NrvnPageRecord*>(lParam), wParam);
    NrvnPageRecord* record = RecordOf(dialog);
    if (record == nullptr) return FALSE;
    BOOL result = FALSE;
    switch (message) {
        case WM_SIZE:
            Relayout(dialog, record, wParam, lParam);
            break;
        case WM_ERASEBKGND:
            if (EraseBackground(dialog, record, reinterpret_cast<HDC>(wParam))) return TRUE;
            break;
        case WM_PAINT:
            Paint(dialog, record);
            return TRUE;
        case WM_DESTROY:
            // WM_DESTROY arrives while the child controls still exist, which ReleaseGivenBitmaps
            // needs to match them by parent.
            ReleaseGivenBitmaps(dialog);
            break;
        default:
            if (HandleFrameMessage(dialog, record, message, wParam, lParam, &result)) return result;
            break;
    }
    return PassOnToUser(dialog, record, message, wParam, lParam);
}

}  // namespace
}  // namespace nrvn

int NrvnDialogBoxEx(HINSTANCE hInstance, LPCWSTR pszBaseName, HWND hwndParent, DLGPROC pfnDlgProc, LPARAM lInitParam,
                    BOOL fPassInitParam) {
    using namespace nrvn;
    NrvnPageRecord* record = NewDialogRecord(pfnDlgProc, pszBaseName, lInitParam, fPassInitParam);
    if (record == nullptr) return -1;
    // The shape alone chooses, and a missing variant is not retried.
    LPCWSTR name = record->szTemplate[ShapeVariant()];
    DWORD error = ERROR_SUCCESS;
    INT_PTR result = RunDialogTemplate(hInstance, name, hwndParent, PocketPcFrameProc, record, &error);
    // A dialog may itself end with -1, so a failure is reported only when an error code came back
    // too.
    if (result == -1 && error != ERROR_SUCCESS) ReportDialogFailure(name, error);
    // Freed last, because the window's user data points to the record and name points into its
    // szTemplate.
    FreePageRecord(record);
    return static_cast<int>(result);
}
