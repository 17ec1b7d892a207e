// The common controls paint themselves: pixel checks of their states, and
// pictures of a program with a command bar and a list view in each view, a
// full-screen property sheet, and a full-screen dialog over the Pocket PC
// menu bar, at every screen profile.
#include <gtest/gtest.h>
#include <windows.h>
#include <aygshell.h>
#include <commctrl.h>

#include <algorithm>
#include <string>

#include "host_testing/common_controls_driver.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/gdi.h"
#include "host_testing/screen_driver.h"
#include "host_testing/window_driver.h"
#include "ui_ids.h"

namespace {

// A COLORREF keeps red in its low byte, while the pictures hold it in the high one, so the two
// ends swap here. RGB(16, 132, 208) is 0xD08410 as a COLORREF and 0x1084D0 as a pixel, the form
// the image checks compare with.
uint32_t Sys(int index) {
    const COLORREF c = GetSysColor(index);
    return static_cast<uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
}

// The right and bottom edges are left out, as in GDI, so an empty or inverted rectangle counts 0.
// Nothing is clipped here: the caller keeps the rectangle inside the picture.
int CountOf(const host_testing::Picture& p, RECT r, uint32_t color) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += p.At(x, y) == color ? 1 : 0;
    return n;
}

// Each channel must lie under 0x60, which takes in text and glyphs that are not pure black. The
// blue disc, 0x1084D0, does not count: its green 0x84 and its blue 0xD0 are too high.
bool Dark(uint32_t p) { return ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60; }

int DarkIn(const host_testing::Picture& p, RECT r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += Dark(p.At(x, y)) ? 1 : 0;
    return n;
}

host_testing::Picture Take(HWND hwnd) {
    host_testing::Picture picture;
    EXPECT_TRUE(host_testing::CaptureWindow(hwnd, &picture));
    return picture;
}

// Two images of `size` pixels (16 at 96 dots per inch, as programs scale
// them): a blue disc and a green one, on a masked background.
HIMAGELIST MakeImages(int size = 16) {
    // The mask lets the background show through around the discs. A list view without
    // LVS_SHAREIMAGELISTS takes the image list over and destroys it with itself, so the tests do
    // not destroy the ones they set.
    HIMAGELIST list = ImageList_Create(size, size, ILC_MASK | ILC_COLOR32, 2, 2);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Compatible with the screen and not with `dc`: a new memory DC holds a monochrome bitmap, and
    // one made to match it would lose the colours.
    HBITMAP strip = CreateCompatibleBitmap(screen, 2 * size, size);
    HGDIOBJ old = SelectObject(dc, strip);
    RECT all{0, 0, 2 * size, size};
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &all, magenta);
    DeleteObject(magenta);
    const COLORREF colors[] = {RGB(16, 132, 208), RGB(40, 160, 40)};
    for (int i = 0; i < 2; ++i) {
        HBRUSH b = CreateSolidBrush(colors[i]);
        HPEN pen = CreatePen(PS_SOLID, 1, colors[i]);
        // Ellipse outlines with the pen and fills with the brush, so both take the disc's colour.
        // The old pair goes back before the deletes, because a pen or brush must not be deleted
        // while a DC holds it.
        HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, pen);
        Ellipse(dc, i * size + 1, 1, (i + 1) * size - 1, size - 1);
        SelectObject(dc, ob);
        SelectObject(dc, op);
        DeleteObject(b);
        DeleteObject(pen);
    }
    // The strip has to leave the DC first, as a bitmap can be selected into only one DC at a time
    // and the image list needs it next.
    SelectObject(dc, old);
    // The strip is cut at the list's image width, so 2 * size pixels give images 0 and 1, and its
    // magenta pixels become transparent. The list keeps its own copy, so the strip can be deleted.
    ImageList_AddMasked(list, strip, RGB(255, 0, 255));
    DeleteObject(strip);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return list;
}

LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Each test here calls this, or reaches it through Start. The class outlasts a test, so a later
// call in the same process fails because the name is taken, and the answer is ignored.
void RegisterFrame() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_STATIC);
    wc.lpszClassName = u"HostPaintFrame";
    RegisterClassW(&wc);
}

