// Focus, tab order, groups, the default button and IsDialogMessageW.
#include "dialogs/dialog_navigation.h"

#include <vector>

#include "core/win_result.h"
#include "dialogs/dialog_scroll.h"
#include "dialogs/dialog_state.h"

namespace host::dialogs {
namespace {

// Turns keyboard messages into dialog behaviour and keeps track of the focused control and the
// default button. IsDialogMessageW passes key presses to HandleKey, which asks the focused control
// through WM_GETDLGCODE what it wants to keep and otherwise moves the focus or sends a command;
// messages not taken are translated and dispatched. Moves search a list built afresh from the
// window order, so no tab order can go stale. The saved focus and the default id live in the
// dialog's record.
DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }

// Looks at the window's own style bits, not at its ancestors. Dialogs are created hidden and ask
// for their first tab stop before they are shown; a test that included the parents would find no
// usable control then.
bool Usable(HWND hwnd) {
    const DWORD style = StyleOf(hwnd);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Direct children only: a control parent counts as one entry here, while KeyOrder replaces it with
// its contents.
std::vector<HWND> Controls(HWND dialog) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
}

bool IsControlParent(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) != 0; }

// The controls the keys move through: a visible control parent (a sheet's
// page) stands for its own controls, in their order.
void AppendKeyOrder(HWND parent, std::vector<HWND>& out) {
    for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if (IsControlParent(c)) {
            // A hidden or disabled page drops out with everything in it. Plain controls are listed
            // even when unusable, so that Step can still find its starting place; its filter
            // passes over them.
            if (Usable(c)) AppendKeyOrder(c, out);
        } else {
            out.push_back(c);
        }
    }
}

std::vector<HWND> KeyOrder(HWND dialog) {
    std::vector<HWND> out;
    AppendKeyOrder(dialog, out);
    return out;
}

