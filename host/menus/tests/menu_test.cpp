// Menus from templates and built by calls, and their state changes.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/handles.h"
#include "host_testing/menu_script.h"
#include "sample_ids.h"

using host_testing::DescribeMenu;

namespace {

// Exercises menus through the Win32 calls and compares them with expected text lines, states and
// error codes. The fixture loads a fresh copy of the IDR_MAIN template for each test, so changes
// made by one test do not reach the next. The HostMenusBuild tests do without the fixture: one
// assembles a menu call by call and takes it apart again, the other counts open handles around a
// load and a destroy. Ownership of pop-up menus runs through both, since destroying a menu also
// destroys the ones attached to it.
class HostMenus : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryW(u"ResSample.dll");
        ASSERT_NE(module_, nullptr);
        menu_ = LoadMenuW(module_, MAKEINTRESOURCEW(IDR_MAIN));
        ASSERT_NE(menu_, nullptr) << GetLastError();
    }
    void TearDown() override {
        DestroyMenu(menu_);
        FreeLibrary(module_);
    }
    HMODULE module_ = nullptr;
    HMENU menu_ = nullptr;
};

TEST_F(HostMenus, LoadsTheTemplateAsWritten) {
    std::vector<std::u16string> expected = {
        u"&File",
        u"  &Open [201]",
        u"  -",
        u"  E&xit [202] grayed",
        u"&View",
        u"  &Large [211] checked",
        u"  &Small [212]",
        u"  L&ist [213]",
        u"&Help [220]",
    };
    // Two leading spaces mark an item one level down, so File, View and Help are the three
    // top-level items counted next.
    EXPECT_EQ(DescribeMenu(menu_), expected);
    EXPECT_EQ(GetMenuItemCount(menu_), 3);
    HMENU file = GetSubMenu(menu_, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(GetMenuItemCount(file), 3);
    EXPECT_EQ(GetMenuItemID(file, 0), static_cast<UINT>(IDM_OPEN));
    EXPECT_EQ(GetMenuItemID(menu_, 0), static_cast<UINT>(-1));  // a pop-up item
    // Index 2 is Help, a plain command without a pop-up menu; index 3 is past the end. Both give
    // null.
    EXPECT_EQ(GetSubMenu(menu_, 2), nullptr);
    EXPECT_EQ(GetSubMenu(menu_, 3), nullptr);
}

TEST_F(HostMenus, LoadErrorsAreThoseOfTheResourceLookup) {
    EXPECT_EQ(LoadMenuW(module_, MAKEINTRESOURCEW(999)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(LoadMenuW(module_, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(HostMenus, StateChangesReturnThePreviousState) {
    HMENU file = GetSubMenu(menu_, 0);
    // The calls run in the order written while the array is being built, and later rows rely on
    // earlier ones: the first row enables Exit, so graying it in the second reports MF_ENABLED as
    // the previous state. Reordering rows changes the expected values.
    struct Case {
        const char* what;
        UINT result;
        UINT expected;
    } cases[] = {
        {"enable a grayed item", static_cast<UINT>(EnableMenuItem(menu_, IDM_EXIT, MF_ENABLED)), MF_GRAYED},
        {"gray it by position", static_cast<UINT>(EnableMenuItem(file, 2, MF_BYPOSITION | MF_GRAYED)), MF_ENABLED},
        {"state now", GetMenuState(menu_, IDM_EXIT, MF_BYCOMMAND), MF_GRAYED},
        {"disable", static_cast<UINT>(EnableMenuItem(menu_, IDM_OPEN, MF_DISABLED)), MF_ENABLED},
        {"disabled state", GetMenuState(file, 0, MF_BYPOSITION), MF_DISABLED},
        {"uncheck", CheckMenuItem(menu_, IDM_LARGE, MF_UNCHECKED), MF_CHECKED},
        {"check", CheckMenuItem(menu_, IDM_SMALL, MF_CHECKED), MF_UNCHECKED},
        {"checked state", GetMenuState(menu_, IDM_SMALL, MF_BYCOMMAND), MF_CHECKED},
        {"separator state", GetMenuState(file, 1, MF_BYPOSITION), MF_SEPARATOR},
        {"pop-up state", GetMenuState(menu_, 1, MF_BYPOSITION), MF_POPUP | (3u << 8)},
        {"missing item: enable", static_cast<UINT>(EnableMenuItem(menu_, 999, MF_GRAYED)), static_cast<UINT>(-1)},
        {"missing item: check", CheckMenuItem(menu_, 999, MF_CHECKED), static_cast<UINT>(-1)},
        {"missing item: state", GetMenuState(menu_, 9, MF_BYPOSITION), static_cast<UINT>(-1)},
    };
    // For a pop-up item the state carries the item count in its high byte: View has three items,
    // hence 3 << 8 beside MF_POPUP.
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST_F(HostMenus, RadioCheckMarksOneOfTheRange) {
    EXPECT_TRUE(CheckMenuRadioItem(menu_, IDM_LARGE, IDM_LIST, IDM_LIST, MF_BYCOMMAND));
    HMENU view = GetSubMenu(menu_, 1);
    std::vector<std::u16string> expected = {u"&Large [211]", u"&Small [212]", u"L&ist [213] checked radio"};
    auto lines = DescribeMenu(view);
    EXPECT_EQ(lines, expected);
    // By position the range is 0 to 2 and the mark moves from index 2 to index 1, which the next
    // two checks confirm.
    EXPECT_TRUE(CheckMenuRadioItem(view, 0, 2, 1, MF_BYPOSITION));
    EXPECT_EQ(GetMenuState(view, 1, MF_BYPOSITION), static_cast<UINT>(MF_CHECKED | MFT_RADIOCHECK));
    // Only MF_CHECKED is tested here; whether the item keeps its radio type is left open.
    EXPECT_EQ(GetMenuState(view, 2, MF_BYPOSITION) & MF_CHECKED, 0u);
    // The item to check must lie in the range, and the range in one menu.
    EXPECT_FALSE(CheckMenuRadioItem(menu_, IDM_LARGE, IDM_SMALL, IDM_LIST, MF_BYCOMMAND));
    EXPECT_FALSE(CheckMenuRadioItem(menu_, IDM_OPEN, IDM_LIST, IDM_LIST, MF_BYCOMMAND));
}

TEST(HostMenusBuild, AppendInsertDeleteAndRead) {
    HMENU menu = CreatePopupMenu();
    HMENU more = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 10, u"Ten"));
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING | MF_GRAYED, 30, u"Thirty"));
    // By command, the new item goes in front of the item with id 30, so Twenty lands between Ten
    // and Thirty.
    ASSERT_TRUE(InsertMenuW(menu, 30, MF_BYCOMMAND | MF_STRING, 20, u"Twenty"));
    ASSERT_TRUE(InsertMenuW(menu, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuW(more, MF_STRING, 41, u"Forty-one"));
    // Position -1 means the end of the menu, so More follows Thirty.
    ASSERT_TRUE(
        InsertMenuW(menu, static_cast<UINT>(-1), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"More"));
    std::vector<std::u16string> expected = {u"-",    u"Ten [10]",        u"Twenty [20]", u"Thirty [30] grayed",
                                            u"More", u"  Forty-one [41]"};
    EXPECT_EQ(DescribeMenu(menu), expected);

    // A menu can never hold itself.
    EXPECT_FALSE(AppendMenuW(more, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), u"Loop"));
    EXPECT_FALSE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), u"Self"));
    // No item has the id 99, so there is no place to insert before and the call fails instead of
    // appending.
    EXPECT_FALSE(InsertMenuW(menu, 99, MF_BYCOMMAND, 1, u"x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));

    WCHAR text[4];
    MENUITEMINFOW info{sizeof(info), MIIM_ID | MIIM_STATE | MIIM_TYPE};
    info.dwTypeData = text;
    // On input cch is the buffer size with the terminator, so 4 leaves room for "Thi"; on output
    // it is the full text length, 6 for "Thirty".
    info.cch = 4;
    ASSERT_TRUE(GetMenuItemInfoW(menu, 30, FALSE, &info));
    EXPECT_EQ(std::u16string(text), u"Thi");
    EXPECT_EQ(info.cch, 6u);
    EXPECT_EQ(info.wID, 30u);
    EXPECT_EQ(info.fState, static_cast<UINT>(MF_GRAYED));
    // The search by command also goes into pop-up menus, as 41 lies inside More. The result is the
    // number of characters copied, 3, not the full length.
    EXPECT_EQ(GetMenuStringW(menu, 41, text, 4, MF_BYCOMMAND), 3);
    EXPECT_EQ(std::u16string(text), u"For");

    // RemoveMenu keeps the pop-up menu; DeleteMenu destroys it.
    ASSERT_TRUE(RemoveMenu(menu, 4, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(more));
    ASSERT_TRUE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"More"));
    // Appending put More back at index 4, after the separator, Ten, Twenty and Thirty.
    ASSERT_TRUE(DeleteMenu(menu, 4, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(more));
    ASSERT_TRUE(DeleteMenu(menu, 10, MF_BYCOMMAND));
    // The separator, Twenty and Thirty remain.
    EXPECT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(DestroyMenu(menu));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    // A destroyed menu gives -1, which keeps it apart from an empty one.
    EXPECT_EQ(GetMenuItemCount(menu), -1);
}

TEST(HostMenusBuild, DestroyingAMenuFreesItsPopups) {
    size_t before = host::OpenHandleCount();
    HMODULE module = LoadLibraryW(u"ResSample.dll");
    HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(IDR_MAIN));
    HMENU file = GetSubMenu(menu, 0);
    // One handle each for the bar, File and View; Help has no menu of its own. The count was taken
    // before LoadLibraryW, so the loaded module must not add to it.
    EXPECT_EQ(host::OpenHandleCount(), before + 3);
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(file));
    EXPECT_EQ(host::OpenHandleCount(), before);
    FreeLibrary(module);
}

}  // namespace
