// The layout checks on lists and full-screen windows: what each reports of
// a window made to show the fault, and that a window without it passes.
#include <gtest/gtest.h>
#include <windows.h>
#include <aygshell.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "host_testing/dialog_layout.h"
#include "host_testing/screen_driver.h"

namespace {

constexpr WCHAR kClass[] = u"ListLayoutTestWindow";

// A top-level window whose children are the lists under check; destroyed
// with the scope.
class Frame {
public:
    Frame(int x, int y, int width, int height) {
        WNDCLASSW cls{};
        cls.lpfnWndProc = DefWindowProcW;
        cls.lpszClassName = kClass;
        // Registration fails for every frame after the first, as the class then exists; the result
        // is ignored because creation works either way.
        RegisterClassW(&cls);
        hwnd_ = CreateWindowExW(0, kClass, u"", WS_POPUP | WS_VISIBLE, x, y, width, height, nullptr, nullptr, nullptr,
                                nullptr);
    }
    // Takes the child windows with it, so lists and buttons made inside need no cleanup of their
    // own.
    ~Frame() { DestroyWindow(hwnd_); }
    // A copy would destroy the same window a second time.
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    HWND hwnd() const { return hwnd_; }

    // A report list at (0, 0) with a column per width, one row per text.
    HWND List(int width, int height, const std::vector<int>& widths, const std::vector<const char16_t*>& rows) {
        // For a child window the menu argument carries the control's id, here 7.
        HWND list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, width, height,
                                    hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(7)), nullptr, nullptr);
        for (size_t c = 0; c < widths.size(); ++c) {
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.pszText = const_cast<LPWSTR>(u"Name");
            column.cx = widths[c];
            ListView_InsertColumn(list, static_cast<int>(c), &column);
        }
        for (const char16_t* text : rows) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            // Inserting at the current count appends, so rows stand in the order of the texts.
            item.iItem = ListView_GetItemCount(list);
            item.pszText = const_cast<LPWSTR>(text);
            ListView_InsertItem(list, &item);
        }
        // Paints at once, since these tests run no message loop that would do it later.
        UpdateWindow(list);
        return list;
    }

private:
    HWND hwnd_ = nullptr;
};

