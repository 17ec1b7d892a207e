/*
 * Paints one wizard page into the wizard's memory bitmap, from which the window is later
 * refreshed. Draw clears the bitmap, lays the header band on portrait screens and chooses a layout
 * by the current page name. Built-in pages work out their own text positions here, while the
 * failure page and the configured pages show the renderer's text in the body area and at the
 * scroll position that the wizard must have set beforehand. Drawing the device choice also creates
 * and places a real combo box, whose handle belongs to the wizard.
 */
#include "page_painter.h"

#include <commctrl.h>

#include "pairguide_ids.h"
#include "wizard.h"

namespace pairguide {
namespace {

constexpr COLORREF kTitleColour = 0x9C0000;  // dark blue
constexpr COLORREF kBodyColour = RGB(0, 0, 0);
constexpr COLORREF kRuleColour = RGB(0x80, 0x80, 0x80);
// At 96 dots per inch, `s_` times as far above.
constexpr LONG kSideColumnLeft = 227;     // wide screens: text beside the heading image
constexpr LONG kSideColumnMinimum = 160;  // narrower than this, the text goes under the header

// Typed indexes these tables with the command line's device type, so they must keep one common
// order: phone, headset, printer, serial.
const UINT kWelcomeTitles[4] = {IDS_WELCOME_PHONE, IDS_WELCOME_HEADSET, IDS_WELCOME_PRINTER, IDS_WELCOME_SERIAL};
const UINT kWelcomeBodies[4] = {IDS_INTRO_PHONE, IDS_INTRO_HEADSET, IDS_INTRO_PRINTER, IDS_INTRO_SERIAL};
const UINT kChoiceTitles[4] = {IDS_SELECT_PHONE, IDS_SELECT_HEADSET, IDS_SELECT_PRINTER, IDS_SELECT_SERIAL};
const UINT kChoiceLabels[4] = {IDS_LABEL_PHONE, IDS_LABEL_HEADSET, IDS_LABEL_PRINTER, IDS_LABEL_SERIAL};
const UINT kKindWords[4] = {IDS_KIND_PHONE, IDS_KIND_HEADSET, IDS_KIND_PRINTER, IDS_KIND_SERIAL};

std::u16string Format(const std::u16string& format, const std::u16string& first, const std::u16string& second = {}) {
    WCHAR text[1024];
    swprintf(text, 1024, format.c_str(), first.c_str(), second.c_str());
    return text;
}

}  // namespace

// The client size is read once, which is enough because Wizard::DrawPage builds a new painter for
// each drawing.
PagePainter::PagePainter(Wizard& wizard) : wizard_(wizard), dc_(wizard.look_.memory), s_(wizard.look_.scale) {
    GetClientRect(wizard.hwnd_, &client_);
}

std::u16string PagePainter::Typed(const UINT (&ids)[4]) const {
    return wizard_.String(ids[wizard_.commandLine_.deviceType]);
}

// A format of zero stands for wrapped text. DT_NOPREFIX keeps an ampersand in the text from
// turning into an underline.
void PagePainter::Text(const std::u16string& text, RECT area, HFONT font, COLORREF colour, UINT format) {
    HGDIOBJ old = SelectObject(dc_, font);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, colour);
    DrawTextW(dc_, text.c_str(), -1, &area, format == 0 ? DT_WORDBREAK | DT_NOPREFIX : format);
    SelectObject(dc_, old);
}

// Repeats the band at 100-pixel steps, scaled, then sets one copy flush with the right edge so
// that the band ends there at whatever width. Callers pass false where Draw may already have
// placed the copy at zero or where the title takes that corner.
void PagePainter::TileHeader(bool fromZero) {
    HIMAGELIST header = wizard_.look_.header;
    if (header == nullptr) return;
    if (fromZero) ImageList_Draw(header, 0, dc_, 0, 0, ILD_NORMAL);
    for (int x = 100; x <= 500; x += 100) ImageList_Draw(header, 0, dc_, x * s_, 0, ILD_NORMAL);
    ImageList_Draw(header, 0, dc_, client_.right - kBandWidth * s_, 0, ILD_NORMAL);
}

