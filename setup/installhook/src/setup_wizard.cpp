// The setup wizard's window: the welcome and finish screens drawn into it,
// the three question pages shown over it, its own Cancel, Back and Next.
#include "setup_wizard.h"

#include <algorithm>

#include <commctrl.h>
#include <nrvnapp.h>

#include "installhook_ids.h"
#include "setup_strings.h"
#include "wizard_parts.h"

namespace {

constexpr LPCWSTR kWizardClass = TEXT("NRVN_WIZARD");
constexpr COLORREF kTitleColour = 0x9C0000;
// A page's results that end the wizard, as its Cancel does; any other
// result is the screen to show next.
constexpr int kClosingResults[] = {-1, IDOK, IDCANCEL, 8};

enum ScreenShape { kPortrait, kLandscape, kSquare };

struct ShapeLook {
    int cx, cy;     // the wizard's size at 96 dots per inch
    UINT idBitmap;  // the background
};
// Indexed by ScreenShape, so the rows must stay in the order of that enum.
constexpr ShapeLook kShapeLooks[] = {
    {240, 320, IDB_WIZARD_PORTRAIT}, {320, 240, IDB_WIZARD_LANDSCAPE}, {240, 240, IDB_WIZARD_SQUARE}};

// The state of the one wizard that can run at a time. The window procedure and the button
// functions reach it through g_wizard, and RunSetupWizard clears it before and after a run.
struct Wizard {
    SetupState* pState;
    HWND hwnd;
    HWND hwndButtons[3];  // Cancel, Back, Next
    HFONT hfontButtons;
    HDC hdcMem;
    HBITMAP hbmMem;
    // The bitmap the memory context came with; it is selected back before hbmMem is deleted, since
    // a bitmap still selected into a context cannot be deleted.
    HBITMAP hbmOld;
    HIMAGELIST himlBackground;
    UINT uScreen;  // WM_SETUP_WELCOME or WM_SETUP_FINISH while one is drawn
};
Wizard g_wizard;

BOOL IsHighResolution() { return GetLogPixelsX() > 96; }

ScreenShape ShapeOfScreen() {
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    return cx == cy ? kSquare : cx > cy ? kLandscape : kPortrait;
}

HFONT CreateTahoma(int nPoints, BOOL fBold) {
    LOGFONTW lf = {};
    // Points become pixels, with 36, half of 72, added to round to the nearest. 10 points at 96
    // dots per inch give 996 / 72 = 13. The minus sign asks for character height rather than cell
    // height.
    lf.lfHeight = -(nPoints * GetLogPixelsY() + 36) / 72;
    lf.lfWeight = fBold ? FW_BOLD : FW_NORMAL;
    wcscpy(lf.lfFaceName, TEXT("Tahoma"));
    return CreateFontIndirectW(&lf);
}

// A memory picture of the window's size, drawn into and copied on paint.
void MakeMemoryContext(HWND hwnd) {
    Wizard& w = g_wizard;
    // A resize comes here again, so the picture of the former size is released first.
    if (w.hdcMem != nullptr) {
        SelectObject(w.hdcMem, w.hbmOld);
        DeleteObject(w.hbmMem);
        DeleteDC(w.hdcMem);
    }
    RECT rc;
    GetClientRect(hwnd, &rc);
    HDC hdc = GetDC(hwnd);
    w.hdcMem = CreateCompatibleDC(hdc);
    w.hbmMem = CreateCompatibleBitmap(hdc, rc.right, rc.bottom);
    w.hbmOld = static_cast<HBITMAP>(SelectObject(w.hdcMem, w.hbmMem));
    ReleaseDC(hwnd, hdc);
}

void FreeMemoryContext() {
    Wizard& w = g_wizard;
    if (w.hdcMem == nullptr) return;
    SelectObject(w.hdcMem, w.hbmOld);
    DeleteObject(w.hbmMem);
    DeleteDC(w.hdcMem);
    // The null handle marks the picture as freed, for this function and for MakeMemoryContext.
    w.hdcMem = nullptr;
}

// Where the body text must end: above the wizard's buttons, which lie over
// the lower part of the screen.
int BodyBottom(HWND hwnd, int bottom) {
    HWND hwndButton = g_wizard.hwndButtons[0];
    // Buttons that are missing or belong to another window do not limit the text.
    if (hwndButton == nullptr || GetParent(hwndButton) != hwnd) return bottom;
    RECT rcButton;
    GetWindowRect(hwndButton, &rcButton);
    // Two points, because a RECT is converted as its top left and bottom right corners.
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&rcButton), 2);
    return rcButton.top - WizardScale(5) < bottom ? rcButton.top - WizardScale(5) : bottom;
}

