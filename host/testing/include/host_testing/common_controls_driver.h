// Test driving of the common controls, property sheets, command bars and
// the shell's menu bar: acting as a user would (each act runs on the
// control's thread, through the control's own messages) and reading what
// they show.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "control_views.h"

namespace host_testing {

// What a tab row and a command bar show are the controls' own records
// (control_views.h).
using host::commctrl::BarAdornment;
using host::commctrl::BarButtonView;
using host::commctrl::TabRowView;

// ---- List views ----------------------------------------------------------------------
// The first item whose label is exactly `text` (case-insensitive), or -1.
int FindListItem(HWND list, std::u16string_view text);
// A tap on the item: it becomes the selected and focused item.
bool SelectListItem(HWND list, int index);
// A double tap: selected, then activated (LVN_ITEMACTIVATE).
bool ActivateListItem(HWND list, int index);
// Taps the item's check box until it shows `checked`.
bool CheckListItem(HWND list, int index, bool checked);
bool IsListItemChecked(HWND list, int index);
// A tap on a report view's column header.
bool TapListColumn(HWND list, int column);
// Ends a label edit, keeping or dropping the typed text.
bool EndListLabelEdit(HWND list, bool commit);
// The texts an item shows, one per column (callback texts asked of the parent).
std::vector<std::u16string> ListRow(HWND list, int index);
std::vector<std::vector<std::u16string>> ListRows(HWND list);
// The labels of every item, in order.
std::vector<std::u16string> ListLabels(HWND list);
std::vector<int> SelectedListItems(HWND list);

// ---- Tab controls and property sheets ---------------------------------------------------------
bool TapTab(HWND tab, int index);
TabRowView ShownTabs(HWND tab);
// The sheet's current page (null once a modeless sheet ended).
HWND CurrentPage(HWND sheet);
enum class SheetButton { kBack, kNext, kFinish, kOk, kApply, kCancel, kHelp };
// Presses one of the sheet's buttons (PSM_PRESSBUTTON, sent on the sheet's thread).
bool PressSheetButton(HWND sheet, SheetButton button);
// The sheet's tab control (null in a wizard).
HWND SheetTabs(HWND sheet);
// Whether the sheet shows this button enabled (a wizard's Next, Finish, ...).
bool SheetButtonEnabled(HWND sheet, SheetButton button);

// ---- Command bars and menu bars -----------------------------------------------------------------
std::vector<BarButtonView> BarButtons(HWND bar);
// A tap on the button with this command.
bool PressBarButton(HWND bar, int command);
// Opens the menu button with this title; a PopupMenuScript (menu_script.h)
// chooses in it, and the command reaches the bar's owner once its thread
// pumps.
bool OpenBarMenu(HWND bar, std::u16string_view title);
// A tap on a caption button of a command bar.
bool PressBarAdornment(HWND bar, BarAdornment which);

// ---- Image lists the controls own ---------------------------------------------------------
// While alive, every image list a control destroys (a list view without
// LVS_SHAREIMAGELISTS going away) is handed to `destroyed` instead.
class ImageListRelease {
public:
    explicit ImageListRelease(std::function<void(HIMAGELIST)> destroyed);
    ImageListRelease(const ImageListRelease&) = delete;
    ImageListRelease& operator=(const ImageListRelease&) = delete;
    ~ImageListRelease();
};

// ---- The shell ---------------------------------------------------------------------------------
// While alive, the next `count` SHCreateMenuBar calls fail with `error`.
class MenuBarFailure {
public:
    explicit MenuBarFailure(int count = 1, DWORD error = ERROR_NOT_ENOUGH_MEMORY);
    MenuBarFailure(const MenuBarFailure&) = delete;
    MenuBarFailure& operator=(const MenuBarFailure&) = delete;
    ~MenuBarFailure();
};
// The input panel, as the user leaves it and SHInitDialog/SHHandleWM* see it.
void SetInputPanel(bool up);
bool InputPanelUp();

}  // namespace host_testing