HWND Child(LPCWSTR cls, DWORD style, int x, int y, int cx, int cy, HWND parent, int id) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

// Columns as wide as the program asks, in pixels at `dpi`.
void AddReportItems(HWND list, int dpi = 96) {
    LVCOLUMNW name{LVCF_TEXT | LVCF_WIDTH, 0, 110 * dpi / 96, const_cast<LPWSTR>(u"Device")};
    LVCOLUMNW kind{LVCF_TEXT | LVCF_WIDTH, 0, 80 * dpi / 96, const_cast<LPWSTR>(u"Kind")};
    ListView_InsertColumn(list, 0, &name);
    ListView_InsertColumn(list, 1, &kind);
    const char16_t* rows[][2] = {{u"Phone", u"Voice"}, {u"Headset", u"Audio"}, {u"Laptop", u"Computer"}};
    for (int i = 0; i < 3; ++i) {
        LVITEMW item{LVIF_TEXT | LVIF_IMAGE, i, 0, 0, 0, const_cast<LPWSTR>(rows[i][0])};
        item.iImage = i % 2;
        ListView_InsertItem(list, &item);
        ListView_SetItemText(list, i, 1, const_cast<LPWSTR>(rows[i][1]));
    }
}

TEST(HostControlPaintCommon, ProgressTabsUpDownAndListViewsShowTheirState) {
    RegisterFrame();
    // Counted after the class is registered and before the first window, so that only what the
    // windows create and do not free can show in the comparison at the end.
    const host_testing::GdiCounts before = host_testing::CountGdiObjects();
    HWND frame = CreateWindowExW(0, u"HostPaintFrame", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 220, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND progress = Child(PROGRESS_CLASSW, 0, 10, 10, 200, 12, frame, 1);
    SendMessageW(progress, PBM_SETRANGE32, 0, 100);
    SendMessageW(progress, PBM_SETPOS, 50, 0);
    host_testing::Picture bar = Take(progress);
    // Position 50 of 100 ends the fill near x = 100 of the 200 pixels. The samples stop at 80 and
    // start at 120, so its exact end does not matter. The first holds 78 by 8, or 624 pixels, of
    // which over 100 must be filled.
    EXPECT_GT(CountOf(bar, RECT{2, 2, 80, 10}, Sys(COLOR_HIGHLIGHT)), 100) << "filled to the half";
    EXPECT_EQ(CountOf(bar, RECT{120, 2, 198, 10}, Sys(COLOR_HIGHLIGHT)), 0);

    HWND tabs = Child(WC_TABCONTROLW, 0, 10, 30, 200, 20, frame, 2);
    for (const char16_t* text : {u"General", u"Details"}) {
        TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(text)};
        TabCtrl_InsertItem(tabs, TabCtrl_GetItemCount(tabs), &item);
    }
    TabCtrl_SetCurSel(tabs, 1);
    host_testing::Picture row = Take(tabs);
    RECT first{}, second{};
    SendMessageW(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    SendMessageW(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    EXPECT_EQ(row.At(second.left + 3, second.top + 4), Sys(COLOR_WINDOW)) << "the chosen tab";
    EXPECT_EQ(row.At(first.left + 3, first.top + 4), Sys(COLOR_BTNFACE));
    EXPECT_GT(DarkIn(row, first), 10) << "its title";

    HWND updown = Child(UPDOWN_CLASSW, 0, 10, 56, 16, 24, frame, 3);
    host_testing::Picture arrows = Take(updown);
    EXPECT_GT(DarkIn(arrows, RECT{2, 2, 14, 10}), 3) << "the up arrow";
    EXPECT_GT(DarkIn(arrows, RECT{2, 14, 14, 22}), 3) << "the down arrow";

    // Nothing gives this list the focus, and without LVS_SHOWSELALWAYS a list view hides its
    // selection then.
    HWND list = Child(WC_LISTVIEWW, LVS_REPORT | LVS_SHOWSELALWAYS, 10, 90, 200, 100, frame, 4);
    ListView_SetImageList(list, MakeImages(), LVSIL_SMALL);
    AddReportItems(list);
    ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
    host_testing::Picture rows = Take(list);
    // The message reads which part is wanted from `left` and then overwrites the whole rectangle
    // with the answer, so each query needs a freshly set one.
    RECT label{LVIR_LABEL};
    SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&label));
    EXPECT_GT(CountOf(rows, label, Sys(COLOR_HIGHLIGHT)), 50) << "the selected row";
    EXPECT_EQ(rows.At(150, 5), Sys(COLOR_BTNFACE)) << "the header";
    RECT icon{LVIR_ICON};
    SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon));
    // The middle of the icon is the middle of the disc, away from its masked edge. Row 0 has image
    // 0, the blue RGB(16, 132, 208).
    EXPECT_EQ(rows.At((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2), 0x1084D0u) << "the first image";
    RECT kind{};
    // Here `top` carries the sub-item's number and `left` the part wanted. Row 2 is asked about,
    // since the selected row 1 draws in the selection's colours and its text need not be dark.
    kind.top = 1;
    kind.left = LVIR_LABEL;
    SendMessageW(list, LVM_GETSUBITEMRECT, 2, reinterpret_cast<LPARAM>(&kind));
    EXPECT_GT(DarkIn(rows, kind), 10) << "a sub-item's text";
    host_testing::WriteWindowPicture(frame, "host", "common-controls", host_testing::CurrentScreen());

    DestroyWindow(frame);
    EXPECT_EQ(host_testing::DescribeGdiChange(before, host_testing::CountGdiObjects()), "no change");
}

