// A program as the handheld's programs are built: a main window over the work
// area with a command bar, a list view under it switched between its views
// from the menu, a modeless sheet and a wizard, driven at every screen profile.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "host_testing/common_controls_driver.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/menu_script.h"
#include "host_testing/screen_driver.h"
#include "host_testing/window_driver.h"
#include "ui_ids.h"

namespace {

// Runs one small program from start to close on each screen profile. Start builds the main window,
// bar and list view; the test then switches the list's view through the menu, which MainProc
// answers, opens a sheet and a wizard, and closes the program from the bar. The steps lean on each
// other: the wizard reuses the sheet's page and header, and each pass has to close its main window
// before the next screen begins.
constexpr int kListId = 400;

struct Program {
    HINSTANCE resources = nullptr;
    HWND main = nullptr;
    HWND bar = nullptr;
    HWND list = nullptr;
};

LRESULT CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && (LOWORD(wParam) == IDM_LARGE || LOWORD(wParam) == IDM_DETAILS)) {
        // The list is found by its child id, so the procedure needs no pointer to the Program.
        HWND list = GetDlgItem(hwnd, kListId);
        // The view types are values of one field, not separate flags. LVS_ICON is 0, so without
        // clearing the field first a list in LVS_REPORT would stay in it.
        const LONG_PTR style = GetWindowLongW(list, GWL_STYLE) & ~LVS_TYPEMASK;
        SetWindowLongW(list, GWL_STYLE, style | (LOWORD(wParam) == IDM_LARGE ? LVS_ICON : LVS_REPORT));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

Program Start(HINSTANCE resources) {
    Program p{resources};
    WNDCLASSW wc{};
    wc.lpfnWndProc = MainProc;
    wc.lpszClassName = u"SampleMain";
    // The class outlives the windows, so on later screens the name is already registered. The
    // result goes unchecked and the same procedure serves each pass.
    RegisterClassW(&wc);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    p.main = CreateWindowExW(0, u"SampleMain", u"Sample", WS_VISIBLE, work.left, work.top, work.right - work.left,
                             work.bottom - work.top, nullptr, nullptr, nullptr, nullptr);
    p.bar = CommandBar_Create(resources, p.main, 1);
    CommandBar_InsertMenubar(p.bar, resources, IDR_MAIN, 0);
    CommandBar_AddAdornments(p.bar, 0, 0);
    RECT client{};
    GetClientRect(p.main, &client);
    // The bar has to exist by now: its height is the list's top, and the list takes what remains
    // of the client area.
    const int top = CommandBar_Height(p.bar);
    p.list = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, 0, top,
                             client.right, client.bottom - top, p.main,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kListId)), nullptr, nullptr);
    LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, client.right, const_cast<LPWSTR>(u"Device")};
    ListView_InsertColumn(p.list, 0, &column);
    for (const char16_t* name : {u"Phone", u"Headset", u"Laptop", u"Printer"}) {
        // The current count as the index appends each item, so the names get 0 to 3 and "Laptop"
        // is item 2.
        LVITEMW item{LVIF_TEXT, ListView_GetItemCount(p.list), 0, 0, 0, const_cast<LPWSTR>(name)};
        ListView_InsertItem(p.list, &item);
    }
    return p;
}

BOOL CALLBACK QuietPage(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST(HostCommonControlsSample, DrivenAtEveryScreenProfile) {
    HINSTANCE resources = LoadLibraryW(u"\\Windows\\CommonUiSampleRes.dll");
    ASSERT_NE(resources, nullptr);
    for (const auto& screen : host_testing::HandheldScreens()) {
        SCOPED_TRACE(testing::Message() << screen.width << "x" << screen.height << "@" << screen.dpi);
        host_testing::ScopedScreen scoped(screen.width, screen.height, screen.dpi);
        Program p = Start(resources);
        // A whole-number division: 96 dpi gives 1 and 192 gives 2. The pixel expectations below
        // rest on the dpi being a multiple of 96.
        const int scale = screen.dpi / 96;

        // The list starts under the bar; a tap on the third row selects it.
        RECT row{LVIR_BOUNDS};
        SendMessageW(p.list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
        // Two rows of 17 lie above item 2, so its top is 54 at scale 1 and 108 at scale 2.
        EXPECT_EQ(row.top, (20 + 2 * 17) * scale);
        ASSERT_TRUE(host_testing::SelectListItem(p.list, host_testing::FindListItem(p.list, u"Laptop")));
        EXPECT_EQ(host_testing::SelectedListItems(p.list), (std::vector<int>{2}));

        // View > Large from the bar's menu: icons in rows of 75-pixel cells.
        host_testing::PopupMenuScript menus;
        // The choice is scripted before the menu opens, because a popup menu is tracked in a modal
        // loop.
        menus.Choose(IDM_LARGE);
        ASSERT_TRUE(host_testing::OpenBarMenu(p.bar, u"View"));
        host_testing::PumpUntilIdle();
        SendMessageW(p.list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
        // A width of 240 at scale 1 holds 3 cells, which puts item 2 at left 150, top 0; a width
        // of 176 holds 2 and puts it at left 0, top 70.
        const int per_row = screen.width / (75 * scale);
        EXPECT_EQ(row.left, (2 % per_row) * 75 * scale);
        EXPECT_EQ(row.top, (2 / per_row) * 70 * scale);

        // A modeless sheet over the work area, closed from its caption.
        PROPSHEETPAGEW page{sizeof(page), 0, resources};
        page.pszTemplate = MAKEINTRESOURCEW(IDD_GENERAL);
        page.pfnDlgProc = QuietPage;
        PROPSHEETHEADERW header{sizeof(header), PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_MAXIMIZE, p.main, resources};
        header.pszCaption = u"Options";
        header.nPages = 1;
        header.ppsp = &page;
        // With PSH_MODELESS the call returns at once with the sheet's window, not with a result,
        // hence the cast.
        HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
        ASSERT_TRUE(IsWindow(sheet));
        ASSERT_TRUE(host_testing::PressCaptionOk(sheet));
        // A modeless sheet has no current page once it is finished, and destroying it is left to
        // the program.
        EXPECT_EQ(host_testing::CurrentPage(sheet), nullptr);
        DestroyWindow(sheet);

        // A wizard of one page, finished.
        host_testing::DialogScript script;
        // Registered before the call below, which does not return until the wizard has ended.
        script.OnDialog(u"Pair", [](HWND wizard) {
            PropSheet_SetWizButtons(wizard, PSWIZB_FINISH);
            host_testing::PumpUntilIdle();
            host_testing::PressSheetButton(wizard, host_testing::SheetButton::kFinish);
        });
        // Replacing the flags drops PSH_MODELESS, so this time the return value is the outcome,
        // positive when finished.
        header.dwFlags = PSH_PROPSHEETPAGE | PSH_WIZARD;
        header.pszCaption = u"Pair";
        EXPECT_EQ(PropertySheetW(&header), 1);

        ASSERT_TRUE(host_testing::PressBarAdornment(p.bar, host_testing::BarAdornment::kClose));
        EXPECT_FALSE(IsWindow(p.main));
    }
    FreeLibrary(resources);
}

}  // namespace
