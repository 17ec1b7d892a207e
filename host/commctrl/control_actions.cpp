// A user's acts on the common controls, for the test driver: each runs on
// the control's thread and holds the control's state while it runs.
#include <aygshell.h>

#include <algorithm>

#include "commctrl/command_bar.h"
#include "commctrl/commctrl_services.h"
#include "commctrl/list_view.h"
#include "commctrl/tab_control.h"
#include "window/window_hooks.h"

namespace host::commctrl {
namespace {

// Compares without regard to case, as window class names are matched. A handle that is no window
// gives a name length of 0 and so the answer false.
bool IsClass(HWND hwnd, LPCWSTR name) {
    WCHAR found[32];
    return GetClassNameW(hwnd, found, 32) > 0 && _wcsicmp(found, name) == 0;
}

// Both classes must keep a CommandBarState, since the callers below cast the control's state to
// that type once this says yes.
bool IsBar(HWND hwnd) { return IsClass(hwnd, TOOLBARCLASSNAMEW) || IsClass(hwnd, MENUBAR_CLASSW); }

// Runs `work` with the state of a control of class `name` on its thread.
template <typename State, typename Work>
bool WithControl(HWND hwnd, bool (*is_kind)(HWND), Work work) {
    // Stays false when a check below turns the call away, so a refused control and a `work` that
    // answers false look the same to the caller.
    bool done = false;
    // The lambda works on this function's locals by reference, so it relies on the call having
    // finished before RunOnWindowThread returns.
    const bool ran = RunOnWindowThread(hwnd, [&] {
        // Checked on the control's own thread, where the window can't go away between the check
        // and the use. A disabled control refuses, as it would refuse a tap.
        if (!IsWindow(hwnd) || !is_kind(hwnd) || !IsWindowEnabled(hwnd)) return;
        // The shared reference keeps the state alive even if a message sent by `work` makes the
        // parent destroy the control.
        const std::shared_ptr<ControlBase> keep = controls::ControlStateRef(hwnd);
        if (!keep) return;
        // Nothing ties State to `is_kind` but the caller: a kind check paired with the wrong type
        // would make this cast read foreign memory.
        done = work(*static_cast<State*>(keep.get()));
    });
    return ran && done;
}

bool IsListView(HWND hwnd) { return IsClass(hwnd, WC_LISTVIEWW); }
bool IsTab(HWND hwnd) { return IsClass(hwnd, WC_TABCONTROLW); }

std::u16string WithoutAmpersands(std::u16string text) {
    // Takes out every ampersand, so "&File" becomes "File" and a doubled "A&&B" becomes "AB".
    std::erase(text, u'&');
    return text;
}

}  // namespace

// True means the tap was sent, not that the selection changed: the mouse messages' answers are not
// looked at.
bool TapListViewItem(HWND list, int index, bool on_check) {
    return WithControl<ListViewState>(list, IsListView, [&](ListViewState& state) {
        if (!ValidItem(list, state, index)) return false;
        RECT r{};
        ItemRect(list, state, index, on_check ? LVIR_ICON : LVIR_LABEL, &r);
        if (on_check) {
            // Without the check box style there is nothing before the icon to tap.
            if (!(state.ex_style & LVS_EX_CHECKBOXES)) return false;
            r.right = r.left;  // the check box lies just before the icon
            r.left -= MetricsOf(list, state).small_icon;
        }
        EnsureVisible(list, state, index);
        // Measured after EnsureVisible, since scrolling moves the item and the tap must land where
        // it lies now.
        ItemRect(list, state, index, on_check ? LVIR_ICON : LVIR_LABEL, &r);
        // The middle of the check box: with the icon's left at 20 and small icons 16 wide, the box
        // spans 4 to 20 and the tap falls at 12.
        const int x = on_check ? static_cast<int>(r.left) - MetricsOf(list, state).small_icon / 2
                               : static_cast<int>(r.left + r.right) / 2;
        const int y = static_cast<int>(r.top + r.bottom) / 2;
        SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        return true;
    });
}

bool ActivateListItem(HWND list, int index) {
    return WithControl<ListViewState>(list, IsListView, [&](ListViewState& state) {
        if (!ValidItem(list, state, index)) return false;
        // Scrolls before measuring, so that the point of the taps lies on the item in its new
        // place.
        EnsureVisible(list, state, index);
        RECT r{};
        ItemRect(list, state, index, LVIR_LABEL, &r);
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // A double tap: the first tap selects, the second activates.
        SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(list, WM_LBUTTONUP, 0, at);
        SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        SendMessageW(list, WM_LBUTTONUP, 0, at);
        return true;
    });
}

bool TapListColumn(HWND list, int column) {
    return WithControl<ListViewState>(list, IsListView, [&](ListViewState& state) {
        if (ViewOf(list) != LVS_REPORT || column < 0 || static_cast<size_t>(column) >= state.columns.size())
            return false;
        // Header positions move with the horizontal scroll. With the origin at 30 and widths 100
        // and 60, column 1 is tapped at -30 + 100 + 30 = 100.
        int x = -static_cast<int>(state.origin.x);
        for (int c = 0; c < column; ++c) x += state.columns[static_cast<size_t>(c)].width;
        x += state.columns[static_cast<size_t>(column)].width / 2;
        SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, MetricsOf(list, state).header / 2));
        SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(x, MetricsOf(list, state).header / 2));
        return true;
    });
}