// The background, the title in bold and the text below it (above the buttons).
void DrawScreen(HWND hwnd, UINT idTitle, UINT idBody) {
    Wizard& w = g_wizard;
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillRect(w.hdcMem, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (w.himlBackground != nullptr) ImageList_Draw(w.himlBackground, 0, w.hdcMem, 0, 0, ILD_NORMAL);
    SetBkMode(w.hdcMem, TRANSPARENT);
    HFONT hfontTitle = CreateTahoma(10, TRUE);
    HFONT hfontBody = CreateTahoma(8, FALSE);
    HFONT hfontOld = static_cast<HFONT>(SelectObject(w.hdcMem, hfontTitle));
    SetTextColor(w.hdcMem, kTitleColour);
    RECT rcTitle = {WizardScale(5), WizardScale(70), rc.right - WizardScale(5), WizardScale(134)};
    DrawTextW(w.hdcMem, SetupStr(idTitle), -1, &rcTitle, DT_WORDBREAK);
    // DT_CALCRECT draws nothing but moves the bottom to where the wrapped title really ends, so
    // the body can follow a title of one line or several.
    RECT rcMeasured = rcTitle;
    DrawTextW(w.hdcMem, SetupStr(idTitle), -1, &rcMeasured, DT_WORDBREAK | DT_CALCRECT);
    TEXTMETRICW tm;
    // Must come while the title font is still selected: tmHeight is the gap below the title.
    GetTextMetricsW(w.hdcMem, &tm);
    SelectObject(w.hdcMem, hfontBody);
    SetTextColor(w.hdcMem, RGB(0, 0, 0));
    RECT rcBody = {WizardScale(5), rcMeasured.bottom + tm.tmHeight, rc.right - WizardScale(5),
                   BodyBottom(hwnd, rc.bottom - WizardScale(5))};
    // A short screen: the gap under the title narrows before the body runs under the buttons.
    RECT rcNeeded = rcBody;
    DrawTextW(w.hdcMem, SetupStr(idBody), -1, &rcNeeded, DT_WORDBREAK | DT_CALCRECT);
    // With a title ending at 96 and a tmHeight of 16, the body starts at 112, or at 100 when it
    // would not fit.
    if (rcNeeded.bottom > rcBody.bottom) rcBody.top = rcMeasured.bottom + tm.tmHeight / 4;
    DrawTextW(w.hdcMem, SetupStr(idBody), -1, &rcBody, DT_WORDBREAK);
    SelectObject(w.hdcMem, hfontOld);
    DeleteObject(hfontTitle);
    DeleteObject(hfontBody);
    // The drawing went into the memory picture; this brings the WM_PAINT that copies it to the
    // window. Nothing is erased first, as the copy covers the client area.
    InvalidateRect(hwnd, nullptr, FALSE);
}

void ShowDrawnScreen(HWND hwnd, UINT uScreen) {
    g_wizard.uScreen = uScreen;
    BOOL fFinish = uScreen == WM_SETUP_FINISH;
    // The buttons come before the drawing because BodyBottom measures where they lie.
    CreateWizardButtons(hwnd, FALSE, fFinish);
    DrawScreen(hwnd, fFinish ? IDS_FINISH_TITLE : IDS_WELCOME_TITLE, fFinish ? IDS_FINISH_BODY : IDS_WELCOME_BODY);
}

struct Page {
    UINT uScreen;
    LPCWSTR pszTemplate;
    DLGPROC pfnProc;
};
constexpr Page kPages[] = {
    {WM_SETUP_NAME, TEXT("IDD_LOCALNAME"), NamePageProc},
    {WM_SETUP_IRDA, TEXT("IDD_IRDA"), IrdaPageProc},
    {WM_SETUP_PORTS, TEXT("IDD_PORTS"), PortsPageProc},
};

// A page over the wizard; then the screen it names, or the wizard's end.
void ShowPage(HWND hwnd, const Page& page) {
    // With 0 here a WM_SIZE arriving while the page is up does not draw a screen or recreate the
    // wizard's own buttons.
    g_wizard.uScreen = 0;
    DestroyWizardButtons();
    int nResult = NrvnDialogBox(SetupResInstance(), page.pszTemplate, hwnd, page.pfnProc);
    for (int nClosing : kClosingResults)
        if (nResult == nClosing) {
            DestroyWindow(hwnd);
            return;
        }
    // The page's result is itself the message number of the next screen. Posting it lets this call
    // return first, so pages follow one another instead of nesting.
    PostMessageW(hwnd, static_cast<UINT>(nResult), 0, 0);
}

void OnCommand(HWND hwnd, int idCommand) {
    if (idCommand == IDC_WIZARD_CANCEL) {
        if (ConfirmCancel(hwnd)) DestroyWindow(hwnd);
    } else if (idCommand == IDC_WIZARD_NEXT) {
        // The welcome screen leads to the name page; after that, the pages' results choose the way
        // until the finish screen.
        if (g_wizard.uScreen == WM_SETUP_WELCOME) PostMessageW(hwnd, WM_SETUP_NAME, 0, 0);
        if (g_wizard.uScreen == WM_SETUP_FINISH) DestroyWindow(hwnd);
    }
}

LRESULT CALLBACK WizardWndProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    Wizard& w = g_wizard;
    switch (uMsg) {
        case WM_CREATE:
            MakeMemoryContext(hwnd);
            // Posted, not sent: CreateWizardButtons measures g_wizard.hwnd, which RunSetupWizard
            // sets once the window has been created. The message waits until the loop there runs.
            PostMessageW(hwnd, WM_SETUP_WELCOME, 0, 0);
            return 0;
        case WM_SETUP_WELCOME:
        case WM_SETUP_FINISH:
            ShowDrawnScreen(hwnd, uMsg);
            return 0;
        case WM_SETUP_NAME:
        case WM_SETUP_IRDA:
        case WM_SETUP_PORTS:
            for (const Page& page : kPages)
                if (page.uScreen == uMsg) ShowPage(hwnd, page);
            return 0;
        case WM_SIZE:
            MakeMemoryContext(hwnd);
            // The picture was just replaced by an empty one, so a drawn screen is made again with
            // its buttons. While the window is first being sized uScreen is still 0 and this is
            // skipped.
            if (w.uScreen != 0) ShowDrawnScreen(hwnd, w.uScreen);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hwnd, &ps);
            RECT rc;
            GetClientRect(hwnd, &rc);
            BitBlt(hdc, 0, 0, rc.right, rc.bottom, w.hdcMem, 0, 0, SRCCOPY);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_COMMAND:
            OnCommand(hwnd, LOWORD(wParam));
            return 0;
        case WM_DESTROY:
            DestroyWizardButtons();
            FreeMemoryContext();
            // Ends the message loop in RunSetupWizard, whichever way the window was closed.
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(hwnd, uMsg, wParam, lParam);
    }
}

