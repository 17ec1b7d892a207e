// What the common controls offer the host's other services (GDI's image
// lists) and the test driver.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace host::commctrl {

// Destroys an image list a control owned (a list view without
// LVS_SHAREIMAGELISTS going away). GDI's image lists install it; until
// then owned lists are only forgotten.
using ImageListDestroyer = std::function<void(HIMAGELIST)>;
void SetImageListDestroyer(ImageListDestroyer destroyer);
void DestroyOwnedImageList(HIMAGELIST list);

// ---- List views, acted on as a user would (each on the control's thread) ----
// A tap on item `index` (its label; on the check box when `on_check`): the
// selection moves, the parent hears it. False for no such item.
bool TapListViewItem(HWND list, int index, bool on_check = false);
// A double tap: the item is selected and activated.
bool ActivateListViewItem(HWND list, int index);
// A tap on the header of column `column` (report view).
bool TapListViewColumn(HWND list, int column);
// Ends the label edit under way, keeping the typed text (`commit`) or not.
bool EndListViewLabelEdit(HWND list, bool commit);
// An item's texts as shown (callback texts asked of the parent), one per
// column (at least one).
std::vector<std::u16string> ListViewRow(HWND list, int index);

}  // namespace host::commctrl
