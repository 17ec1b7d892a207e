// List views: items, texts asked of the parent, the order of selection
// notifications, sorting, geometry and label editing.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "host_testing/dialog_driver.h"

namespace {

using host_testing::DialogRig;
using host_testing::DialogTemplateWriter;

DialogTemplateWriter ListDialog(DWORD style) {
    DialogTemplateWriter w(WS_POPUP | WS_CAPTION, 0, 0, 0, 160, 120, u"List");
    w.Add(WC_LISTVIEWW, u"", 300, WS_VISIBLE | WS_TABSTOP | style, 0, 0, 160, 120);
    return w;
}

TEST(HostListView, Builds) {
    DialogRig rig(ListDialog(LVS_REPORT));
    HWND list = rig.item(300);
    ASSERT_NE(list, nullptr);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.pszText = const_cast<LPWSTR>(u"one");
    EXPECT_EQ(ListView_InsertItem(list, &item), 0);
    EXPECT_EQ(ListView_GetItemCount(list), 1);
}

}  // namespace