HIMAGELIST LoadBackground(ScreenShape shape) {
    const ShapeLook& look = kShapeLooks[shape];
    return Nrvn_LoadImageList(SetupResInstance(), MAKEINTRESOURCEW(look.idBitmap), WizardScale(look.cx), 0, CLR_NONE,
                              IMAGE_BITMAP, 0);
}

HWND CreateWizardWindow(HWND hwndParent, ScreenShape shape) {
    WNDCLASSW wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WizardWndProc;
    wc.hInstance = SetupInstance();
    wc.hIcon = LoadIconW(SetupResInstance(), MAKEINTRESOURCEW(IDI_WIZARD));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kWizardClass;
    RegisterClassW(&wc);
    // Created without a size; the MoveWindow below gives it one, and the resulting WM_SIZE makes a
    // memory picture to match.
    HWND hwnd = CreateWindowExW(0, kWizardClass, SetupStr(IDS_WIZARD_TITLE), WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0,
                                0, 0, hwndParent, nullptr, SetupInstance(), nullptr);
    if (hwnd == nullptr) return nullptr;
    const ShapeLook& look = kShapeLooks[shape];
    MoveWindow(hwnd, 0, 0, WizardScale(look.cx), WizardScale(look.cy), TRUE);
    Nrvn_CenterWindow(hwnd);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    return hwnd;
}

}  // namespace

// Usable only while RunSetupWizard is running; before and after that the pointer is null.
SetupState& WizardState() { return *g_wizard.pState; }

int WizardScale(int nPixels) { return IsHighResolution() ? nPixels * 2 : nPixels; }

