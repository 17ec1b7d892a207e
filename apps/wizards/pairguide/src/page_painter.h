// Draws the wizard's current page into its off-screen bitmap: the header,
// the interior pages' icon, title and separators, and each page's content.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "body_text.h"

namespace pairguide {

class Wizard;

class PagePainter {
public:
    explicit PagePainter(Wizard& wizard);
    void Draw();

private:
    std::u16string Typed(const UINT (&ids)[4]) const;
    void Text(const std::u16string& text, RECT area, HFONT font, COLORREF colour, UINT format = 0);
    void TileHeader(bool fromZero);
    bool HasSideColumn() const;
    void Interior(const std::u16string& title, HICON icon);
    // Texts top to bottom, each from its own y or below the one before.
    struct Piece {
        std::u16string text;
        int y;
        HFONT font;
        COLORREF colour;
    };
    void Flow(std::vector<Piece> pieces, int x);
    void Welcome();
    void DeviceChoice();
    void Success();
    void Body(LPCWSTR text);

    Wizard& wizard_;
    HDC dc_;
    RECT client_;
    int s_;
};

}  // namespace pairguide
