// The watch for texts drawn over a picture's lines: what counts as a line
// under a text's strokes, and what does not.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host_testing/gdi.h"

namespace {

struct Ground {
    const char* name;
    COLORREF line;  // a line across the text's middle, or the ground's colour for none
    int mode;       // the text's background mode
    size_t noted;
};

TEST(HostTestingPictures, ATextOverAPicturesLinesIsNoted) {
    const Ground cases[] = {
        {"a dark line under the strokes", RGB(30, 90, 200), TRANSPARENT, 1},
        {"plain ground", RGB(255, 255, 255), TRANSPARENT, 0},
        {"a faint line, as a gradient has", RGB(235, 240, 250), TRANSPARENT, 0},
        {"an opaque text covers what lies under it", RGB(30, 90, 200), OPAQUE, 0},
    };
    for (const Ground& c : cases) {
        SCOPED_TRACE(c.name);
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 40);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all{0, 0, 120, 40};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        HBRUSH line = CreateSolidBrush(c.line);
        RECT across{0, 18, 120, 20};
        FillRect(dc, &across, line);
        DeleteObject(line);
        host_testing::TextOverPictureWatch watch;
        SetBkMode(dc, c.mode);
        TextOutW(dc, 4, 8, u"Wave", 4);
        const std::vector<std::string> noted = watch.Noted();
        EXPECT_EQ(noted.size(), c.noted);
        if (!noted.empty()) {
            EXPECT_NE(noted[0].find("\"Wave\""), std::string::npos) << noted[0];
        }
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
}

}  // namespace