void PagePainter::Interior(const std::u16string& title, HICON icon) {
    if (icon != nullptr) DrawIconEx(dc_, 5 * s_, 5 * s_, icon, 16 * s_, 16 * s_, 0, nullptr, DI_NORMAL);
    Text(title, {23 * s_, 4 * s_, client_.right - 5 * s_, 20 * s_}, wizard_.look_.titleFont, kTitleColour,
         DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    HPEN pen = CreatePen(PS_SOLID, s_ == 2 ? 2 : 1, kRuleColour);
    HGDIOBJ old = SelectObject(dc_, pen);
    // One rule lies under the title and one above the button row. LineTo leaves out its end point,
    // so passing client_.right still paints the last column.
    for (int y : {27 * s_, static_cast<int>(client_.bottom) - 34 * s_}) {
        MoveToEx(dc_, 0, y, nullptr);
        LineTo(dc_, client_.right, y);
    }
    // The pen has to leave the context before it is deleted.
    SelectObject(dc_, old);
    DeleteObject(pen);
}

void PagePainter::Draw() {
    // The bitmap still holds the page drawn last, so it is wiped before anything else.
    FillRect(dc_, &client_, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    const Orientation orientation = wizard_.look_.orientation;
    if (orientation == Orientation::kPortrait && wizard_.look_.header != nullptr) {
        ImageList_Draw(wizard_.look_.header, 0, dc_, 0, 0, ILD_NORMAL);
        if (client_.right > 240) TileHeader(false);  // the band spans a wider screen
    }
    const std::u16string& page = wizard_.current_;
    if (page == kPageIntro) {
        Welcome();
    } else if (page == kPagePick) {
        DeviceChoice();
    } else if (page == kPageFinish) {
        Success();
    } else if (page == kPageFailure) {
        Interior(wizard_.String(wizard_.search_.picked() ? IDS_PARTIAL_SUCCESS : IDS_UNSUCCESSFUL),
                 wizard_.look_.failureIcon);
        Body(wizard_.renderer_.PageText());
    } else {
        Interior(wizard_.title_, wizard_.look_.typeIcon);
        Body(wizard_.renderer_.PageText());
    }
}

// At scale 1 the client must be at least 227 + 160 = 387 pixels wide: 640 leaves 413 for the text
// and passes, 320 leaves 93 and does not.
bool PagePainter::HasSideColumn() const { return client_.right - kSideColumnLeft * s_ >= kSideColumnMinimum * s_; }

// Works in two passes, because the shift depends on where the last piece ends. The first pass
// measures the pieces and pushes down those that would overlap the one before; the second draws
// them with the common shift. Pieces must come in top-to-bottom order.
void PagePainter::Flow(std::vector<Piece> pieces, int x) {
    const LONG right = client_.right - 5 * s_;
    int bottom = 0;
    for (Piece& piece : pieces) {
        piece.y = piece.y > bottom ? piece.y : bottom;
        RECT measure = {x, piece.y, right, piece.y};
        HGDIOBJ old = SelectObject(dc_, piece.font);
        DrawTextW(dc_, piece.text.c_str(), -1, &measure, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        SelectObject(dc_, old);
        bottom = measure.bottom;
    }
    // A short screen moves the block up, never above the header band.
    const int limit = client_.bottom - 36 * s_, highest = 27 * s_ + 5 * s_;
    // With a client height of 188 at scale 1, limit is 152 and highest 32. A title at 80 and a
    // body ending at 188 give a shift of 36, so the title lands at 44. A body ending at 228 asks
    // for 76, which would put the title at 4, so the shift is held to 48 and the text is clipped
    // at the bottom.
    int shift = bottom > limit ? bottom - limit : 0;
    if (!pieces.empty() && pieces.front().y - shift < highest) shift = pieces.front().y - highest;
    // A first piece that starts above the limit for the header, such as y = 5 in the side column,
    // makes the shift negative; it then stays where it is instead of moving down.
    if (shift < 0) shift = 0;
    for (const Piece& piece : pieces)
        Text(piece.text, {x, piece.y - shift, right, client_.bottom - 35 * s_}, piece.font, piece.colour);
}

void PagePainter::Welcome() {
    const bool square = wizard_.look_.orientation == Orientation::kSquare;
    const std::u16string body = Typed(kWelcomeBodies) + (square ? u"\n" : u"\n\n") + wizard_.String(IDS_INTRO_CONTINUE);
    const std::u16string title = Typed(kWelcomeTitles);
    // Wider than 240 pixels at the screen's scale: a high-resolution
    // portrait screen keeps the portrait layout, doubled.
    if (client_.right > 240 * s_) {
        TileHeader(true);
        if (HasSideColumn()) {
            if (wizard_.look_.heading != nullptr)
                ImageList_Draw(wizard_.look_.heading, 0, dc_, 5 * s_, 5 * s_, ILD_NORMAL);
            const LONG left = kSideColumnLeft * s_, right = client_.right - 5 * s_;
            Text(title, {left, 5 * s_, right, 37 * s_}, wizard_.look_.titleFont, kTitleColour);
            Text(body, {left, 40 * s_, right, client_.bottom - 5 * s_}, wizard_.look_.bodyFont, kBodyColour);
            return;
        }
        // A small landscape screen has no room for the text beside the
        // heading image: the text runs under the header band instead.
        Flow({{title, 32 * s_, wizard_.look_.titleFont, kTitleColour},
              {body, 64 * s_, wizard_.look_.bodyFont, kBodyColour}},
             5 * s_);
        return;
    }
    Flow({{title, 80 * s_, wizard_.look_.titleFont, kTitleColour},
          {body, (square ? 116 : 128) * s_, wizard_.look_.bodyFont, kBodyColour}},
         5 * s_);
}

void PagePainter::DeviceChoice() {
    TileHeader(false);
    Interior(Typed(kChoiceTitles), wizard_.look_.typeIcon);
    const std::u16string kind = Typed(kKindWords);
    RECT text = {5 * s_, 28 * s_, client_.right - 5 * s_, client_.bottom - 35 * s_};
    const std::u16string intro = Format(wizard_.String(IDS_SELECT_TEXT), kind, kind);
    // The intro's wrapped height depends on language and width, so the label and the combo box are
    // placed from the measured value rather than at fixed positions.
    BodyMeasure measure = MeasureBody(dc_, wizard_.look_.bodyFont, intro.c_str(), text);
    Text(intro, text, wizard_.look_.bodyFont, kBodyColour);
    const int labelTop = text.top + measure.height + 10 * s_;
    RECT label = {5 * s_, labelTop, client_.right - 5 * s_, labelTop + measure.lineHeight};
    Text(Typed(kChoiceLabels), label, wizard_.look_.bodyFont, kBodyColour, DT_SINGLELINE | DT_NOPREFIX);
    const int comboTop = label.bottom + 4 * s_;
    const int comboLeft = client_.right / 2 - 95 * s_;
    // A reference to the wizard's own handle: the box is created on the first visit and kept, so a
    // later visit finds the earlier selection. If creation fails the handle stays null and the
    // next drawing tries again.
    HWND& combo = wizard_.devices_;
    if (combo == nullptr) {
        combo = CreateWindowW(u"COMBOBOX", u"", WS_CHILD | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, comboLeft,
                              comboTop, 190 * s_, 128 * s_, wizard_.hwnd_, reinterpret_cast<HMENU>(IDC_DEVICE_LIST),
                              wizard_.instance_, nullptr);
        if (combo == nullptr) return;
        SendMessageW(combo, WM_SETFONT, reinterpret_cast<WPARAM>(wizard_.look_.bodyFont), FALSE);
        for (const std::u16string& name : DeviceNames(wizard_.ConfigLines()))
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // CBS_SORT orders the names, so index 0 is the first in sorted order, not the first in the
        // configuration. Wizard::Next therefore reads the selected text and not its index.
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
    } else {
        MoveWindow(combo, comboLeft, comboTop, 190 * s_, 128 * s_, FALSE);
    }
    ShowWindow(combo, SW_SHOW);
}

void PagePainter::Success() {
    const QrDeviceInfo& device = wizard_.search_.device();
    // The length is capped at 517 characters, so the read stops there even if no terminator is
    // found.
    const std::u16string name(device.szName, wcsnlen(device.szName, 517));
    const bool square = wizard_.look_.orientation == Orientation::kSquare;
    const std::u16string done = Format(wizard_.String(square ? IDS_CONFIGURED_SQUARE : IDS_CONFIGURED), name);
    // These are the starting heights of the heading, the completion line and the device line. Flow
    // moves a piece further down when the one before it wraps past its start.
    int x = 5 * s_, y[3] = {80 * s_, (square ? 100 : 112) * s_, (square ? 118 : 128) * s_};
    if (wizard_.look_.orientation == Orientation::kLandscape) {
        TileHeader(true);
        x = kSideColumnLeft * s_, y[0] = 5 * s_, y[1] = 32 * s_, y[2] = 64 * s_;
        if (!HasSideColumn())  // under the band, as on the welcome page
            x = 5 * s_, y[0] = 32 * s_, y[1] = 56 * s_, y[2] = 80 * s_;
    }
    Flow({{wizard_.String(IDS_CONGRATULATIONS), y[0], wizard_.look_.titleFont, kTitleColour},
          {wizard_.String(IDS_COMPLETED), y[1], wizard_.look_.bodyFont, kBodyColour},
          {done, y[2], wizard_.look_.bodyFont, kBodyColour}},
         x);
}

// Uses the area, scroll position and line height stored by Wizard::LayoutBody, so that must run
// for the new text before the page is drawn.
void PagePainter::Body(LPCWSTR text) {
    BodyDrawResult result = DrawBody(dc_, wizard_.look_.bodyFont, kBodyColour, text, wizard_.bodyArea_,
                                     wizard_.scrollPosition_, wizard_.lineHeight_);
    if (result == BodyDrawResult::kDrawn) return;
    MessageBoxW(wizard_.hwnd_,
                result == BodyDrawResult::kNoContext ? u"CreateCompatibleDC failed in CreateTextDC."
                                                     : u"CreateCompatibleBitmap failed in CreateTextDC.",
                wizard_.String(IDS_CAPTION).c_str(), MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
}

}  // namespace pairguide