TEST(HostControlPaintCommon, ACheckBoxListShowsItsChecks) {
    RegisterFrame();
    HWND frame = CreateWindowExW(0, u"HostPaintFrame", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    HWND list = Child(WC_LISTVIEWW, LVS_REPORT | LVS_NOCOLUMNHEADER, 0, 0, 200, 100, frame, 1);
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES);
    AddReportItems(list);
    // The check boxes are state images: 1 is an empty box and 2 a ticked one. Only row 0 is moved
    // to 2, so row 1 stays as the empty box to compare with.
    ListView_SetItemState(list, 0, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
    host_testing::Picture picture = Take(list);
    RECT icon0{LVIR_ICON}, icon1{LVIR_ICON};
    SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon0));
    SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&icon1));
    // The box is taken to lie directly left of the icon and to be as wide. Four pixels come off
    // each side to look inside its frame: an icon 16 wide that starts at x = 20 gives 8 to 16.
    const int size = icon0.right - icon0.left;
    const RECT checked{icon0.left - size + 4, icon0.top + 4, icon0.left - 4, icon0.bottom - 4};
    const RECT empty{icon1.left - size + 4, icon1.top + 4, icon1.left - 4, icon1.bottom - 4};
    // The second box is the measure rather than a fixed count, so dark pixels that both boxes have
    // in common cancel out.
    EXPECT_GT(DarkIn(picture, checked), DarkIn(picture, empty) + 3) << "a tick in the first box only";
    DestroyWindow(frame);
}

// A program over the work area: a command bar with its menu, a bitmap button
// and the caption buttons, and a list view under it.
// The smallest rectangle holding the pixels of `r` that are (or, with
// `other`, are not) of `color`.
RECT BoxOf(const host_testing::Picture& p, RECT r, uint32_t color, bool other) {
    // The box starts inside out, so the first match sets all four sides: a match at 5,7 gives
    // 5,7-6,8, right and bottom being one past it. With no match it stays inverted, left beyond
    // right. The `!=` in the loop flips the test when `other` is set.
    RECT box{r.right, r.bottom, r.left, r.top};
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if ((p.At(x, y) == color) != other)
                box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                           std::max<LONG>(box.bottom, y + 1)};
    return box;
}