// The list is 200 wide. Columns of 150 + 150 = 300 bring up a horizontal bar, which is a fault
// while "Phone" would fit without it and is justified once the text itself is wider than the list.
// Columns of 100 + 80 = 180 bring up no bar at all.
TEST(HostTestingLayout, AHorizontalBarIsAFaultOnlyWhileTheTextsFit) {
    struct Case {
        const char* name;
        std::vector<int> widths;
        const char16_t* text;
        size_t faults;
    } cases[] = {
        {"columns wider than texts that fit", {150, 150}, u"Phone", 1},
        {"columns that fit: no bar", {100, 80}, u"Phone", 0},
        {"a text wider than the list", {150, 150}, u"A name far too long for a list only two hundred wide", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame(0, 0, 240, 300);
        frame.List(200, 150, c.widths, {c.text});
        EXPECT_EQ(host_testing::ScrollBarsWithoutNeed(frame.hwnd()).size(), c.faults);
    }
}

// Each list holds four rows, so none of the heights shows them all. At 45 one row shows, which is
// a fault only if the list could have been taller; at 80 three rows show, and that is enough even
// with room below.
TEST(HostTestingLayout, AListShorterThanThreeRowsIsAFaultWhereRoomIsLeftBelow) {
    struct Case {
        const char* name;
        int height;
        bool button_below;
        size_t faults;
    } cases[] = {
        {"one row, room below", 45, false, 1},
        {"one row, a button right under it", 45, true, 0},
        {"three rows", 80, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame frame(0, 0, 240, 300);
        HWND list = frame.List(200, c.height, {100}, {u"a", u"b", u"c", u"d"});
        // The button starts at 45 + 2 = 47, right under the list, and takes away the room it could
        // have grown into.
        if (c.button_below)
            CreateWindowExW(0, u"BUTTON", u"OK", WS_CHILD | WS_VISIBLE, 0, c.height + 2, 80, 24, frame.hwnd(), nullptr,
                            nullptr, nullptr);
        // A failure also prints how many rows fit on a page, which tells a wrong height from a
        // wrong check.
        EXPECT_EQ(host_testing::ListsLeftShort(frame.hwnd()).size(), c.faults) << ListView_GetCountPerPage(list);
    }
}

// At 192 dpi, twice the usual 96, a 16 pixel image has to be 32 pixels to keep its size. So 16 is
// reported and 32 passes.
TEST(HostTestingLayout, ImagesSmallerThanTheScreensScaleAreAFault) {
    host_testing::ScopedScreen screen(480, 640, 192);
    for (int size : {16, 32}) {
        SCOPED_TRACE(size);
        Frame frame(0, 0, 240, 300);
        HWND list = frame.List(200, 150, {100}, {u"a"});
        // No picture is added to it; the size of the image list is enough for the check.
        HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR, 1, 1);
        ListView_SetImageList(list, images, LVSIL_SMALL);
        EXPECT_EQ(host_testing::ImagesBelowScale(frame.hwnd()).size(), size < 32 ? 1u : 0u);
        DestroyWindow(list);  // before the images it shows go
        ImageList_Destroy(images);
    }
}

TEST(HostTestingLayout, AFullWidthWindowShortOfTheWorkAreasBottomLeavesItUncovered) {
    // Set before the work area is read, so that the cases below are measured on this profile.
    host_testing::ScopedScreen screen(240, 320);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Only a window as wide as the work area is expected to reach its bottom. The second case
    // stops 22 short and is reported; the third runs from 20 to 200, only 180 wide, and passes
    // although it stops 40 short.
    struct Case {
        const char* name;
        RECT at;
        size_t faults;
    } cases[] = {
        {"the whole work area", work, 0},
        {"short of its bottom", {work.left, work.top, work.right, work.bottom - 22}, 1},
        {"a window narrower than the work area", {20, work.top, 200, work.bottom - 40}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A RECT holds edges while Frame takes a size, hence the subtractions.
        Frame frame(c.at.left, c.at.top, c.at.right - c.at.left, c.at.bottom - c.at.top);
        EXPECT_EQ(host_testing::WorkAreaUncovered(frame.hwnd()).size(), c.faults);
    }
}

// A page is looked at through its window, and a window's shell menu bar
// along the bottom covers what the window leaves above it.
TEST(HostTestingLayout, APageAndAWindowAboveItsMenuBarCoverTheWorkArea) {
    host_testing::ScopedScreen screen(240, 320);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int bar = CommandBar_Height(nullptr);  // the menu bar's height
    // Ends exactly one bar's height above the bottom, so the menu bar alone can close the gap.
    Frame frame(work.left, work.top, work.right - work.left, work.bottom - work.top - bar);
    HWND page = CreateWindowExW(0, u"static", u"", WS_CHILD | WS_VISIBLE, 0, 0, 240, 100, frame.hwnd(), nullptr,
                                nullptr, nullptr);
    // The page is only 100 high, yet the one fault is its window's. The same call reports nothing
    // once the bar is there, though the page has not changed.
    EXPECT_EQ(host_testing::WorkAreaUncovered(page).size(), 1u) << "the page's window leaves the bottom";
    SHMENUBARINFO info{};
    info.cbSize = sizeof(info);
    info.hwndParent = frame.hwnd();
    // An empty bar needs no menu resource, so neither a resource id nor a module is given.
    info.dwFlags = SHCMBF_EMPTYBAR;
    ASSERT_TRUE(SHCreateMenuBar(&info));
    // Compared with an empty list instead of by size, so that a failure prints the faults
    // themselves.
    EXPECT_EQ(host_testing::WorkAreaUncovered(page), std::vector<std::string>{});
    EXPECT_EQ(host_testing::WorkAreaUncovered(frame.hwnd()), std::vector<std::string>{});
    // Goes before its parent frame, which is destroyed at the end of the scope.
    DestroyWindow(info.hwndMB);
}

}  // namespace
