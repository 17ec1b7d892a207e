/*
 * Draws a dialog's title bar at one of two fixed scales, chosen by whether the screen exceeds 96
 * dots per inch. DrawTitleBar loads the icons afresh at each call and DrawIcon destroys them after
 * drawing, so no image list outlives a paint. It also records in the shared state where the help
 * icon lies.
 */
#include "pocketpc_title_bar.h"

#include "app_state.h"

namespace nrvn {
namespace {

constexpr COLORREF kTitleColour = 0x9C0000;

bool HighResolution() { return GetLogPixelsX() > 96; }

// Takes ownership of the list: the caller must not use it afterwards. A null list, as from a
// failed load, draws nothing.
void DrawIcon(HDC dc, HIMAGELIST icon, int x, int y) {
    if (icon == nullptr) return;
    ImageList_Draw(icon, 0, dc, x, y, ILD_TRANSPARENT);
    ImageList_Destroy(icon);
}

HIMAGELIST LoadTitleIcon(DWORD icon_id, int size) {
    HINSTANCE resources = ResourceInstance();
    if (icon_id == 0) {
        LPCWSTR name = HighResolution() ? u"IDB_BRHEADER_HI" : u"IDB_BRHEADER";
        return ImageList_LoadImage(resources, name, size, 0, CLR_DEFAULT, IMAGE_BITMAP, 0);
    }
    return Nrvn_LoadImageList(resources, MAKEINTRESOURCEW(icon_id), size, 0, CLR_DEFAULT, IMAGE_BITMAP, 0);
}

RECT HelpIconRect(int screen_width) {
    if (HighResolution()) return RECT{screen_width - 38, 10, screen_width - 12, 42};
    return RECT{screen_width - 22, 5, screen_width - 6, 21};
}

void DrawTitle(HDC dc, LPCWSTR title, int scale, int screen_width) {
    LOGFONTW font{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(font), &font);
    // Eight points as a character height, hence negative: 96 dots per inch gives 10.67 + 0.5, cut
    // to 11, so -11.
    font.lfHeight = -static_cast<LONG>(GetLogPixelsY() * 8 / 72.0 + 0.5);
    font.lfWeight = FW_BOLD;
    wcsncpy_s(font.lfFaceName, LF_FACESIZE, u"Tahoma", _TRUNCATE);
    HFONT bold = CreateFontIndirectW(&font);
    int saved = SaveDC(dc);
    if (bold != nullptr) SelectObject(dc, bold);
    SetTextColor(dc, kTitleColour);
    SetBkMode(dc, TRANSPARENT);
    RECT place{23 * scale, 5 * scale, screen_width, 21 * scale};
    DrawTextW(dc, title, -1, &place, DT_SINGLELINE);
    // Restoring the context deselects the font, which has to happen before the font is deleted.
    RestoreDC(dc, saved);
    if (bold != nullptr) DeleteObject(bold);
}

}  // namespace

int TitleBandHeight() { return HighResolution() ? 52 : 26; }

void DrawTitleBar(HDC dc, DWORD icon_id, LPCWSTR title) {
    const int scale = HighResolution() ? 2 : 1;
    const int icon_size = 16 * scale;
    const int screen_width = GetSystemMetrics(SM_CXSCREEN);
    DrawIcon(dc, LoadTitleIcon(icon_id, icon_size), 5 * scale, 5 * scale);
    RECT& help = State().help_icon;
    // Cleared first, so that without a help file no earlier rectangle remains.
    help = RECT{};
    if (State().help_file[0] != 0) {
        help = HelpIconRect(screen_width);
        LPCWSTR name = HighResolution() ? u"IDB_HELP_HI" : u"IDB_HELP";
        DrawIcon(dc, ImageList_LoadImage(ResourceInstance(), name, icon_size, 0, CLR_DEFAULT, IMAGE_BITMAP, 0),
                 help.left, help.top);
    }
    DrawDpiLine(dc, 0, 26, screen_width, 26);
    DrawTitle(dc, title, scale, screen_width);
}

}  // namespace nrvn
