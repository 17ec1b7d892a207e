// Test driving of the common controls, sheets, command bars and menu bars.
#include "host_testing/common_controls_driver.h"

#include <utility>

#include "commctrl/commctrl_services.h"
#include "shellui/shellui_services.h"

namespace host_testing {
namespace {

// Ties a sheet button to its two numbers: psbtn goes into PSM_PRESSBUTTON, while id finds the
// button's control window.
struct ButtonOf {
    SheetButton button;
    int psbtn;
    int id;
};
const ButtonOf kSheetButtons[] = {
    {SheetButton::kBack, PSBTN_BACK, IDC_PSBACK},       {SheetButton::kNext, PSBTN_NEXT, IDC_PSNEXT},
    {SheetButton::kFinish, PSBTN_FINISH, IDC_PSFINISH}, {SheetButton::kOk, PSBTN_OK, IDOK},
    {SheetButton::kApply, PSBTN_APPLYNOW, IDC_PSAPPLY}, {SheetButton::kCancel, PSBTN_CANCEL, IDCANCEL},
    {SheetButton::kHelp, PSBTN_HELP, IDC_PSHELP},
};

// The reference points into the static table, so it stays valid after the call. A button that is
// not in the table gets the first entry, kBack.
const ButtonOf& Lookup(SheetButton button) {
    for (const ButtonOf& b : kSheetButtons) {
        if (b.button == button) return b;
    }
    return kSheetButtons[0];
}

}  // namespace

// Compares without regard to case and returns the first match, or -1 when there is none. The text
// is copied first because a string view need not end in the null that _wcsicmp reads up to.
int FindListItem(HWND list, std::u16string_view text) {
    const std::vector<std::u16string> labels = ListLabels(list);
    const std::u16string wanted(text);
    for (size_t i = 0; i < labels.size(); ++i) {
        if (_wcsicmp(labels[i].c_str(), wanted.c_str()) == 0) return static_cast<int>(i);
    }
    return -1;
}

bool SelectListItem(HWND list, int index) { return host::commctrl::TapListViewItem(list, index, false); }
bool ActivateListItem(HWND list, int index) { return host::commctrl::ActivateListItem(list, index); }

bool IsListItemChecked(HWND list, int index) {
    // A list view keeps its check box as a state image index in bits 12 to 15, where 1 is
    // unchecked and 2 is checked. A state of 0x2000 shifted right by 12 gives 2.
    return (SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_STATEIMAGEMASK) >> 12) == 2;
}

// Taps only while the state differs from the wanted one, so an item that already matches is not
// touched. It makes at most two taps and then reads the state again, so true means that the item
// really has the wanted state.
bool CheckListItem(HWND list, int index, bool checked) {
    for (int tries = 0; tries < 2 && IsListItemChecked(list, index) != checked; ++tries) {
        if (!host::commctrl::TapListViewItem(list, index, true)) return false;
    }
    return IsListItemChecked(list, index) == checked;
}

bool TapListColumn(HWND list, int column) { return host::commctrl::TapListColumn(list, column); }
bool EndListLabelEdit(HWND list, bool commit) { return host::commctrl::EndListLabelEdit(list, commit); }
std::vector<std::u16string> ListRow(HWND list, int index) { return host::commctrl::ListRow(list, index); }

// The count is read once, before the loop, so items added while the rows are being read are not
// included.
std::vector<std::vector<std::u16string>> ListRows(HWND list) {
    std::vector<std::vector<std::u16string>> rows;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) rows.push_back(ListRow(list, i));
    return rows;
}

std::vector<std::u16string> ListLabels(HWND list) {
    std::vector<std::u16string> labels;
    // A row without columns still adds an empty label. This keeps label positions equal to item
    // indexes, which FindListItem relies on.
    for (const auto& row : ListRows(list)) labels.push_back(row.empty() ? std::u16string() : row[0]);
    return labels;
}

std::vector<int> SelectedListItems(HWND list) {
    std::vector<int> selected;
    // LVM_GETNEXTITEM searches after the index it is given, so -1 begins at the first item and
    // each result is the next starting point. With items 1 and 3 selected it yields 1, 3 and then
    // -1, which ends the loop.
    for (int i = -1; (i = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i),
                                                        MAKELPARAM(LVNI_SELECTED, 0)))) >= 0;) {
        selected.push_back(i);
    }
    return selected;
}

bool TapTab(HWND tab, int index) { return host::commctrl::TapTab(tab, index); }

TabRowView ShownTabs(HWND tab) { return host::commctrl::ShownTabs(tab); }

HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

// Goes through the sheet's own message and not through a click, so it does not check whether the
// button is shown or enabled; SheetButtonEnabled answers that.
bool PressSheetButton(HWND sheet, SheetButton button) {
    return SendMessageW(sheet, PSM_PRESSBUTTON, static_cast<WPARAM>(Lookup(button).psbtn), 0) != 0;
}

HWND SheetTabs(HWND sheet) { return reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETTABCONTROL, 0, 0)); }

bool SheetButtonEnabled(HWND sheet, SheetButton button) {
    HWND control = GetDlgItem(sheet, Lookup(button).id);
    // A button the sheet does not have, or one that is hidden, counts as not enabled.
    return control != nullptr && IsWindowVisible(control) && IsWindowEnabled(control);
}

std::vector<BarButtonView> BarButtons(HWND bar) { return host::commctrl::BarButtons(bar); }
bool PressBarButton(HWND bar, int command) { return host::commctrl::PressBarButton(bar, command); }
bool OpenBarMenu(HWND bar, std::u16string_view title) { return host::commctrl::OpenBarMenu(bar, title); }
bool PressBarAdornment(HWND bar, BarAdornment which) { return host::commctrl::PressBarAdornment(bar, which); }

ImageListRelease::ImageListRelease(std::function<void(HIMAGELIST)> destroyed) {
    host::commctrl::SetImageListDestroyer(std::move(destroyed));
}
// Sets no destroyer instead of restoring an earlier one, so two of these objects should not
// overlap.
ImageListRelease::~ImageListRelease() { host::commctrl::SetImageListDestroyer(nullptr); }

// Applies from construction until the destructor sets the count and error back to zero, whether or
// not the failures were used up.
MenuBarFailure::MenuBarFailure(int count, DWORD error) { host::shellui::FailMenuBars(count, error); }
MenuBarFailure::~MenuBarFailure() { host::shellui::FailMenuBars(0, 0); }

void SetInputPanel(bool up) { host::shellui::SetInputPanel(up); }
bool InputPanelUp() { return host::shellui::InputPanelUp(); }

}  // namespace host_testing
