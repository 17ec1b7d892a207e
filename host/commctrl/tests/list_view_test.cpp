// List views: items and sub-items, texts asked of the parent, the order of
// selection notifications, check boxes, sorting, geometry in each view,
// scrolling, label editing and the image lists it owns.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "host_testing/common_controls_driver.h"
#include "host_testing/screen_driver.h"
#include "notify_parent.h"

namespace {

using commctrl_test::Heard;
using commctrl_test::NotifyParent;
using Texts = std::vector<std::u16string>;

// A tap changes both states together, so a single pair of notifications carries them.
constexpr UINT kSelFocus = LVIS_SELECTED | LVIS_FOCUSED;

// Returns the index the item really got, which may differ from at: an index past the end is
// appended and a sorted list picks its own place. A refused insertion gives -1.
// LPSTR_TEXTCALLBACKW may be passed as the text; it goes through as a marker and is not read as a
// string.
int Insert(HWND list, int at, const char16_t* text, LPARAM param = 0) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = const_cast<LPWSTR>(text);
    item.lParam = param;
    return ListView_InsertItem(list, &item);
}

// The cast is needed because the same structure also receives texts, so its pointer is not const.
void AddColumn(HWND list, int at, const char16_t* title, int width) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<LPWSTR>(title);
    column.cx = width;
    ListView_InsertColumn(list, at, &column);
}

// A report with two columns, 100 + 120 = 220 wide in all, and no items yet. Extra styles are
// combined with LVS_REPORT.
HWND ReportList(NotifyParent& parent, DWORD style = 0) {
    HWND list = parent.Child(WC_LISTVIEWW, LVS_REPORT | style);
    AddColumn(list, 0, u"Name", 100);
    AddColumn(list, 1, u"Address", 120);
    return list;
}

// The indices follow the insertions: Headset put in at 0 pushes Phone to 1 and Laptop to 2, and
// the later checks rely on that order.
TEST(HostListView, ItemsKeepTextsDataAndSubItems) {
    NotifyParent parent;
    HWND list = ReportList(parent);
    EXPECT_EQ(Insert(list, 0, u"Phone", 11), 0);
    EXPECT_EQ(Insert(list, 99, u"Laptop", 22), 1) << "past the end appends";
    EXPECT_EQ(Insert(list, 0, u"Headset", 33), 0);
    ListView_SetItemText(list, 1, 1, const_cast<LPWSTR>(u"00:11:22"));
    EXPECT_EQ(host_testing::ListRows(list),
              (std::vector<Texts>{{u"Headset", u""}, {u"Phone", u"00:11:22"}, {u"Laptop", u""}}));
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = 2;
    ASSERT_TRUE(ListView_GetItem(list, &item));
    EXPECT_EQ(item.lParam, 22);
    // One past the last index, so the call must fail instead of returning old data.
    item.iItem = 3;
    EXPECT_FALSE(ListView_GetItem(list, &item));
    LVFINDINFOW find{};
    find.flags = LVFI_PARAM;
    find.lParam = 11;
    EXPECT_EQ(ListView_FindItem(list, -1, &find), 1);
    find.flags = LVFI_STRING | LVFI_PARTIAL;
    // The partial search matches the start of the text and ignores case, so this finds \"Laptop\".
    find.psz = u"lap";
    EXPECT_EQ(ListView_FindItem(list, -1, &find), 2);
    EXPECT_EQ(ListView_FindItem(list, 2, &find), -1) << "the search starts after the given item";
    find.flags |= LVFI_WRAP;
    // Nothing follows item 2, so the search goes on from the top and comes back to item 2 itself.
    EXPECT_EQ(ListView_FindItem(list, 2, &find), 2);
    EXPECT_TRUE(ListView_DeleteItem(list, 0));
    EXPECT_EQ(host_testing::ListLabels(list), (Texts{u"Phone", u"Laptop"}));
    // The whole sequence is compared, so an unexpected code heard for the text change or the
    // searches would fail here too.
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{LVN_INSERTITEM, LVN_INSERTITEM, LVN_INSERTITEM, LVN_DELETEITEM}));
}

