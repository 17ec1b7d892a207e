/*
 * Answers the messages a framework dialog handles itself and passes the rest to the program's own
 * procedure. The frame procedure offers each message to HandleFrameMessage first; where that
 * returns false, PassOnToUser takes over and wraps the program's answer with the dialog's colours
 * and clean-up. Both work from the dialog's page record, whose layout flags AskLayoutQuestions
 * fills in during initialisation, before anything here consults them. The handlers return true
 * when the message is answered and *result holds the answer.
 */
#include "frame_messages.h"

#include "app_state.h"
#include "dialog_styling.h"

namespace nrvn {
namespace {

bool HasHelpFile() { return State().help_file[0] != 0; }

// The help icon's place in the title bar, as the last paint of a title bar
// left it: only the Pocket PC build draws one, so it is empty otherwise.
RECT HelpIconRect() { return State().help_icon; }

}  // namespace

// Without a program procedure the answer is FALSE, which also counts as "no" to each layout
// question.
BOOL CallUser(const NrvnPageRecord* record, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return record->pfnUserProc != nullptr ? record->pfnUserProc(dialog, message, wParam, lParam) : FALSE;
}

// Puts each question to the program's procedure as a message and stores any nonzero answer as 1.
// Without ask_ok_button, fNoOkButton keeps its present value.
void AskLayoutQuestions(HWND dialog, NrvnPageRecord* record, bool ask_ok_button) {
    auto ask = [&](UINT question) { return CallUser(record, dialog, question, 0, 0) != 0 ? 1u : 0u; };
    record->fHasCommandBar = ask(NRVNM_HASCOMMANDBAR);
    record->fNoAutoLayout = ask(NRVNM_NOAUTOLAYOUT);
    record->fNoMenuBar = ask(NRVNM_NOMENUBAR);
    record->fNoErase = ask(NRVNM_NOERASE);
    if (ask_ok_button) record->fNoOkButton = ask(NRVNM_NOOKBUTTON);
}

void ShiftControlsUp(HWND dialog, NrvnPageRecord* record, int pixels_at_96) {
    // A dialog with a command bar keeps its controls in place, and fShifted is left untouched.
    if (record->fHasCommandBar) return;
    OffsetChildWindows(dialog, -ScaledPixels(pixels_at_96));
    record->fShifted = 1;
}

bool HandleEraseBackground(HWND dialog, const NrvnPageRecord* record, HDC dc, BOOL* result) {
    // Returning false sends the message on to the program's procedure, which then decides about
    // erasing.
    if (record->fNoErase) return false;
    RECT client{};
    GetClientRect(dialog, &client);
    FillRect(dc, &client, record->hbrBackground);
    *result = TRUE;
    return true;
}

bool HandlePaint(HWND dialog, const NrvnPageRecord* record, BOOL* result) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(dialog, &paint);
    // The header comes before NRVNM_PAINT, so whatever the program paints lands on top of it. The
    // program draws between BeginPaint and EndPaint with the dc it is given; WM_PAINT itself is
    // not passed on.
    DrawHeaderBitmap(dialog, record);
    CallUser(record, dialog, NRVNM_PAINT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(&paint));
    EndPaint(dialog, &paint);
    *result = TRUE;
    return true;
}

bool IsControlColorMessage(UINT message) {
    switch (message) {
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            return true;
        default:
            return false;
    }
}

bool HandleControlColor(const NrvnPageRecord* record, HDC dc, HWND control, BOOL* result) {
    if (record->hwndColorList == nullptr) return false;
    NrvnColorPair* colors = nullptr;
    if (FindColorListItem(record->hwndColorList, control, &colors) < 0 || colors == nullptr) return false;
    SetTextColor(dc, colors->crText);
    // crBack colours only the background of the text; the brush answered below is the page's.
    SetBkColor(dc, colors->crBack);
    *result = static_cast<BOOL>(reinterpret_cast<INT_PTR>(record->hbrBackground));
    return true;
}

