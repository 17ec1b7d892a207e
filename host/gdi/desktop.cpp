// The desktop: what no top-level window covers. It is painted in full when
// the screen is drawn afresh, and where a window uncovers it.
#include "gdi/desktop.h"

#include <string>

#include "gdi/gdi_services.h"
#include "gdi/objects.h"
#include "gdi/window_dc.h"
#include "window/caption_buttons.h"
#include "window/window_hooks.h"

namespace host::gdi {
namespace {

// The Pocket PC's bar above the work area: the title of the window in front
// (a full-screen dialog's title shows here).
void PaintTopBar(HDC dc) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    if (work.top <= 0) return;
    RECT bar{0, 0, GetSystemMetrics(SM_CXSCREEN), work.top};
    FillRect(dc, &bar, GetSysColorBrush(COLOR_ACTIVECAPTION));
    // A window without a title (a menu bar) shows its owner's. The titles
    // are read without messages: whichever thread uncovered the bar paints
    // it, and another window's thread may be waiting for that one.
    std::u16string title;
    WindowSnapshot snapshot;
    HWND w = GetForegroundWindow();
    for (int depth = 0; w != nullptr && title.empty() && depth < 64 && SnapshotWindow(w, &snapshot); ++depth) {
        title = snapshot.text;
        w = snapshot.owner;
    }
    LOGFONTW lf = DefaultFontLog();
    lf.lfWeight = FW_BOLD;
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    if (HWND owner = TopBarWindow()) {
        // A full-screen dialog's ok shows here; the close button does not.
        const DWORD style = static_cast<DWORD>(GetWindowLongW(owner, GWL_STYLE)) & ~WS_SYSMENU;
        bar.right = PaintCaptionButtons(dc, bar, style, static_cast<DWORD>(GetWindowLongW(owner, GWL_EXSTYLE)),
                                        GetSysColor(COLOR_CAPTIONTEXT));
    }
    bar.left += (4 * GetDeviceCaps(dc, LOGPIXELSX) + 48) / 96;
    DrawTextW(dc, title.c_str(), -1, &bar, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
    DeleteObject(font);
}

// What a top-level window uncovered, without the visible windows that
// still lie there (they repaint their own parts).
void PaintUncovered(const RECT& uncovered) {
    RectSet area = RectSet::Of(uncovered);
    for (HWND top : TopLevelWindowsFrontToBack()) {
        RECT r{};
        GetWindowRect(top, &r);
        area.Subtract(r);
    }
    if (!area.Empty()) PaintDesktop(area);
}

struct Installer {
    Installer() { SetDesktopPainter(PaintUncovered); }
};
const Installer g_installer;

}  // namespace

void PaintDesktop(const RectSet& area) {
    HDC hdc = GetDC(nullptr);
    std::shared_ptr<Dc> dc = FindDc(hdc);
    if (dc == nullptr) return;
    dc->visible.Intersect(area);
    RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    FillRect(hdc, &screen, GetSysColorBrush(COLOR_BACKGROUND));
    PaintTopBar(hdc);
    ReleaseDC(nullptr, hdc);
}

}  // namespace host::gdi
