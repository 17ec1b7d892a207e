// Test driving of dialogs and controls: templates built in code, finding
// dialogs and controls, acting on them as a user would (each action runs on
// the control's thread, through the control's own messages), reading their
// texts and states, and running until a dialog appears or ends.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "dialog_event.h"
#include "host_testing/device.h"
#include "host_testing/dialog_template.h"

namespace host_testing {

// A written template, kept DWORD-aligned for the Indirect calls.
class DialogTemplate {
public:
    explicit DialogTemplate(const DialogTemplateWriter& writer, bool extended = false);
    LPCDLGTEMPLATEW get() const { return reinterpret_cast<LPCDLGTEMPLATEW>(words_.data()); }
    size_t size() const { return size_; }

private:
    std::vector<DWORD> words_;
    size_t size_ = 0;
};

// A modeless dialog made from a template on the calling thread and shown
// (its first notifications cleared), whose
// procedure records what its controls tell it (WM_COMMAND, WM_DRAWITEM,
// WM_CTLCOLOR*, WM_VSCROLL/WM_HSCROLL, WM_HELP, WM_NOTIFY) and answers
// messages as the test sets. Destroyed with the rig.
class DialogRig {
public:
    struct Note {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };

    explicit DialogRig(const DialogTemplateWriter& writer, HWND owner = nullptr, bool extended = false);
    DialogRig(const DialogRig&) = delete;
    DialogRig& operator=(const DialogRig&) = delete;
    ~DialogRig();

    HWND dialog() const { return dialog_; }
    HWND item(int id) const { return GetDlgItem(dialog_, id); }
    // The focus WM_INITDIALOG proposed.
    HWND proposed_focus() const { return proposed_focus_; }

    std::vector<Note> notes() const { return notes_; }
    // WM_COMMAND notifications as (id, code) pairs.
    std::vector<std::pair<int, int>> Commands() const;
    void Clear() { notes_.clear(); }
    // The dialog procedure answers `message` with TRUE and DWL_MSGRESULT
    // `result` (messages answered directly, such as WM_CTLCOLOR*, return
    // `result` itself).
    void Answer(UINT message, LONG_PTR result);

private:
    static BOOL CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    DialogTemplate template_;
    HWND dialog_ = nullptr;
    HWND proposed_focus_ = nullptr;
    std::vector<Note> notes_;
    std::vector<std::pair<UINT, LONG_PTR>> answers_;
};

// ---- Finding ---------------------------------------------------------------------------
// The topmost dialog (of any thread) with this title (empty: any), or null.
HWND FindDialog(std::u16string_view title = {});
// A dialog's control by id (null when it has none); by text and class.
HWND FindControl(HWND dialog, int id);
HWND FindControl(HWND dialog, std::u16string_view text, std::u16string_view class_name = {});

// ---- Acting ------------------------------------------------------------------------------
// A tap on a button (BM_CLICK), a static with SS_NOTIFY or any other control
// (pointer down and up at its centre). False when the control is disabled
// or gone.
bool Click(HWND control);
// Clicks a check box or radio button until it shows `check` (BST_*); false
// when it never does (a button that does not check itself).
bool SetCheck(HWND button, UINT check);
// Gives the control the focus and types `text` (WM_CHAR each), as keys would.
bool Type(HWND control, std::u16string_view text);
// Chooses the list box or combo box item with exactly this text, as a user
// picking it from the list.
bool Choose(HWND control, std::u16string_view item);
bool ChooseIndex(HWND control, int index);
// A move of a scroll bar: a scroll-bar control tells its parent, a window's
// own bar (`vertical` picks which) tells the window. `position` is for
// SB_THUMBPOSITION/SB_THUMBTRACK.
bool Scroll(HWND target, int code, int position = 0, bool vertical = true);
// Keys go through the thread's loop (and so IsDialogMessageW): PressKey in
// window_driver.h posts them to the focus window of `hwnd`'s thread.
void PressDialogKey(HWND dialog, UINT vk);
// The caption's OK and help buttons of a Windows CE window.
bool PressCaptionOk(HWND hwnd);
bool PressCaptionHelp(HWND hwnd);

// ---- Reading --------------------------------------------------------------------------------
std::u16string ControlText(HWND control);  // through WM_GETTEXT
UINT CheckState(HWND button);              // BM_GETCHECK
// The selected item of a list box or combo box (-1: none).
int Selection(HWND control);
std::vector<std::u16string> Items(HWND control);
// The control that has the focus on `dialog`'s thread.
HWND FocusOf(HWND dialog);

// ---- Running ---------------------------------------------------------------------------------
// Pumps the calling thread until a visible dialog with this title exists;
// null when none appeared within `timeout` (real time).
HWND RunUntilDialog(std::u16string_view title, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Pumps until the dialog is hidden or destroyed.
bool RunUntilDialogEnds(HWND dialog, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Advances the manual clock until a visible dialog with this title exists
// (for dialogs that a timer brings up); `waiters` as ManualClock::AdvanceUntil.
HWND AdvanceUntilDialog(ManualClock& clock, std::u16string_view title, uint64_t step_ms = 10, size_t waiters = 1);

// What happened to a dialog is the dialog manager's own record (dialog_event.h).
using host::DialogEvent;

// While alive, runs scripted actions on dialogs from their own thread: each
// action runs once, when a dialog with its title (empty: any) first goes
// idle in its modal loop or, for a modeless one, right after WM_INITDIALOG.
// Also records every dialog event.
//
// When a modal loop first goes idle depends on how fast everything else
// runs: a loop kept busy by a quick peer may never idle. An action that must
// come at a fixed point of a program's run hangs on a dialog's end instead
// (OnDialogEnd), which the program reaches at one place of its code.
class DialogScript {
public:
    using Action = std::function<void(HWND dialog)>;
    struct Event {
        HWND dialog;
        DialogEvent event;
        std::u16string title;
    };

    DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;
    ~DialogScript();

    void OnDialog(std::u16string title, Action action);
    // Runs `action` once, when a dialog with this title (empty: any) is
    // ended, on the thread that ends it and before EndDialog returns: the
    // code that ran the dialog has not gone on yet.
    void OnDialogEnd(std::u16string title, Action action);
    std::vector<Event> events() const;
    size_t pending_actions() const;

private:
    void Observe(HWND dialog, DialogEvent event);

    struct Pending {
        std::u16string title;
        Action action;
        bool at_end = false;  // on the dialog's end instead of its first idle
    };
    mutable std::mutex lock_;
    std::vector<Pending> actions_;
    std::vector<Event> events_;
};

}  // namespace host_testing
