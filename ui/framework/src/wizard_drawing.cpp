/*
 * Draws the engine's intro and finish pages into a memory bitmap and copies from it when the page
 * paints. The header pictures are loaded once as the wizard starts, while RenderEnginePage builds
 * a new bitmap each time a page opens or changes size. The bitmap, its device context, the
 * pictures and the link's rectangle live in the shared WizardState, so they outlast a single call.
 * ReleaseHeaderPictures and ReleaseOffscreen give them back at the wizard's end.
 */
#include "wizard_drawing.h"

#include "app_state.h"
#include "wizard_state.h"

namespace nrvn {
namespace {

// A COLORREF holds blue in its high byte, so this is a dark blue, not a red.
constexpr COLORREF kTitleColour = 0x9C0000;

// The layout grows in whole steps: 120 dots per inch already doubles it, just as 192 does.
int Scale() { return GetLogPixelsX() > 96 ? 2 : 1; }

WizardShape ScreenShape() {
    switch (GetScreenOrientation()) {
        case 1:
            return kShapePortrait;
        case -1:
            return kShapeLandscape;
        default:
            return kShapeSquare;
    }
}

HIMAGELIST LoadHeader(DWORD id, int width) {
    if (id == 0) return nullptr;
    return Nrvn_LoadImageList(ResourceInstance(), MAKEINTRESOURCEW(id), width, 0, CLR_NONE, IMAGE_BITMAP, 0);
}

// A Tahoma font of `points` built on the stock system font's description.
HFONT TextFont(int points, LONG weight, bool underline) {
    LOGFONTW font{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(font), &font);
    // A negative height asks for the character height without internal leading. 10 points at 96
    // dots per inch give 13.33 + 0.5, cut to 13; at 192 they give 27.
    font.lfHeight = -static_cast<LONG>(GetLogPixelsY() * points / 72.0 + 0.5);
    font.lfWeight = weight;
    font.lfUnderline = underline ? TRUE : FALSE;
    wcsncpy_s(font.lfFaceName, LF_FACESIZE, u"Tahoma", _TRUNCATE);
    return CreateFontIndirectW(&font);
}

// Draws `text` word-broken in `rect` with `font`; with `measure` the
// rectangle is first fitted to the text. Returns the font's internal leading.
int DrawWords(HDC dc, LPCWSTR text, RECT* rect, HFONT font, COLORREF colour, bool measure) {
    HGDIOBJ previous = SelectObject(dc, font);
    SetTextColor(dc, colour);
    if (measure) DrawTextW(dc, text, -1, rect, DT_WORDBREAK | DT_CALCRECT);
    DrawTextW(dc, text, -1, rect, DT_WORDBREAK);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The font has to leave the device context before the caller deletes it.
    SelectObject(dc, previous);
    return metrics.tmInternalLeading;
}

void DrawPageTexts(HDC dc, const RECT& client, LPCWSTR title, LPCWSTR body, LPCWSTR link) {
    const int s = Scale();
    SetBkMode(dc, TRANSPARENT);
    HFONT title_font = TextFont(10, FW_BOLD, false);
    HFONT body_font = TextFont(8, FW_NORMAL, false);
    // Where the body starts when there is no title. A title moves this to just below its own
    // measured height, so a short title pulls the body up and a long one pushes it down.
    int body_top = 134 * s;
    if (title != nullptr) {
        RECT rect{client.left + 5 * s, 70 * s, client.right - 5 * s, 134 * s};
        int leading = DrawWords(dc, title, &rect, title_font, kTitleColour, true);
        body_top = rect.bottom + leading;
    }
    RECT body_rect{client.left + 5 * s, body_top, client.right - 5 * s, client.bottom - 5 * s};
    // Keeps a strip for the link at the bottom. In a client area 268 high at scale 1, the body
    // ends at 223 and the link takes 223 to 263.
    if (link != nullptr) body_rect.bottom -= 40 * s;
    if (body != nullptr) DrawWords(dc, body, &body_rect, body_font, RGB(0, 0, 0), false);
    RECT& link_rect = Wizard().link_rect;
    // Emptied first, so a page without a link leaves no old rectangle behind for the tap test.
    link_rect = RECT{};
    if (link != nullptr) {
        HFONT link_font = TextFont(8, FW_NORMAL, true);
        link_rect = RECT{body_rect.left, body_rect.bottom, body_rect.right, body_rect.bottom + 40 * s};
        RECT drawn = link_rect;
        DrawWords(dc, link, &drawn, link_font, kTitleColour, false);
        DeleteObject(link_font);
    }
    DeleteObject(title_font);
    DeleteObject(body_font);
}

bool MakeOffscreen(int width, int height) {
    WizardState& state = Wizard();
    ReleaseOffscreen();
    HDC screen = GetDC(nullptr);
    state.offscreen_dc = CreateCompatibleDC(screen);
    // Made from the screen's context, because a new memory context holds a one-bit bitmap and
    // would yield a monochrome one.
    state.offscreen_bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    if (state.offscreen_dc == nullptr || state.offscreen_bitmap == nullptr) {
        ReleaseOffscreen();
        return false;
    }
    // The context's first bitmap is remembered so that ReleaseOffscreen can select it back.
    state.replaced_bitmap = SelectObject(state.offscreen_dc, state.offscreen_bitmap);
    return true;
}

}  // namespace

void LoadHeaderPictures(DWORD portrait_id, DWORD landscape_id, DWORD square_id) {
    WizardState& state = Wizard();
    const int s = Scale();
    // Both shapes are loaded, so that after a turn the page can be rendered with the other picture
    // without loading again.
    if (GetScreenOrientation() != 0) {
        state.headers[kShapePortrait] = LoadHeader(portrait_id, 240 * s);
        state.headers[kShapeLandscape] = LoadHeader(landscape_id, 320 * s);
    } else {
        state.headers[kShapeSquare] = LoadHeader(square_id, 240 * s);
    }
}

void ReleaseHeaderPictures() {
    for (HIMAGELIST& list : Wizard().headers) {
        if (list != nullptr) ImageList_Destroy(list);
        // Cleared so that a repeated release does nothing.
        list = nullptr;
    }
}

void ReleaseOffscreen() {
    WizardState& state = Wizard();
    if (state.offscreen_dc != nullptr && state.replaced_bitmap != nullptr) {
        // A bitmap cannot be deleted while it is selected into a device context, so the first one
        // goes back in before the deletions.
        SelectObject(state.offscreen_dc, state.replaced_bitmap);
    }
    if (state.offscreen_bitmap != nullptr) DeleteObject(state.offscreen_bitmap);
    if (state.offscreen_dc != nullptr) DeleteDC(state.offscreen_dc);
    state.offscreen_dc = nullptr;
    state.offscreen_bitmap = nullptr;
    state.replaced_bitmap = nullptr;
}

void RenderEnginePage(HWND page, bool finish) {
    WizardState& state = Wizard();
    // Sized to the screen and not to the page. On failure the old bitmap is already gone, and
    // PaintFromOffscreen then copies nothing.
    if (!MakeOffscreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN))) return;
    RECT client{};
    GetClientRect(page, &client);
    FillRect(state.offscreen_dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Without a picture for this shape the area stays white and the texts keep their places.
    if (HIMAGELIST header = state.headers[ScreenShape()])
        ImageList_Draw(header, 0, state.offscreen_dc, 0, 0, ILD_NORMAL);
    if (finish) {
        DrawPageTexts(state.offscreen_dc, client, state.texts[kFinishTitle], state.texts[kFinishText],
                      state.texts[kFinishLink]);
    } else {
        DrawPageTexts(state.offscreen_dc, client, state.texts[kIntroTitle], state.texts[kIntroText], nullptr);
    }
    InvalidateRect(page, nullptr, TRUE);
}

void PaintFromOffscreen(HDC dc, const PAINTSTRUCT* paint) {
    const WizardState& state = Wizard();
    if (state.offscreen_dc == nullptr || paint == nullptr) return;
    const RECT& area = paint->rcPaint;
    // Source and target use the same coordinates, because the bitmap's origin stands for the
    // page's client origin.
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, state.offscreen_dc, area.left,
           area.top, SRCCOPY);
}

}  // namespace nrvn
