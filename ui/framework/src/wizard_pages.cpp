// The wizard's page procedures: the set-up every page gets (title, the
// engine's three buttons, centring), the intro and finish pages the engine
// draws, and the frame around an interior page's own procedure.
#include "app_state.h"
#include "nrvnapp.h"
#include "wizard_drawing.h"
#include "wizard_state.h"

namespace nrvn {
namespace {

enum ButtonFlags : int { kNextLabel = 1, kBackEnabled = 2, kFinishLabel = 4 };
// Lengths in the pixels of a 96-dots-per-inch handheld (ScaledPixels gives the screen's).
constexpr int kInteriorShift = 13;  // interior pages move up further than framework dialogs
constexpr int kButtonHeight = 24;
constexpr int kButtonRowFromBottom = 81;  // the row's top above the page area's bottom
constexpr int kTopBarHeight = 26;         // a large screen's page area leaves it out
constexpr int kMargin = 2;

struct ButtonPlace {
    int x;
    int width;
};

HFONT CreateButtonFont() {
    LOGFONTW font{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(font), &font);
    font.lfHeight = -static_cast<LONG>(GetLogPixelsY() * 8 / 72.0 + 0.5);
    font.lfWeight = FW_BOLD;
    wcsncpy_s(font.lfFaceName, LF_FACESIZE, u"Tahoma", _TRUNCATE);
    return CreateFontIndirectW(&font);
}

// The buttons anchored to the right edge (and the bottom row) moved into the page's client area where
// the page area reaches past it: a large screen's area is the page's outer
// size, and above 96 dots per inch its allowance would put the row below
// the page, out of the user's reach.
void KeepInsidePage(HWND page, ButtonPlace* places, bool cancel_from_right, int& top) {
    const int margin = ScaledPixels(kMargin);
    RECT client{};
    GetClientRect(page, &client);
    int overhang_x = places[2].x + places[2].width - (client.right - margin);
    if (overhang_x > 0) {
        for (int i = cancel_from_right ? 0 : 1; i < 3; ++i) places[i].x -= overhang_x;
    }
    int overhang_y = top + ScaledPixels(kButtonHeight) - (client.bottom - margin);
    if (overhang_y > 0) top -= overhang_y;
}

// Cancel, Back and Next along the bottom of the page area.
void CreateButtons(HWND page) {
    WizardState& state = Wizard();
    BOOL large = FALSE;
    Nrvn_GetFrameRect(nullptr, &large);
    int width = GetSystemMetrics(SM_CXSCREEN);
    int height = GetSystemMetrics(SM_CYSCREEN);
    int allowance = 0;
    if (large) {
        RECT frame{};
        GetWindowRect(page, &frame);
        width = frame.right - frame.left;
        height = frame.bottom - frame.top;
        allowance = ScaledPixels(kTopBarHeight);
    }
    int top = height + allowance - ScaledPixels(kButtonRowFromBottom);
    ButtonPlace places[3];
    const bool landscape = GetScreenOrientation() == -1;
    // Each button's left edge from the area's right edge (Cancel's from the
    // left in portrait) and its width.
    auto from_right = [&](int x, int w) { return ButtonPlace{width - ScaledPixels(x), ScaledPixels(w)}; };
    if (landscape) {
        places[0] = from_right(270, 80);
        places[1] = from_right(185, 80);
        places[2] = from_right(105, 80);
    } else {
        places[0] = {ScaledPixels(kMargin), ScaledPixels(78)};
        places[1] = from_right(158, 78);
        places[2] = from_right(80, 78);
    }
    KeepInsidePage(page, places, landscape, top);
    static const WCHAR* const kLabels[3] = {u"Cancel", u"< &Back", u"&Next >"};
    state.button_font = CreateButtonFont();
    for (int i = 0; i < 3; ++i) {
        state.buttons[i] = CreateWindowExW(
            0, u"BUTTON", kLabels[i], WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER, places[i].x, top,
            places[i].width, ScaledPixels(kButtonHeight), page,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_WIZ_CANCEL + i)), ResourceInstance(), nullptr);
        if (state.buttons[i] != nullptr && state.button_font != nullptr) {
            SendMessageW(state.buttons[i], WM_SETFONT, reinterpret_cast<WPARAM>(state.button_font), FALSE);
        }
    }
}

void DestroyButtons() {
    WizardState& state = Wizard();
    for (HWND& button : state.buttons) {
        if (button == nullptr) continue;
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FONT)), FALSE);
        DestroyWindow(button);
        button = nullptr;
    }
    if (state.button_font != nullptr) DeleteObject(state.button_font);
    state.button_font = nullptr;
}

void SetButtonFlags(int flags) {
    const WizardState& state = Wizard();
    HWND next = state.buttons[2];
    if (next != nullptr && (flags & kFinishLabel)) {
        SetWindowTextW(next, u"Finish");
    } else if (next != nullptr && (flags & kNextLabel)) {
        SetWindowTextW(next, u"&Next >");
    }
    if (state.buttons[1] != nullptr) EnableWindow(state.buttons[1], (flags & kBackEnabled) ? TRUE : FALSE);
}