TEST(HostListView, CallbackTextsAreAskedOfTheParent) {
    NotifyParent parent;
    // Builds the answer from all that the request carries: item, sub-item and the item's lParam,
    // with a \"!\" when that is 5. The digits work only for indices below ten.
    parent.texts = [](int item, int sub, LPARAM param) {
        return u"row" + std::u16string(1, u'0' + item) + u"." + std::u16string(1, u'0' + sub) +
               (param == 5 ? u"!" : u"");
    };
    HWND list = ReportList(parent);
    Insert(list, 0, LPSTR_TEXTCALLBACKW, 5);
    ListView_SetItemText(list, 0, 1, LPSTR_TEXTCALLBACKW);
    EXPECT_EQ(host_testing::ListRow(list, 0), (Texts{u"row0.0!", u"row0.1!"}));
    // Room for three characters and the terminating null, so \"row0.0!\" is cut to \"row\".
    WCHAR small[4];
    ListView_GetItemText(list, 0, 0, small, 4);
    EXPECT_EQ(std::u16string(small), u"row") << "the caller's buffer bounds the copy";
    LVITEMW item{};
    item.mask = LVIF_IMAGE;
    item.iItem = 0;
    LVITEMW callback{};
    callback.mask = LVIF_IMAGE;
    // Stores the marker in place of an image index, so each query for the image has to ask the
    // parent.
    callback.iImage = I_IMAGECALLBACK;
    ListView_SetItem(list, &callback);
    ListView_GetItem(list, &item);
    // The item holds only the callback marker, so this number comes from the parent's answer.
    EXPECT_EQ(item.iImage, 7);
}

// Handlers that fill a details pane rely on this order: the old item loses its state completely,
// changing and then changed, before the new one gains it, and the click itself comes last.
TEST(HostListView, TapsDeselectTheOldItemBeforeSelectingTheNew) {
    NotifyParent parent;
    HWND list = ReportList(parent, LVS_SINGLESEL);
    for (const char16_t* t : {u"a", u"b", u"c"}) Insert(list, 99, t);
    ASSERT_TRUE(host_testing::SelectListItem(list, 0));
    // The first selection sends notifications of its own, which would spoil the exact comparison
    // below.
    parent.Clear();
    ASSERT_TRUE(host_testing::SelectListItem(list, 2));
    // The last two numbers of each entry are the old and the new state, so item 0 goes from
    // selected and focused to nothing and item 2 the other way.
    const std::vector<Heard> expected = {
        {LVN_ITEMCHANGING, 0, 0, kSelFocus, 0},
        {LVN_ITEMCHANGED, 0, 0, kSelFocus, 0},
        {LVN_ITEMCHANGING, 2, 0, 0, kSelFocus},
        {LVN_ITEMCHANGED, 2, 0, 0, kSelFocus},
        {NM_CLICK, 2, 0, 0, 0},
    };
    EXPECT_EQ(parent.heard, expected);
    EXPECT_EQ(host_testing::SelectedListItems(list), (std::vector<int>{2}));
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), 2);
    EXPECT_EQ(ListView_GetSelectionMark(list), 2);
}