bool EndListLabelEdit(HWND list, bool commit) {
    return WithControl<ListViewState>(list, IsListView, [&](ListViewState& state) {
        // A negative index means no label is being edited, so there is nothing to end.
        if (state.editing < 0) return false;
        EndLabelEdit(list, state, commit);
        return true;
    });
}

std::vector<std::u16string> ListRow(HWND list, int index) {
    std::vector<std::u16string> row;
    WithControl<ListViewState>(list, IsListView, [&](ListViewState& state) {
        if (!ValidItem(list, state, index)) return false;
        // A list without columns still has its items' labels, read as column 0.
        const int columns = std::max<int>(1, static_cast<int>(state.columns.size()));
        for (int c = 0; c < columns; ++c) row.push_back(ItemText(list, state, index, c));
        return true;
    });
    // Empty when the index is not valid or the control refused, as a disabled list does.
    return row;
}

bool TapTab(HWND tab, int index) {
    return WithControl<TabState>(tab, IsTab, [&](TabState& state) { return ChooseTab(tab, state, index); });
}

TabRowView ShownTabs(HWND tab) {
    TabRowView out;
    WithControl<TabState>(tab, IsTab, [&](TabState& state) {
        const TabRow row = TabRowOf(tab, state);
        // The stored first tab counts only while the row scrolls; when all tabs fit, the row
        // starts at tab 0.
        out.first = row.scrolls ? state.first : 0;
        out.arrows = row.arrows;
        for (int i = 0; i < static_cast<int>(state.items.size()); ++i) {
            const RECT r = TabRect(tab, state, i);
            // Touching an edge still counts as whole: with the shown part from 0 to 180, a tab
            // from 120 to 180 is whole and one from 170 to 230 is not.
            out.whole.push_back(r.left >= row.row.left && r.right <= row.shown_right);
        }
        return true;
    });
    return out;
}

std::vector<BarButtonView> BarButtons(HWND bar) {
    std::vector<BarButtonView> out;
    // Goes round WithControl, which refuses disabled windows: a disabled bar can still be read.
    // Hidden buttons and separators are listed too, told apart by their state and style.
    RunOnWindowThread(bar, [&] {
        if (!IsBar(bar)) return;
        const std::shared_ptr<ControlBase> keep = controls::ControlStateRef(bar);
        if (!keep) return;
        const auto& state = *static_cast<CommandBarState*>(keep.get());
        for (size_t i = 0; i < state.buttons.size(); ++i) {
            const BarButton& b = state.buttons[i];
            out.push_back({b.command, b.state, b.style, b.image, b.text, b.popup != nullptr,
                           BarButtonRect(bar, state, static_cast<int>(i)), ToolTipOf(state, static_cast<int>(i))});
        }
    });
    return out;
}

bool PressBarButton(HWND bar, int command) {
    return WithControl<CommandBarState>(
        bar, IsBar, [&](CommandBarState& state) { return PressBarButton(bar, state, IndexOfCommand(state, command)); });
}

bool OpenBarMenu(HWND bar, std::u16string_view title) {
    return WithControl<CommandBarState>(bar, IsBar, [&](CommandBarState& state) {
        for (size_t i = 0; i < state.buttons.size(); ++i) {
            const BarButton& b = state.buttons[i];
            // Ampersands go from both sides, so "File" finds "&File". Case matters, buttons
            // without a pop-up are passed over, and the first match wins.
            if (b.popup && WithoutAmpersands(b.text) == WithoutAmpersands(std::u16string(title))) {
                return PressBarButton(bar, state, static_cast<int>(i));
            }
        }
        return false;
    });
}

bool PressBarAdornment(HWND bar, BarAdornment which) {
    // The cast goes by number, so BarAdornment and Adornment must give the same button the same
    // value.
    return WithControl<CommandBarState>(
        bar, IsBar, [&](CommandBarState& state) { return PressAdornment(bar, state, static_cast<Adornment>(which)); });
}

}  // namespace host::commctrl