// A selected item in each view: its image shows on the selection, and its
// whole label lies inside the selection (a label too wide for one line
// under a large icon wraps the same way selected or not).
TEST(HostListViewPaint, TheSelectedItemShowsItsImageAndItsWholeLabelInEveryView) {
    RegisterFrame();
    struct Case {
        DWORD view;
        DWORD ex_style;
        const char* name;
    } cases[] = {{LVS_ICON, 0, "icon"},
                 {LVS_SMALLICON, 0, "small icon"},
                 {LVS_LIST, 0, "list"},
                 {LVS_REPORT, 0, "report"},
                 {LVS_REPORT, LVS_EX_FULLROWSELECT, "report, full row"}};
    for (const Case& c : cases) {
        HWND frame = CreateWindowExW(0, u"HostPaintFrame", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 160, nullptr, nullptr,
                                     nullptr, nullptr);
        HWND list = Child(WC_LISTVIEWW, c.view | LVS_SHOWSELALWAYS, 0, 0, 240, 160, frame, 1);
        ListView_SetExtendedListViewStyle(list, c.ex_style);
        // Icon view draws from the 32-pixel list and the other views from the 16-pixel one. Both
        // hold the same blue disc first, so one colour check serves each case.
        ListView_SetImageList(list, MakeImages(), LVSIL_SMALL);
        ListView_SetImageList(list, MakeImages(32), LVSIL_NORMAL);
        LVCOLUMNW name{LVCF_TEXT | LVCF_WIDTH, 0, 150, const_cast<LPWSTR>(u"Name")};
        ListView_InsertColumn(list, 0, &name);
        for (const char16_t* text : {u"Desk computer", u"Laser printer"}) {
            LVITEMW item{LVIF_TEXT | LVIF_IMAGE, ListView_GetItemCount(list), 0, 0, 0, const_cast<LPWSTR>(text)};
            ListView_InsertItem(list, &item);
        }
        RECT label{LVIR_LABEL}, icon{LVIR_ICON};
        SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label));
        SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon));
        // Taken while nothing is selected, so each pixel of the label that differs from the window
        // colour is text. Once the item is selected, its background would count too.
        const RECT ink = BoxOf(Take(list), label, Sys(COLOR_WINDOW), true);
        // The test stops if there is no text, because an inverted box would pass the comparison
        // below whatever the selection covers.
        ASSERT_LT(ink.left, ink.right) << c.name << ": the label's text";

        ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        host_testing::Picture selected = Take(list);
        const RECT mark = BoxOf(selected, label, Sys(COLOR_HIGHLIGHT), false);
        EXPECT_TRUE(mark.left <= ink.left && mark.top <= ink.top && mark.right >= ink.right &&
                    mark.bottom >= ink.bottom)
            << c.name << ": text at " << ink.left << "," << ink.top << "-" << ink.right << "," << ink.bottom
            << ", selection at " << mark.left << "," << mark.top << "-" << mark.right << "," << mark.bottom;
        EXPECT_EQ(selected.At((icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2), 0x1084D0u)
            << c.name << ": the image";
        DestroyWindow(frame);
    }
}