// With a message, the control can answer for that particular key; without one, the question is a
// general one.
UINT CodeOf(HWND control, const MSG* msg = nullptr) {
    return static_cast<UINT>(
        SendMessageW(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

// The next (or previous) control after `from` in `order` that `fits`,
// wrapping round; `from` itself when no other fits.
template <typename Fits>
HWND Step(const std::vector<HWND>& order, HWND from, bool previous, Fits fits) {
    const int n = static_cast<int>(order.size());
    if (n == 0) return nullptr;
    // Stays -1 when `from` is null or not in the list; the search then begins at the first entry,
    // or at the last when going back.
    int at = -1;
    for (int i = 0; i < n; ++i) {
        if (order[static_cast<size_t>(i)] == from) at = i;
    }
    for (int k = 1; k <= n; ++k) {
        // Adding n again keeps the index in range, since the remainder of a negative number is
        // negative: from 0 back by 1 among 4, (-1 % 4 + 4) % 4 is 3. At k == n the search is back
        // at `from`.
        int i = at < 0 ? (previous ? n - k : k - 1) : ((at + (previous ? -k : k)) % n + n) % n;
        HWND c = order[static_cast<size_t>(i)];
        if (fits(c)) return c;
    }
    return from;
}

// Enter chooses the focused push button, else the default button.
void PressEnter(HWND dialog) {
    HWND focus = GetFocus();
    HWND button = nullptr;
    // Either flag marks a push button, default or not. Focus on another kind of control, or
    // outside the dialog, leads to the default button.
    if (focus != nullptr && IsChild(dialog, focus) && (CodeOf(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
        button = focus;
    }
    int id = button ? GetDlgCtrlID(button) : 0;
    if (button == nullptr) {
        LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
        // Without a default id the command falls back to IDOK, and it is sent even when no such
        // control exists, with a null handle.
        id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
        button = GetDlgItem(dialog, id);
    }
    if (button != nullptr && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// The dialog hears IDCANCEL even without a Cancel button; only a disabled one holds it back,
// silently, where Enter beeps.
void PressEscape(HWND dialog) {
    HWND cancel = GetDlgItem(dialog, IDCANCEL);
    if (cancel != nullptr && !IsWindowEnabled(cancel)) return;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
}

void MoveInGroup(HWND dialog, HWND focus, bool previous) {
    HWND next = GetNextDlgGroupItem(dialog, focus, previous);
    // Step hands back the starting control when nothing else in the group fits, and that must not
    // count as a move, or a lone radio button would be clicked.
    if (next == nullptr || next == focus) return;
    FocusControl(dialog, next);
    // Arrows check automatic radio buttons as they reach them.
    if ((CodeOf(next) & DLGC_RADIOBUTTON) && (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        SendMessageW(next, BM_CLICK, 0, 0);
}

// A key the dialog manager handles; false when the control wants it.
bool HandleKey(HWND dialog, const MSG& msg) {
    HWND focus = GetFocus();
    // With the focus elsewhere no control can claim the key, so Tab enters the dialog at its first
    // or last stop and arrows are left alone.
    const bool inside = focus != nullptr && IsChild(dialog, focus);
    const UINT code = inside ? CodeOf(focus, &msg) : 0;
    if (code & DLGC_WANTALLKEYS) return false;
    switch (msg.wParam) {
        case VK_TAB: {
            if (code & DLGC_WANTTAB) return false;
            HWND next = GetNextDlgTabItem(dialog, inside ? focus : nullptr, GetKeyState(VK_SHIFT) < 0);
            if (next != nullptr) FocusControl(dialog, next);
            return true;
        }
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if ((code & DLGC_WANTARROWS) || !inside) return false;
            MoveInGroup(dialog, focus, msg.wParam == VK_LEFT || msg.wParam == VK_UP);
            return true;
        case VK_RETURN:
            // Enter and Escape heed only DLGC_WANTALLKEYS, tested above; Tab and the arrows have
            // flags of their own.
            PressEnter(dialog);
            return true;
        case VK_ESCAPE:
            PressEscape(dialog);
            return true;
        default:
            return false;
    }
}

}  // namespace

void FocusControl(HWND dialog, HWND control) {
    if (control == nullptr) return;
    SetFocus(control);
    // A dialog (or a page inside it) that scrolls brings the control into view.
    ScrollIntoView(GetParent(control), control);
    // Controls that hold editable text have all of it selected, so typing replaces it.
    if (CodeOf(control) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
    WithDialog(dialog, [control](DialogRecord& r) { r.saved_focus = control; });
}

// Focus outside the dialog leaves the earlier saved control in place.
void SaveFocus(HWND dialog) {
    HWND focus = GetFocus();
    if (focus != nullptr && IsChild(dialog, focus))
        WithDialog(dialog, [focus](DialogRecord& r) { r.saved_focus = focus; });
}

void RestoreFocus(HWND dialog) {
    DialogRecord record;
    if (!ReadDialog(dialog, &record)) return;
    HWND target = record.saved_focus;
    // The saved control may have been destroyed, hidden or disabled since; the first tab stop then
    // takes its place.
    if (target == nullptr || !IsChild(dialog, target) || !Usable(target))
        target = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (target != nullptr && target != GetFocus()) {
        FocusControl(dialog, target);
    } else if (target == nullptr && GetFocus() != dialog) {
        SetFocus(dialog);  // a dialog without controls to focus keeps the focus itself
    }
}

// An id set explicitly wins over what the buttons say. Otherwise the first direct child that
// reports itself as default is used, and 0 means there is none.
int DefaultButtonId(HWND dialog) {
    DialogRecord record;
    if (ReadDialog(dialog, &record) && record.default_id != 0) return record.default_id;
    for (HWND c : Controls(dialog)) {
        if (CodeOf(c) & DLGC_DEFPUSHBUTTON) return GetDlgCtrlID(c);
    }
    return 0;
}

void SetDefaultButton(HWND dialog, int id) {
    // Has to be read before the record changes, or the new id would come back and the old button
    // would keep its default look.
    const int old = DefaultButtonId(dialog);
    if (HWND old_button = old ? GetDlgItem(dialog, old) : nullptr) {
        if (CodeOf(old_button) & DLGC_DEFPUSHBUTTON) SendMessageW(old_button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
    if (HWND button = GetDlgItem(dialog, id)) {
        // The style goes only to a push button that is not the default yet, so other kinds of
        // control with this id keep theirs. The id is recorded in either case.
        if (CodeOf(button) & DLGC_UNDEFPUSHBUTTON) SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
    WithDialog(dialog, [id](DialogRecord& r) { r.default_id = id; });
}

}  // namespace host::dialogs

using namespace host::dialogs;

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    if (!IsWindow(hDlg)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, HWND{nullptr});
    // When no control qualifies, the answer is hCtl itself, so null if null was passed.
    return Step(KeyOrder(hDlg), hCtl, bPrevious != FALSE,
                [](HWND c) { return Usable(c) && (StyleOf(c) & WS_TABSTOP); });
}

HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
    if (!IsWindow(hDlg)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, HWND{nullptr});
    // The group of `hCtl`: from the nearest WS_GROUP at or before it to the
    // next WS_GROUP.
    std::vector<HWND> all = Controls(hDlg);
    // Collects one group at a time and stops at the next WS_GROUP once hCtl was seen. With A and C
    // starting groups in A B C D, asking for B stops at C with A B; asking for D drops A B at C
    // and ends with C D.
    std::vector<HWND> group;
    for (HWND c : all) {
        if (StyleOf(c) & WS_GROUP) {
            bool seen = false;
            for (HWND g : group) seen = seen || g == hCtl;
            if (seen) break;
            group.clear();
        }
        group.push_back(c);
    }
    return Step(group, hCtl, bPrevious != FALSE, Usable);
}

// TRUE tells the message loop that the message is finished, either taken as a key or already
// dispatched here, so the caller must not dispatch it again.
BOOL IsDialogMessageW(HWND hDlg, LPMSG lpMsg) {
    if (lpMsg == nullptr || hDlg == nullptr) return FALSE;
    if (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)) return FALSE;
    switch (lpMsg->message) {
        case WM_KEYDOWN:
            if (HandleKey(hDlg, *lpMsg)) return TRUE;
            break;
        case WM_CHAR: {
            // The characters of keys the dialog manager took are dropped.
            const WPARAM c = lpMsg->wParam;
            HWND focus = GetFocus();
            const UINT code = (focus && IsChild(hDlg, focus)) ? CodeOf(focus, lpMsg) : 0;
            // Mirrors HandleKey: DLGC_WANTTAB lets a control keep Tab, while Enter and Escape
            // (0x1B) get through only with DLGC_WANTALLKEYS. The two tests must change together,
            // or a control could receive the character of a key it was never given.
            if (!(code & DLGC_WANTALLKEYS) && ((c == u'\t' && !(code & DLGC_WANTTAB)) || c == u'\r' || c == 0x1B))
                return TRUE;
            break;
        }
        default:
            break;
    }
    TranslateMessage(lpMsg);
    DispatchMessageW(lpMsg);
    return TRUE;
}