TEST(HostListView, ProgramSelectionFollowsTheStyleAndTheParentMayRefuse) {
    struct Case {
        // refuse is the parent's answer to LVN_ITEMCHANGING; a nonzero answer forbids the change.
        const char* name;
        DWORD style;
        LRESULT refuse;
        std::vector<int> selected;
    } cases[] = {
        {"single selection keeps one", LVS_SINGLESEL, 0, {1}},
        {"multiple selection adds", 0, 0, {0, 1}},
        {"a refused change leaves the selection", 0, TRUE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotifyParent parent;
        HWND list = ReportList(parent, c.style);
        Insert(list, 0, u"a");
        Insert(list, 1, u"b");
        // Set after the insertions and before the first selection, so it applies to both attempts
        // below.
        parent.answers[LVN_ITEMCHANGING] = c.refuse;
        ListView_SetItemState(list, 0, LVIS_SELECTED, LVIS_SELECTED);
        // With LVS_SINGLESEL this takes the selection away from item 0; without it both stay
        // selected.
        ListView_SetItemState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
        EXPECT_EQ(host_testing::SelectedListItems(list), c.selected);
        EXPECT_EQ(ListView_GetSelectedCount(list), c.selected.size());
    }
}

TEST(HostListView, ActivationKeysAndColumnClicks) {
    NotifyParent parent;
    HWND list = ReportList(parent);
    Insert(list, 0, u"a");
    Insert(list, 1, u"b");
    ASSERT_TRUE(host_testing::ActivateListItem(list, 1));
    // Looks at the last notification only, since the activating taps also select the item and send
    // others first.
    EXPECT_EQ(parent.heard.back(), (Heard{LVN_ITEMACTIVATE, 1}));
    parent.Clear();
    // Item 1 has the focus after the activation, so VK_UP moves to item 0. For LVN_KEYDOWN the
    // recorded item is the key code.
    SendMessageW(list, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(parent.heard.front(), (Heard{LVN_KEYDOWN, VK_UP})) << "the parent hears the key first";
    EXPECT_EQ(host_testing::SelectedListItems(list), (std::vector<int>{0}));
    parent.Clear();
    SendMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
    // Enter is reported as a key, then as NM_RETURN, and only then as the item's activation.
    EXPECT_EQ(parent.Codes(), (std::vector<UINT>{LVN_KEYDOWN, NM_RETURN, LVN_ITEMACTIVATE}));
    parent.Clear();
    ASSERT_TRUE(host_testing::TapListColumn(list, 1));
    // A column click concerns no item, hence -1, and the column's index comes in the sub-item. It
    // must be the only thing heard.
    EXPECT_EQ(parent.heard, (std::vector<Heard>{{LVN_COLUMNCLICK, -1, 1}}));
}

TEST(HostListView, CheckBoxesToggleThroughTheirStateImage) {
    NotifyParent parent;
    HWND list = ReportList(parent);
    Insert(list, 0, u"a");
    // Set between the two insertions, so the test covers an item that was there before the boxes
    // and one added after.
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    Insert(list, 1, u"b");
    EXPECT_FALSE(host_testing::IsListItemChecked(list, 0)) << "items already there get an empty box";
    // The macro subtracts one from the state image, so 0 means image 1, the empty box. An item
    // without a state image would not give 0.
    EXPECT_EQ(ListView_GetCheckState(list, 1), 0u);
    parent.Clear();
    ASSERT_TRUE(host_testing::CheckListItem(list, 1, true));
    EXPECT_EQ(ListView_GetCheckState(list, 1), 1u);
    auto changed = std::find_if(parent.heard.begin(), parent.heard.end(),
                                [](const Heard& h) { return h.code == LVN_ITEMCHANGED; });
    // Guards the dereference below, as the search returns end() when no change was heard.
    ASSERT_NE(changed, parent.heard.end());
    // Checking moves the state image from 1 to 2 and touches no other state; selection and focus
    // are not part of the change.
    EXPECT_EQ(*changed, (Heard{LVN_ITEMCHANGED, 1, 0, INDEXTOSTATEIMAGEMASK(1), INDEXTOSTATEIMAGEMASK(2)}));
    EXPECT_TRUE(host_testing::SelectedListItems(list).empty()) << "a tap on the box does not select";
    ListView_SetCheckState(list, 1, FALSE);
    EXPECT_FALSE(host_testing::IsListItemChecked(list, 1));
}

// A negative result puts a first. With sign 1, the parameters 3 and 1 give (1 - 3) * 1 = -2, so 3
// comes first; a sign of -1 would turn the order round. The cast to int suits small parameters
// like these.
int CALLBACK ByParamDescending(LPARAM a, LPARAM b, LPARAM sign) { return static_cast<int>((b - a) * sign); }

TEST(HostListView, SortingByCallbackAndByStyle) {
    NotifyParent parent;
    HWND list = ReportList(parent);
    Insert(list, 0, u"one", 1);
    Insert(list, 1, u"three", 3);
    Insert(list, 2, u"two", 2);
    // Selects \"three\", which the sort moves from index 1 to 0, so the checks can tell a
    // selection kept with its item from one kept at its index.
    host_testing::SelectListItem(list, 1);
    EXPECT_TRUE(ListView_SortItems(list, ByParamDescending, 1));
    EXPECT_EQ(host_testing::ListLabels(list), (Texts{u"three", u"two", u"one"}));
    EXPECT_EQ(host_testing::SelectedListItems(list), (std::vector<int>{0})) << "the selection moves with its item";
    EXPECT_EQ(ListView_GetSelectionMark(list), 0);

    HWND sorted = parent.Child(WC_LISTVIEWW, LVS_REPORT | LVS_SORTASCENDING, 301);
    // Each insertion asks for index 0. Without sorting the result would be banana, Apple, pear, so
    // the order below comes from the style.
    for (const char16_t* t : {u"pear", u"Apple", u"banana"}) Insert(sorted, 0, t);
    EXPECT_EQ(host_testing::ListLabels(sorted), (Texts{u"Apple", u"banana", u"pear"}));
}

TEST(HostListView, OwnerDataListsTakeTheirCountAndAskForEveryText) {
    NotifyParent parent;
    // No lParam is used here: the list stores no items, so the index alone must be enough for the
    // parent to find the text.
    parent.texts = [](int item, int, LPARAM) { return u"item " + std::u16string(1, u'0' + item); };
    HWND list = parent.Child(WC_LISTVIEWW, LVS_REPORT | LVS_OWNERDATA);
    AddColumn(list, 0, u"Name", 100);
    EXPECT_EQ(Insert(list, 0, u"x"), -1) << "items come from the count alone";
    // Creates the three rows at once without inserting any; their texts are requested when the
    // labels are read.
    ListView_SetItemCount(list, 3);
    EXPECT_EQ(host_testing::ListLabels(list), (Texts{u"item 0", u"item 1", u"item 2"}));
}

// Item rectangles from the fixed metrics, per view, at two resolutions.
TEST(HostListView, GeometryPerViewAndScale) {
    // At 192 dots per inch the header and rows double to 40 and 34, but the column widths were
    // given in pixels and still make 220. Small icon 3, two to a row, is second in the second row;
    // icon 4, three to a row, likewise at 75, 70.
    struct Case {
        DWORD view;
        int dpi;
        int index;
        RECT bounds;
    } cases[] = {
        {LVS_REPORT, 96, 2, {0, 20 + 2 * 17, 220, 20 + 3 * 17}},
        {LVS_REPORT, 192, 1, {0, 40 + 34, 220, 40 + 68}},
        {LVS_LIST, 96, 12, {100, 17, 200, 34}},  // 11 rows of 17 in 200 pixels: item 12 is second in column 2
        {LVS_SMALLICON, 96, 3, {100, 17, 200, 34}},
        {LVS_ICON, 96, 4, {75, 70, 150, 140}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "view " << c.view << " dpi " << c.dpi);
        // Created before the windows so that they are laid out at this resolution, and destroyed
        // after them because it is declared first.
        host_testing::ScopedScreen screen(240, 320, c.dpi);
        NotifyParent parent;
        HWND list = parent.Child(WC_LISTVIEWW, c.view);
        if (c.view == LVS_REPORT) {
            AddColumn(list, 0, u"Name", 100);
            AddColumn(list, 1, u"Address", 120);
        }
        // Enough items for every index in the table, the highest being 12.
        for (int i = 0; i < 14; ++i) Insert(list, i, u"item");
        RECT r{};
        // On input, left tells which rectangle is wanted; the call then overwrites it.
        r.left = LVIR_BOUNDS;
        ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(c.index), reinterpret_cast<LPARAM>(&r)));
        EXPECT_EQ(r.left, c.bounds.left);
        EXPECT_EQ(r.top, c.bounds.top);
        EXPECT_EQ(r.right, c.bounds.right);
        EXPECT_EQ(r.bottom, c.bounds.bottom);
        LVHITTESTINFO hit{};
        hit.pt = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        RECT label{LVIR_LABEL};
        SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(c.index), reinterpret_cast<LPARAM>(&label));
        // Aims at the middle of the label, not of the whole item, which could fall on an icon or
        // between the parts.
        hit.pt = POINT{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
        EXPECT_EQ(ListView_HitTest(list, &hit), c.index);
        EXPECT_EQ(hit.flags, static_cast<UINT>(LVHT_ONITEMLABEL));
    }
}