// Items that overflow show the view's bar: below a list's columns, beside
// the rows of icons; the items never paint under it.
TEST(HostListViewPaint, EachViewsBarShowsBesideItsItems) {
    RegisterFrame();
    // The width of a vertical bar also serves as the height of the list view's horizontal one.
    // With 16, the strips are the rows 144 to 159 and the columns 224 to 239.
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    struct Case {
        DWORD view;
        const char* name;
        const char* file;
        RECT strip;  // where the bar lies, in the window
    } cases[] = {{LVS_LIST, "list", "list", {0, 160 - bar, 240, 160}},
                 {LVS_SMALLICON, "small icons", "small", {240 - bar, 0, 240, 160}},
                 {LVS_ICON, "icons", "icons", {240 - bar, 0, 240, 160}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND frame = CreateWindowExW(0, u"HostPaintFrame", u"", WS_POPUP | WS_VISIBLE, 0, 0, 240, 160, nullptr, nullptr,
                                     nullptr, nullptr);
        HWND list = Child(WC_LISTVIEWW, c.view | LVS_SHOWSELALWAYS, 0, 0, 240, 160, frame, 1);
        ListView_SetImageList(list, MakeImages(), LVSIL_SMALL);
        ListView_SetImageList(list, MakeImages(32), LVSIL_NORMAL);
        for (int i = 0; i < 40; ++i) {
            LVITEMW item{LVIF_TEXT | LVIF_IMAGE, i, 0, 0, 0, const_cast<LPWSTR>(u"Laser printer"), 0, i % 2};
            ListView_InsertItem(list, &item);
        }
        // The last item is the only selected one, so the highlight marks where it is painted: it
        // must be found in the item's own rectangle and nowhere in the bar's strip.
        ListView_SetItemState(list, 39, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list, 39, FALSE);
        host_testing::WriteWindowPicture(frame, "host", std::string("list-view-bar-") + c.file,
                                         host_testing::CurrentScreen());
        const host_testing::Picture shot = Take(list);
        EXPECT_EQ(CountOf(shot, c.strip, Sys(COLOR_HIGHLIGHT)), 0) << "no item under the bar";
        EXPECT_GT(DarkIn(shot, c.strip), 2 * bar) << "the bar's arrows";
        RECT item{LVIR_LABEL};
        SendMessageW(list, LVM_GETITEMRECT, 39, reinterpret_cast<LPARAM>(&item));
        EXPECT_GT(CountOf(shot, item, Sys(COLOR_HIGHLIGHT)), 20) << "the last item scrolled into view";
        DestroyWindow(frame);
    }
}

// An auto-sized column holds its widest text, measured in the list's font,
// after the image before the labels of the first column: wide and narrow
// letters alike, at every DPI.
TEST(HostListViewPaint, AutoSizedColumnsHoldTheirWidestText) {
    RegisterFrame();
    for (const auto& p : host_testing::HandheldScreens()) {
        SCOPED_TRACE(testing::Message() << p.width << "x" << p.height << "@" << p.dpi);
        // The profile holds until the end of the round, so what depends on the DPI, from the
        // window to the measuring DC, is made after it, and the frame is destroyed before it ends.
        host_testing::ScopedScreen screen(p.width, p.height, p.dpi);
        HWND frame = CreateWindowExW(0, u"HostPaintFrame", u"", WS_POPUP | WS_VISIBLE, 0, 0, p.width, p.height, nullptr,
                                     nullptr, nullptr, nullptr);
        HWND list = Child(WC_LISTVIEWW, LVS_REPORT, 0, 0, p.width, p.height, frame, 1);
        AddReportItems(list, p.dpi);
        LVITEMW wide{LVIF_TEXT, 3, 0, 0, 0, const_cast<LPWSTR>(u"WWWWWWWW")};
        ListView_InsertItem(list, &wide);
        ListView_SetItemText(list, 3, 1, const_cast<LPWSTR>(u"iiiiiiiiiiiiiiiiiiiiiiii"));
        HDC dc = CreateCompatibleDC(nullptr);
        // No font is set on the list, so the same default, the system font, has to be in the DC
        // for the widths to agree to the pixel. A stock font is not deleted.
        HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        SIZE first{}, second{};
        GetTextExtentPoint32W(dc, u"WWWWWWWW", 8, &first);
        GetTextExtentPoint32W(dc, u"iiiiiiiiiiiiiiiiiiiiiiii", 24, &second);
        SelectObject(dc, old);
        DeleteDC(dc);
        // The width is worked out at the call and does not follow later texts, so the texts must
        // be in place by now. The rectangles below are read afterwards for the same reason.
        ListView_SetColumnWidth(list, 0, LVSCW_AUTOSIZE);
        ListView_SetColumnWidth(list, 1, LVSCW_AUTOSIZE);
        RECT label{LVIR_LABEL}, bounds{LVIR_BOUNDS};
        SendMessageW(list, LVM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&label));
        SendMessageW(list, LVM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&bounds));
        // What precedes the label in the first column, such as room for an image, adds to its
        // width. The second column has no such lead, only text and a margin, which is 12 pixels at
        // 96 dots per inch and 24 at 192.
        const int lead = label.left - bounds.left;
        const int margin = 12 * p.dpi / 96;
        EXPECT_EQ(ListView_GetColumnWidth(list, 0), lead + first.cx + margin);
        EXPECT_EQ(ListView_GetColumnWidth(list, 1), second.cx + margin);
        DestroyWindow(frame);
    }
}