namespace {

WCHAR* ClassOf(HWND control, WCHAR (&name)[16]) {
    // If the class lookup fails, the name reads as empty and matches no class.
    name[0] = 0;
    GetClassNameW(control, name, 16);
    return name;
}

// Push buttons keep their own face; read-only edits keep the platform's grey.
bool ShowsThePage(UINT message, HWND control) {
    if (control == nullptr) return false;
    WCHAR name[16];
    // Read-only and disabled edits send WM_CTLCOLORSTATIC too, so the class tells them from real
    // statics.
    if (message == WM_CTLCOLORSTATIC) return _wcsicmp(ClassOf(control, name), u"Edit") != 0;
    if (message != WM_CTLCOLORBTN || wcscmp(ClassOf(control, name), u"Button") != 0) return false;
    // The button type is a number within the mask, not a set of separate bits, so it is compared
    // whole. Check boxes, radio buttons and group boxes pass.
    const LONG type = GetWindowLongW(control, GWL_STYLE) & BS_TYPEMASK;
    return type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON && type != BS_OWNERDRAW;
}

}  // namespace

bool HandlePageBackground(const NrvnPageRecord* record, UINT message, HDC dc, HWND control, BOOL* result) {
    if (record->hbrBackground == nullptr || !ShowsThePage(message, control)) return false;
    SetTextColor(dc, GetSysColor(COLOR_STATICTEXT));
    SetBkColor(dc, record->crBackground);
    *result = static_cast<BOOL>(reinterpret_cast<INT_PTR>(record->hbrBackground));
    return true;
}

bool HandleHelp(HWND dialog, const NrvnPageRecord* record, BOOL* result) {
    if (!HasHelpFile()) return false;
    WCHAR topic[256] = {};
    // Without help_topics the topic stays empty. Otherwise the record's own topic wins, and the
    // dialog's caption stands in when there is none.
    if (State().help_topics) {
        if (record->szHelpTopic[0] != 0) {
            wcsncpy_s(topic, 256, record->szHelpTopic, _TRUNCATE);
        } else {
            GetWindowTextW(dialog, topic, 256);
        }
    }
    Nrvn_ShowHelp(topic);
    *result = TRUE;
    return true;
}

void CheckHelpTap(HWND dialog, const NrvnPageRecord* record, LPARAM point) {
    if (!HasHelpFile() || record->fHasCommandBar) return;
    RECT icon = HelpIconRect();
    // The casts keep the sign of each 16-bit coordinate: 0xFFF6 becomes -10, not 65526.
    POINT tap{static_cast<SHORT>(LOWORD(point)), static_cast<SHORT>(HIWORD(point))};
    // Posted, so the tap finishes first; the WM_HELP then arrives through HandleFrameMessage like
    // any other. An empty icon rectangle contains no point.
    if (PtInRect(&icon, tap)) PostMessageW(dialog, WM_HELP, 0, 0);
}

void DestroyExtraWindows(NrvnPageRecord* record) {
    // The second window is looked at only when the first exists. Both slots are cleared at the
    // end, so a repeated call does nothing.
    if (record->hwndExtra[0] == nullptr) return;
    DestroyWindow(record->hwndExtra[0]);
    if (record->hwndExtra[1] != nullptr) DestroyWindow(record->hwndExtra[1]);
    record->hwndExtra[0] = nullptr;
    record->hwndExtra[1] = nullptr;
}

bool HandleFrameMessage(HWND dialog, const NrvnPageRecord* record, UINT message, WPARAM wParam, LPARAM lParam,
                        BOOL* result) {
    switch (message) {
        case WM_ERASEBKGND:
            return HandleEraseBackground(dialog, record, reinterpret_cast<HDC>(wParam), result);
        case WM_PAINT:
            return HandlePaint(dialog, record, result);
        case WM_HELP:
            return HandleHelp(dialog, record, result);
        case WM_LBUTTONDOWN:
            CheckHelpTap(dialog, record, lParam);
            // The press still goes on to the program's procedure, even when it hit the help icon.
            return false;
        default:
            return false;
    }
}

BOOL PassOnToUser(HWND dialog, NrvnPageRecord* record, UINT message, WPARAM wParam, LPARAM lParam) {
    BOOL result = FALSE;
    // Colours are settled in three steps: an entry in the colour list wins without asking the
    // program, then the program's nonzero answer, and last the page background.
    if (IsControlColorMessage(message) &&
        HandleControlColor(record, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), &result)) {
        return result;
    }
    // Before the program's turn, so its WM_DESTROY handler finds both extra windows already gone.
    if (message == WM_DESTROY) DestroyExtraWindows(record);
    result = CallUser(record, dialog, message, wParam, lParam);
    if (result == FALSE && IsControlColorMessage(message)) {
        // The return value can be ignored: when the page does not apply, result is still FALSE and
        // the platform's default colours stand.
        HandlePageBackground(record, message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), &result);
    }
    return result;
}

}  // namespace nrvn
