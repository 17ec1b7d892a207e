// The shell's system image lists: real lists at the screen's icon sizes,
// icons drawn through their masks, the same lists from every thread, kept
// for the process.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <latch>
#include <set>
#include <thread>
#include <vector>

#include "host_testing/gdi.h"
#include "host_testing/screen_driver.h"

namespace {

constexpr int kIcons = 11;
constexpr COLORREF kBackground = RGB(10, 90, 30);

HIMAGELIST SystemList(bool small, const char16_t* path = u"\\x.txt") {
    SHFILEINFO info{};
    const UINT flags = SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | (small ? SHGFI_SMALLICON : 0);
    return reinterpret_cast<HIMAGELIST>(SHGetFileInfo(path, 0, &info, sizeof(info), flags));
}

// One image drawn transparently on a square of the background colour,
// read back pixel by pixel (0x00BBGGRR).
class Drawn {
public:
    Drawn(HIMAGELIST list, int index, UINT style = ILD_TRANSPARENT, COLORREF background = kBackground)
        : background_(background) {
        ImageList_GetIconSize(list, &size_, &size_);
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateBitmap(size_, size_, 1, 32, nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        HBRUSH brush = CreateSolidBrush(background);
        const RECT all{0, 0, size_, size_};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        drew_ = ImageList_Draw(list, index, dc, 0, 0, style) != FALSE;
        for (int y = 0; y < size_; ++y)
            for (int x = 0; x < size_; ++x) pixels_.push_back(GetPixel(dc, x, y));
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    bool drew() const { return drew_; }
    int size() const { return size_; }
    // At a point given in sixteenths of the icon's side.
    COLORREF At(int x16, int y16) const {
        return pixels_[static_cast<size_t>(y16 * size_ / 16 * size_ + x16 * size_ / 16)];
    }
    const std::vector<COLORREF>& pixels() const { return pixels_; }
    size_t Covered() const {
        size_t n = 0;
        for (COLORREF c : pixels_) n += c != background_;
        return n;
    }

private:
    COLORREF background_;
    int size_ = 0;
    bool drew_ = false;
    std::vector<COLORREF> pixels_;
};

// Every icon of both lists on white and on the test's background, written
// as the picture "system-icons" of the screen for people to look at.
void WriteSheet(const host_testing::ScreenProfile& screen) {
    const int large = GetSystemMetrics(SM_CXICON);
    const int cell = large + 4;
    host_testing::Picture sheet;
    sheet.width = kIcons * cell;
    sheet.height = 4 * cell;
    sheet.pixels.assign(static_cast<size_t>(sheet.width * sheet.height), 0xC0C0C0);
    int row = 0;
    for (bool small : {true, false}) {
        for (COLORREF background : {RGB(255, 255, 255), kBackground}) {
            for (int i = 0; i < kIcons; ++i) {
                const Drawn icon(SystemList(small), i, ILD_TRANSPARENT, background);
                for (int y = 0; y < icon.size(); ++y) {
                    for (int x = 0; x < icon.size(); ++x) {
                        const COLORREF c = icon.pixels()[static_cast<size_t>(y * icon.size() + x)];
                        sheet.pixels[static_cast<size_t>((row * cell + 2 + y) * sheet.width + i * cell + 2 + x)] =
                            (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
                    }
                }
            }
            ++row;
        }
    }
    EXPECT_TRUE(host_testing::WritePng(host_testing::PicturePath("host", "system-icons", screen), sheet));
}

bool Yellow(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) > 150 && GetBValue(c) < 120; }
bool White(COLORREF c) { return c == RGB(255, 255, 255); }

TEST(HostShellUiSystemImages, RealListsAtTheScreensIconSizes) {
    struct Case {
        int dpi, small, large;
    };
    for (const Case& c : {Case{96, 16, 32}, Case{192, 32, 64}}) {
        SCOPED_TRACE(c.dpi);
        host_testing::ScopedScreen screen(240 * c.dpi / 96, 320 * c.dpi / 96, c.dpi);
        ASSERT_EQ(GetSystemMetrics(SM_CXSMICON), c.small);
        for (const auto& [small, side] : {std::pair{true, c.small}, std::pair{false, c.large}}) {
            HIMAGELIST list = SystemList(small);
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(ImageList_GetImageCount(list), kIcons);
            int cx = 0, cy = 0;
            ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
            EXPECT_EQ(cx, side);
            EXPECT_EQ(cy, side);
            EXPECT_EQ(SystemList(small, u"\\My Documents"), list) << "one list for every file";
        }
        EXPECT_NE(SystemList(true), SystemList(false));
    }
}

// The folder's yellow and the page's white inside, the background untouched
// around them; every kind of file looks different from the others.
TEST(HostShellUiSystemImages, IconsDrawThroughTheirMasks) {
    for (const host_testing::ScreenProfile& p : {host_testing::ScreenProfile{240, 320, 96}, {480, 640, 192}}) {
        const int dpi = p.dpi;
        host_testing::ScopedScreen screen(p.width, p.height, p.dpi);
        for (bool small : {true, false}) {
            HIMAGELIST list = SystemList(small);
            SCOPED_TRACE(testing::Message() << dpi << (small ? " small" : " large"));
            const Drawn folder(list, 0);
            ASSERT_TRUE(folder.drew());
            EXPECT_TRUE(Yellow(folder.At(8, 9))) << std::hex << folder.At(8, 9);
            EXPECT_EQ(folder.At(0, 0), kBackground);
            EXPECT_EQ(folder.At(12, 0), kBackground) << "beside the tab";
            EXPECT_TRUE(Yellow(Drawn(list, 1).At(8, 11))) << "the open folder's flap";
            const Drawn page(list, 2);
            EXPECT_TRUE(White(page.At(6, 8)));
            EXPECT_EQ(page.At(0, 8), kBackground) << "left of the page";
            EXPECT_EQ(page.At(12, 1), kBackground) << "beyond the folded corner";
            const Drawn opaque(list, 2, ILD_NORMAL);
            EXPECT_EQ(opaque.At(0, 8), kBackground) << "no background colour set: drawn through the mask";

            std::set<std::vector<COLORREF>> looks;
            for (int i = 0; i < kIcons; ++i) {
                const Drawn icon(list, i);
                EXPECT_GT(icon.Covered(), icon.pixels().size() / 3) << "icon " << i;
                EXPECT_LT(icon.Covered(), icon.pixels().size()) << "icon " << i << " leaves its edges clear";
                looks.insert(icon.pixels());
            }
            EXPECT_EQ(looks.size(), static_cast<size_t>(kIcons)) << "each icon its own picture";
        }
        WriteSheet(p);
    }
}

// Threads asking at once, at an icon size no list has yet, all get the same
// two lists.
TEST(HostShellUiSystemImages, EveryThreadGetsTheSameLists) {
    host_testing::ScopedScreen screen(300, 400, 120);
    constexpr int kThreads = 8;
    std::vector<std::pair<HIMAGELIST, HIMAGELIST>> got(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            got[static_cast<size_t>(i)] = {SystemList(true), SystemList(false)};
        });
    }
    for (std::thread& t : threads) t.join();
    for (const auto& lists : got) {
        EXPECT_EQ(lists, got[0]);
    }
    ASSERT_NE(got[0].first, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(got[0].first), kIcons);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(got[0].first, &cx, &cy);
    EXPECT_EQ(cx, GetSystemMetrics(SM_CXSMICON));
}

// Made on first use without leaving drawing objects behind, never destroyed:
// not by a program, not by a list view sharing them.
TEST(HostShellUiSystemImages, TheListsLiveForTheProcess) {
    host_testing::ScopedScreen screen(336, 448, 168);
    const host_testing::GdiCounts before = host_testing::CountGdiObjects();
    HIMAGELIST small = SystemList(true);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(host_testing::DescribeGdiChange(before, host_testing::CountGdiObjects()), "no change");

    EXPECT_TRUE(ImageList_Destroy(small));
    EXPECT_EQ(ImageList_GetImageCount(small), kIcons);
    HWND view = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_POPUP | LVS_REPORT | LVS_SHAREIMAGELISTS, 0, 0, 100, 100,
                                nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(view, nullptr);
    ListView_SetImageList(view, small, LVSIL_SMALL);
    DestroyWindow(view);
    EXPECT_EQ(ImageList_GetImageCount(small), kIcons);
    EXPECT_EQ(SystemList(true), small);

    SHFILEINFO info{};
    ASSERT_NE(SHGetFileInfo(u"\\a.wav", 0, &info, sizeof(info), SHGFI_USEFILEATTRIBUTES | SHGFI_ICON | SHGFI_SMALLICON),
              0u);
    ASSERT_NE(info.hIcon, nullptr) << "an icon of the caller's own";
    EXPECT_EQ(info.iIcon, 7);
    ICONINFO parts{};
    ASSERT_TRUE(GetIconInfo(info.hIcon, &parts));
    BITMAP bm{};
    GetObjectW(parts.hbmColor, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, GetSystemMetrics(SM_CXSMICON));
    DeleteObject(parts.hbmColor);
    DeleteObject(parts.hbmMask);
    EXPECT_TRUE(DestroyIcon(info.hIcon));
    EXPECT_EQ(host_testing::DescribeGdiChange(before, host_testing::CountGdiObjects()), "no change");
}

}  // namespace