// Tabs as wide as their titles in the control's font, with the same margin
// at every DPI.
TEST(HostTabControl, TabsFitTheirTitlesAtEveryProfile) {
    RegisterFrame();
    const char16_t* titles[] = {u"WWWW", u"iiii", u"General"};
    for (const auto& p : host_testing::HandheldScreens()) {
        SCOPED_TRACE(testing::Message() << p.width << "x" << p.height << "@" << p.dpi);
        host_testing::ScopedScreen screen(p.width, p.height, p.dpi);
        HWND frame = CreateWindowExW(0, u"HostPaintFrame", u"", WS_POPUP | WS_VISIBLE, 0, 0, p.width, 100, nullptr,
                                     nullptr, nullptr, nullptr);
        HWND tabs = Child(WC_TABCONTROLW, 0, 0, 0, p.width, 60, frame, 1);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        // Holds the right edge of the tab before, so the tabs must follow each other without gap
        // or overlap, the first from 0.
        int left = 0;
        for (int i = 0; i < 3; ++i) {
            TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(titles[i])};
            TabCtrl_InsertItem(tabs, i, &item);
        }
        for (int i = 0; i < 3; ++i) {
            SIZE text{};
            GetTextExtentPoint32W(dc, titles[i], lstrlenW(titles[i]), &text);
            RECT r{};
            EXPECT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r)));
            EXPECT_EQ(r.left, left) << "tab " << i;
            // The 12 pixels, scaled by the DPI, cover both sides of the title together and stay
            // the same for wide and narrow letters.
            EXPECT_EQ(r.right - r.left, text.cx + 12 * p.dpi / 96) << "tab " << i;
            left = r.right;
        }
        SelectObject(dc, old);
        DeleteDC(dc);
        DestroyWindow(frame);
    }
}

struct Program {
    HWND main = nullptr;
    HWND bar = nullptr;
    HWND list = nullptr;
};