// A page as wide as the work area reaches down to its bottom: nothing of
// the window beneath shows under the buttons. A page framed on a large
// screen keeps its size.
void ReachWorkAreaBottom(HWND page) {
    RECT work{};
    RECT frame{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) || !GetWindowRect(page, &frame)) return;
    if (frame.left > work.left || frame.right < work.right) return;
    const LONG bottom = work.bottom + GetSystemMetrics(SM_CYEDGE);  // the edge below the screen, as at the sides
    if (frame.bottom >= bottom) return;
    SetWindowPos(page, nullptr, 0, 0, frame.right - frame.left, bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Title, no caption OK button, the buttons; the page centred and the
// parent window exactly under it.
void SetUpPage(HWND page, int flags, int extra_shift) {
    const WizardState& state = Wizard();
    SetWindowTextW(page, state.title != nullptr ? state.title : u"");
    SetWindowLongW(page, GWL_EXSTYLE, GetWindowLongW(page, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_CAPTIONOKBTN));
    if (extra_shift != 0) OffsetChildWindows(page, -ScaledPixels(extra_shift));
    ReachWorkAreaBottom(page);
    CreateButtons(page);
    SetButtonFlags(flags);
    Nrvn_CenterWindow(page);
    RECT frame{};
    GetWindowRect(page, &frame);
    if (HWND parent = GetParent(page)) {
        SetWindowPos(parent, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The code a command ends its page with: a click on one of the engine's
// buttons, or a command 1, 6 or 7 sent with a notification code. 0: none.
int EngineCode(WPARAM wParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (code == BN_CLICKED) {
        if (id == IDC_WIZ_CANCEL) return NRVN_WIZ_CANCEL;
        if (id == IDC_WIZ_BACK) return NRVN_WIZ_BACK;
        if (id == IDC_WIZ_NEXT) return NRVN_WIZ_NEXT;
        return 0;
    }
    return id == NRVN_WIZ_CANCEL || id == NRVN_WIZ_NEXT || id == NRVN_WIZ_BACK ? id : 0;
}

BOOL EnginePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam, bool finish) {
    WizardState& state = Wizard();
    switch (message) {
        case WM_INITDIALOG: {
            int flags = finish ? (state.finish_back ? kBackEnabled | kFinishLabel : kFinishLabel) : kNextLabel;
            SetUpPage(page, flags, 0);
            RenderEnginePage(page, finish);
            return TRUE;
        }
        case WM_SIZE:
            RenderEnginePage(page, finish);
            return TRUE;
        case NRVNM_PAINT:
            PaintFromOffscreen(reinterpret_cast<HDC>(wParam), reinterpret_cast<const PAINTSTRUCT*>(lParam));
            return TRUE;
        case WM_COMMAND: {
            int code = EngineCode(wParam);
            if (code == 0) return FALSE;
            if (finish && code == NRVN_WIZ_BACK) {
                Nrvn_WizardEndPage(page, NRVN_WIZ_JUMP, state.finish_back_target);
            } else {
                Nrvn_WizardEndPage(page, code, 0);
            }
            return TRUE;
        }
        case WM_LBUTTONDOWN: {
            POINT tap{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            if (finish && state.texts[kFinishLink] != nullptr && PtInRect(&state.link_rect, tap)) {
                Nrvn_WizardEndPage(page, NRVN_WIZ_LINK, 0);
                return TRUE;
            }
            return FALSE;
        }
        case WM_DESTROY:
            DestroyButtons();
            return FALSE;
        default:
            return FALSE;
    }
}

// A click on an engine button as the page's own procedure sees it.
WPARAM MappedCommand(WPARAM wParam) {
    int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        if (id == IDC_WIZ_CANCEL) id = NRVN_WIZ_CANCEL;
        if (id == IDC_WIZ_BACK) id = NRVN_WIZ_BACK;
        if (id == IDC_WIZ_NEXT) id = NRVN_WIZ_NEXT;
    }
    return MAKEWPARAM(id, HIWORD(wParam));
}

BOOL InteriorCommand(HWND page, WPARAM wParam, LPARAM lParam) {
    WizardState& state = Wizard();
    const WPARAM mapped = MappedCommand(wParam);
    const int id = LOWORD(mapped);
    DLGPROC own = state.page_proc;
    BOOL answer = own != nullptr ? own(page, WM_COMMAND, mapped, lParam) : FALSE;
    if (id == NRVN_WIZ_CANCEL && state.confirm_cancel && state.cancel_declined) {
        state.cancel_declined = false;  // the page's procedure asked, and the user said No
        return TRUE;
    }
    if (id != NRVN_WIZ_CANCEL && id != NRVN_WIZ_NEXT && id != NRVN_WIZ_BACK) return answer;
    if (state.ended || state.hold) {
        state.hold = false;
        return TRUE;
    }
    Nrvn_WizardEndPage(page, id, 0);
    state.cancel_declined = false;
    return TRUE;
}

}  // namespace

BOOL CALLBACK WizardIntroProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return EnginePageProc(page, message, wParam, lParam, false);
}

BOOL CALLBACK WizardFinishProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    return EnginePageProc(page, message, wParam, lParam, true);
}

BOOL CALLBACK WizardInteriorProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    WizardState& state = Wizard();
    DLGPROC own = state.page_proc;
    switch (message) {
        case WM_INITDIALOG:
            SetUpPage(page, kNextLabel | kBackEnabled, kInteriorShift);
            return own != nullptr ? own(page, message, wParam, lParam) : TRUE;
        case WM_COMMAND:
            return InteriorCommand(page, wParam, lParam);
        case WM_DESTROY: {
            BOOL answer = own != nullptr ? own(page, message, wParam, lParam) : FALSE;
            DestroyButtons();
            return answer;
        }
        default:
            return own != nullptr ? own(page, message, wParam, lParam) : FALSE;
    }
}

}  // namespace nrvn
