// What the common controls offer the host's other services (GDI's image
// lists) and the test driver.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "commctrl/hooks/control_views.h"

namespace host::commctrl {

// Destroys an image list a control owned (a list view without
// LVS_SHAREIMAGELISTS going away) with ImageList_Destroy, or hands it to the
// destroyer set here (tests); null restores ImageList_Destroy.
using ImageListDestroyer = std::function<void(HIMAGELIST)>;
void SetImageListDestroyer(ImageListDestroyer destroyer);
void DestroyOwnedImageList(HIMAGELIST list);

// ---- List views, acted on as a user would (each on the control's thread) ----
// A tap on item `index` (its label; on the check box when `on_check`): the
// selection moves, the parent hears it. False for no such item.
bool TapListViewItem(HWND list, int index, bool on_check = false);
// A double tap: the item is selected and activated.
bool ActivateListItem(HWND list, int index);
// A tap on the header of column `column` (report view).
bool TapListColumn(HWND list, int column);
// Ends the label edit under way, keeping the typed text (`commit`) or not.
bool EndListLabelEdit(HWND list, bool commit);
// An item's texts as shown (callback texts asked of the parent), one per
// column (at least one).
std::vector<std::u16string> ListRow(HWND list, int index);

// ---- Tab controls ----
// A tap on tab `index` (TCN_SELCHANGING, then TCN_SELCHANGE unless refused).
bool TapTab(HWND tab, int index);
// The row as it shows: the first tab in view, the scrolling arrows (empty
// when every tab fits) and, per tab, whether it shows whole clear of them.
TabRowView ShownTabs(HWND tab);

// ---- Command bars and menu bars ----
std::vector<BarButtonView> BarButtons(HWND bar);
// A tap on the button with this command; false when there is none or it
// is disabled or hidden.
bool PressBarButton(HWND bar, int command);
// A tap on the menu button with this title (ampersands ignored): its pop-up
// menu opens (answered by the pop-up menu handler).
bool OpenBarMenu(HWND bar, std::u16string_view title);
// A tap on a caption button of a command bar.
bool PressBarAdornment(HWND bar, BarAdornment which);

}  // namespace host::commctrl