// Works from the work area and DPI of the current screen, so a ScopedScreen must be in force
// before the call. The caller destroys `main`, and the bar and the list, its children, go with it.
Program Start(HINSTANCE resources) {
    RegisterFrame();
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    Program p;
    p.main = CreateWindowExW(0, u"HostPaintFrame", u"Devices", WS_VISIBLE, work.left, work.top, work.right - work.left,
                             work.bottom - work.top, nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(p.main);
    p.bar = CommandBar_Create(resources, p.main, 1);
    CommandBar_InsertMenubar(p.bar, resources, IDR_MAIN, 0);
    // The bitmap is added before the buttons that use it: their first field, 0 or 1, picks one of
    // its two 16-pixel images. The second button starts checked, so the picture shows that state
    // as well.
    CommandBar_AddBitmap(p.bar, resources, IDB_BUTTONS, 2, 16, 16);
    TBBUTTON buttons[] = {{0, 0, TBSTATE_ENABLED, TBSTYLE_SEP, {}, 0, 0},
                          {0, IDM_OPEN, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
                          {1, IDM_NEW, TBSTATE_ENABLED | TBSTATE_CHECKED, TBSTYLE_CHECK, {}, 0, 0}};
    CommandBar_AddButtons(p.bar, 3, buttons);
    // The caption buttons come last, after everything else is on the bar, as
    // CommandBar_AddAdornments requires. CMDBAR_OK adds an OK button to the close button.
    CommandBar_AddAdornments(p.bar, CMDBAR_OK, 0);
    RECT client{};
    GetClientRect(p.main, &client);
    // A command bar lies inside its parent's client area, so the list starts below it and is
    // shorter by the same height.
    const int top = CommandBar_Height(p.bar);
    p.list = Child(WC_LISTVIEWW, LVS_REPORT | LVS_SHOWSELALWAYS, 0, top, client.right, client.bottom - top, p.main, 9);
    const int dpi = host_testing::CurrentScreen().dpi;
    ListView_SetImageList(p.list, MakeImages(16 * dpi / 96), LVSIL_SMALL);
    HIMAGELIST large = ImageList_Create(32 * dpi / 96, 32 * dpi / 96, ILC_MASK | ILC_COLOR32, 2, 2);
    HICON icons[] = {LoadIconW(nullptr, IDI_ASTERISK), LoadIconW(nullptr, IDI_EXCLAMATION)};
    // The image list copies each icon. These icons are the system's shared ones, so they are not
    // destroyed here.
    for (HICON icon : icons) ImageList_AddIcon(large, icon);
    ListView_SetImageList(p.list, large, LVSIL_NORMAL);
    AddReportItems(p.list, dpi);
    ListView_SetItemState(p.list, 1, LVIS_SELECTED, LVIS_SELECTED);
    return p;
}

// The whole screen as the user sees it, written beside the build.
host_testing::Picture Screen(const std::string& name, const host_testing::ScreenProfile& profile) {
    // The windows are repainted first, so that the capture shows changes made just before, such as
    // a new view style.
    host_testing::RepaintScreen();
    host_testing::Picture screen = host_testing::CaptureScreen();
    EXPECT_TRUE(host_testing::WritePng(host_testing::PicturePath("host", name, profile), screen));
    return screen;
}

// TRUE for WM_INITDIALOG lets the dialog manager set the first focus; FALSE for the rest leaves
// them to the default handling.
BOOL CALLBACK QuietPage(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST(HostDialogPictureCommon, AProgramWithCommonControlsAtEveryProfile) {
    HINSTANCE resources = LoadLibraryW(u"\\Windows\\CommonUiSampleRes.dll");
    ASSERT_NE(resources, nullptr);
    const host_testing::GdiCounts before = host_testing::CountGdiObjects();
    for (const host_testing::ScreenProfile& s : host_testing::HandheldScreens()) {
        const host_testing::ScreenProfile& profile = s;
        SCOPED_TRACE(host_testing::ProfileName(profile));
        host_testing::ScopedScreen scoped(s.width, s.height, s.dpi);
        Program p = Start(resources);
        host_testing::Picture screen = Screen("program", profile);
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        EXPECT_EQ(screen.At(s.width - 2, 1), Sys(COLOR_ACTIVECAPTION)) << "the top bar";
        const int bar_height = CommandBar_Height(p.bar);
        RECT menu{0, work.top, s.width / 4, work.top + bar_height};
        EXPECT_GT(DarkIn(screen, menu), 10) << "the menu names";
        if (s.width == 240 && s.height == 320 && s.dpi == 96) {
            // The other views, by the list's style.
            const struct {
                DWORD view;
                const char* name;
            } views[] = {
                {LVS_ICON, "program-icons"}, {LVS_SMALLICON, "program-small-icons"}, {LVS_LIST, "program-list"}};
            for (const auto& v : views) {
                // The old view must be cleared first, because the views are numbers and not flags:
                // LVS_REPORT, 1, joined with LVS_SMALLICON, 2, would read as 3, which is LVS_LIST.
                const LONG_PTR style = GetWindowLongW(p.list, GWL_STYLE) & ~LVS_TYPEMASK;
                SetWindowLongW(p.list, GWL_STYLE, static_cast<LONG>(style | v.view));
                Screen(v.name, profile);
            }
        }

        // A full-screen sheet: its tabs along the bottom, OK in its caption.
        PROPSHEETPAGEW pages[2] = {{sizeof(PROPSHEETPAGEW), 0, resources}, {sizeof(PROPSHEETPAGEW), 0, resources}};
        pages[0].pszTemplate = MAKEINTRESOURCEW(IDD_GENERAL);
        pages[1].pszTemplate = MAKEINTRESOURCEW(IDD_DETAILS);
        pages[0].pfnDlgProc = pages[1].pfnDlgProc = QuietPage;
        // PSH_MODELESS makes PropertySheetW return the sheet's window at once; without it the call
        // would run its own message loop until the sheet closed, and the test would wait there.
        // PSH_PROPSHEETPAGE says that `ppsp` points to page structures and not to page handles.
        PROPSHEETHEADERW header{sizeof(header), PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_MAXIMIZE, p.main, resources};
        header.pszCaption = u"Options";
        header.nPages = 2;
        header.ppsp = pages;
        HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
        ASSERT_TRUE(IsWindow(sheet));
        SetForegroundWindow(sheet);
        host_testing::Picture options = Screen("options", profile);
        // The titles are looked for in the lowest 18 pixels of the work area at 96 dots per inch,
        // 36 at 192, and in its left half.
        RECT tabs{0, work.bottom - 18 * s.dpi / 96, s.width / 2, work.bottom};
        EXPECT_GT(DarkIn(options, tabs), 10) << "the pages' titles on their tabs along the bottom";
        DestroyWindow(sheet);

        // A wizard on its first page: Next on, Back off.
        pages[0].pszTemplate = MAKEINTRESOURCEW(IDD_WIZ_ONE);
        pages[1].pszTemplate = MAKEINTRESOURCEW(IDD_WIZ_TWO);
        // The pages and the header are used again with a whole new set of flags: PSH_MAXIMIZE is
        // gone, so the wizard is not asked to fill the screen.
        header.dwFlags = PSH_PROPSHEETPAGE | PSH_WIZARD | PSH_MODELESS;
        header.pszCaption = u"Pair";
        HWND wizard = reinterpret_cast<HWND>(PropertySheetW(&header));
        ASSERT_TRUE(IsWindow(wizard));
        PropSheet_SetWizButtons(wizard, PSWIZB_NEXT);
        SetForegroundWindow(wizard);
        host_testing::Picture pair = Screen("wizard", profile);
        EXPECT_TRUE(host_testing::SheetButtonEnabled(wizard, host_testing::SheetButton::kNext));
        EXPECT_FALSE(host_testing::SheetButtonEnabled(wizard, host_testing::SheetButton::kBack));
        RECT wizard_rect{};
        GetWindowRect(wizard, &wizard_rect);
        const RECT whole{0, 0, s.width, s.height};
        // The wizard may reach past a small screen, and DarkIn reads each pixel of the rectangle
        // it is given, so the part outside the picture is cut off.
        IntersectRect(&wizard_rect, &wizard_rect, &whole);
        EXPECT_GT(DarkIn(pair, wizard_rect), 10) << "the page and its buttons";
        DestroyWindow(wizard);

        // A full-screen dialog over the Pocket PC menu bar.
        host_testing::DialogTemplateWriter w(WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 60, u"Pairing");
        w.SetFont(8, u"Tahoma");
        w.Add(host_testing::kStaticClass, u"Tap Menu for more choices.", -1, WS_VISIBLE, 4, 4, 120, 10);
        host_testing::DialogRig rig(w);
        SHINITDLGINFO init{SHIDIM_FLAGS, rig.dialog(), SHIDIF_SIZEDLGFULLSCREEN};
        SHInitDialog(&init);
        SetForegroundWindow(rig.dialog());  // before its bar, which stays above it
        SHMENUBARINFO mbi{};
        mbi.cbSize = sizeof(mbi);
        mbi.hwndParent = rig.dialog();
        mbi.nToolBarId = IDR_MENUBAR;
        mbi.hInstRes = resources;
        // On success the call fills `hwndMB`, which is destroyed below. A failure ends the test,
        // as the checks that follow need the bar.
        ASSERT_TRUE(SHCreateMenuBar(&mbi));
        host_testing::Picture full = Screen("menu-bar", profile);
        // The strip above the work area is the top bar, so the title is looked for there in the
        // caption's text colour and not as dark pixels.
        EXPECT_GT(CountOf(full, RECT{0, 0, s.width / 2, work.top}, Sys(COLOR_CAPTIONTEXT)), 5)
            << "the dialog's title in the top bar";
        RECT bottom{0, s.height - bar_height, s.width, s.height};
        EXPECT_GT(DarkIn(full, bottom), 10) << "the menu bar's names at the bottom";
        DestroyWindow(mbi.hwndMB);

        DestroyWindow(p.main);
    }
    // Compared once, after the last profile, so an object lost in each round adds up. By then the
    // dialog rig of the last round has gone out of scope too.
    EXPECT_EQ(host_testing::DescribeGdiChange(before, host_testing::CountGdiObjects()), "no change");
    FreeLibrary(resources);
}

}  // namespace