TEST(HostListView, ScrollingMovesWholeRowsInReportView) {
    NotifyParent parent;
    HWND list = ReportList(parent);
    for (int i = 0; i < 30; ++i) Insert(list, i, u"row");
    EXPECT_EQ(ListView_GetCountPerPage(list), (200 - 20) / 17);
    // 56 pixels are about 3.3 rows, which moves the list by 3.
    ListView_Scroll(list, 0, 17 * 3 + 5);
    EXPECT_EQ(ListView_GetTopIndex(list), 3) << "rounded to the nearest row";
    ListView_Scroll(list, 0, 10000);
    EXPECT_EQ(ListView_GetTopIndex(list), 30 - 10) << "the last page stays full";
    // Item 2 is above the view, so the list scrolls back just until it is the top row.
    ListView_EnsureVisible(list, 2, FALSE);
    EXPECT_EQ(ListView_GetTopIndex(list), 2);
    LVHITTESTINFO hit{};
    // Five pixels below the header, in the first row shown. The hit must return the item scrolled
    // there, 2, and not 0.
    hit.pt = POINT{50, 20 + 5};
    EXPECT_EQ(ListView_HitTest(list, &hit), 2);
}

TEST(HostListView, LabelEditsAskTheParentBeforeAndAfter) {
    NotifyParent parent;
    HWND list = ReportList(parent, LVS_EDITLABELS);
    Insert(list, 0, u"Old");
    // For the beginning of an edit TRUE refuses it, while for its end TRUE accepts the new text.
    parent.answers[LVN_BEGINLABELEDITW] = TRUE;
    EXPECT_EQ(ListView_EditLabel(list, 0), nullptr) << "the parent refused";
    parent.answers[LVN_BEGINLABELEDITW] = FALSE;
    HWND edit = ListView_EditLabel(list, 0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(ListView_GetEditControl(list), edit);
    SetWindowTextW(edit, u"Renamed");
    parent.answers[LVN_ENDLABELEDITW] = TRUE;
    ASSERT_TRUE(host_testing::EndListLabelEdit(list, true));
    // Ending the edit destroys the edit window, so its handle must not be kept.
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(host_testing::ListLabels(list), (Texts{u"Renamed"}));
    edit = ListView_EditLabel(list, 0);
    SetWindowTextW(edit, u"Dropped");
    // The parent's answer is still TRUE, yet the label stays: a cancelled edit has no text to
    // accept.
    ListView_EditLabel(list, -1);  // cancels
    EXPECT_EQ(host_testing::ListLabels(list), (Texts{u"Renamed"}));
    std::vector<Heard> ends;
    for (const Heard& h : parent.heard) {
        if (h.code == LVN_ENDLABELEDITW) ends.push_back(h);
    }
    // Both ends are announced. The accepted one carries the new text, the cancelled one a null
    // pointer, recorded as \"<null>\".
    EXPECT_EQ(ends, (std::vector<Heard>{{LVN_ENDLABELEDITW, 0, 0, 0, 0, u"Renamed"},
                                        {LVN_ENDLABELEDITW, 0, 0, 0, 0, u"<null>"}}));
}

TEST(HostListView, OwnedImageListsGoWithTheControlUnlessShared) {
    std::vector<HIMAGELIST> destroyed;
    // Records each list the control destroys. It is declared outside the inner block so that it is
    // still in place when the windows go.
    host_testing::ImageListRelease release([&](HIMAGELIST list) { destroyed.push_back(list); });
    // Made-up handles, different from each other so that the results can be compared.
    const auto fake = [](uintptr_t v) { return reinterpret_cast<HIMAGELIST>(v); };
    {
        // The block ends the parent's life, and its lists with it, before the destroyed handles
        // are checked.
        NotifyParent parent;
        HWND owned = parent.Child(WC_LISTVIEWW, LVS_REPORT, 300);
        HWND shared = parent.Child(WC_LISTVIEWW, LVS_REPORT | LVS_SHAREIMAGELISTS, 301);
        EXPECT_EQ(ListView_SetImageList(owned, fake(0x40), LVSIL_NORMAL), nullptr);
        EXPECT_EQ(ListView_SetImageList(owned, fake(0x44), LVSIL_SMALL), nullptr);
        // Replacing a list hands the old one back to the caller, who owns it again, so 0x44 must
        // not appear among the destroyed.
        EXPECT_EQ(ListView_SetImageList(owned, fake(0x48), LVSIL_SMALL), fake(0x44)) << "the old list comes back";
        ListView_SetImageList(shared, fake(0x4C), LVSIL_NORMAL);
        EXPECT_EQ(ListView_GetImageList(owned, LVSIL_SMALL), fake(0x48));
    }
    // The normal list goes first, then the current small one. 0x4C is missing because
    // LVS_SHAREIMAGELISTS leaves it to the program.
    EXPECT_EQ(destroyed, (std::vector<HIMAGELIST>{fake(0x40), fake(0x48)}));
}

}  // namespace