void DestroyWizardButtons() {
    Wizard& w = g_wizard;
    // Taken by reference so that the slot itself is cleared. A button may already have gone with
    // the window that held it, hence the IsWindow test.
    for (HWND& hwndButton : w.hwndButtons) {
        if (hwndButton != nullptr && IsWindow(hwndButton)) DestroyWindow(hwndButton);
        hwndButton = nullptr;
    }
    // The font goes after the buttons that were drawn with it.
    if (w.hfontButtons != nullptr) DeleteObject(w.hfontButtons);
    w.hfontButtons = nullptr;
}

void CreateWizardButtons(HWND hwndHolder, BOOL fBackEnabled, BOOL fFinish) {
    Wizard& w = g_wizard;
    DestroyWizardButtons();
    // Placed by the wizard's size: the screen's on small screens, the frame's on large ones.
    RECT rcWizard;
    GetWindowRect(w.hwnd, &rcWizard);
    int cx = rcWizard.right - rcWizard.left, cy = rcWizard.bottom - rcWizard.top;
    int y = cy - WizardScale(81), cyButton = WizardScale(24);
    // Decided by the wizard's own shape, before cx is narrowed to the holder's width below.
    BOOL fLandscape = cx > cy;
    // Across, by the part of the holder's client area on the screen: the
    // window's edges (and a page's, which reach past the screen) would put
    // Next past the right edge.
    RECT rcHolder;
    if (GetClientRect(hwndHolder, &rcHolder) && rcHolder.right > 0) {
        POINT origin = {0, 0};
        ClientToScreen(hwndHolder, &origin);
        // The smaller of the holder's width and what is left of the screen to the right of its
        // origin.
        cx = std::min<int>(rcHolder.right, GetSystemMetrics(SM_CXSCREEN) - origin.x);
    }
    int cxButton = WizardScale(fLandscape ? 80 : 78);
    // For a width of 240 at normal resolution the buttons start at 2, 82 and 160. At 78 wide, Next
    // ends at 238, inside the right edge.
    int x[3] = {WizardScale(2), cx - WizardScale(158), cx - WizardScale(80)};
    if (fLandscape) {
        // For a width of 320 the starts are 50, 135 and 215; at 80 wide, Next ends at 295.
        x[0] = cx - WizardScale(270);
        x[1] = cx - WizardScale(185);
        x[2] = cx - WizardScale(105);
    }
    WCHAR szBack[64], szNext[64];
    wsprintfW(szBack, TEXT("< &%s"), SetupStr(IDS_BACK));
    if (fFinish)
        wcscpy(szNext, SetupStr(IDS_FINISH));
    else
        wsprintfW(szNext, TEXT("&%s >"), SetupStr(IDS_NEXT));
    LPCWSTR pszTexts[3] = {SetupStr(IDS_CANCEL), szBack, szNext};
    const int ids[3] = {IDC_WIZARD_CANCEL, IDC_WIZARD_BACK, IDC_WIZARD_NEXT};
    w.hfontButtons = CreateTahoma(8, TRUE);
    for (int i = 0; i < 3; ++i) {
        w.hwndButtons[i] = CreateWindowExW(
            0, TEXT("BUTTON"), pszTexts[i], WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x[i], y, cxButton, cyButton,
            hwndHolder, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ids[i])), SetupInstance(), nullptr);
        SendMessageW(w.hwndButtons[i], WM_SETFONT, reinterpret_cast<WPARAM>(w.hfontButtons), FALSE);
    }
    EnableWindow(w.hwndButtons[1], fBackEnabled);
}

BOOL ConfirmCancel(HWND hwndOwner) {
    return MessageBoxW(hwndOwner, SetupStr(IDS_CANCEL_WIZARD), SetupStr(IDS_WIZARD_TITLE),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Blocks until the wizard is closed, with the caller's state changed in place. When the window
// cannot be created the state stays as the caller filled it.
void RunSetupWizard(SetupState* pState) {
    Wizard& w = g_wizard;
    w = Wizard{};
    w.pState = pState;
    ScreenShape shape = ShapeOfScreen();
    w.himlBackground = LoadBackground(shape);
    w.hwnd = CreateWizardWindow(pState->hwndParent, shape);
    if (w.hwnd != nullptr) {
        MSG msg;
        // WM_QUIT gives 0 and an error gives -1; both end the loop.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // The loop can end with the window still standing, after an error for instance.
        if (IsWindow(w.hwnd)) DestroyWindow(w.hwnd);
    }
    // Released after the window, because DrawScreen paints from this list.
    if (w.himlBackground != nullptr) ImageList_Destroy(w.himlBackground);
    w = Wizard{};
}
