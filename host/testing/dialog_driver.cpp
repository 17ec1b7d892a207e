/*
 * Drives dialogs and their controls the way a user would and reads back what they show. DialogRig
 * creates a modeless dialog from a template, logs selected messages in notes_ and replies with
 * prepared answers. The free functions find dialogs and controls through window snapshots, then
 * act on them by messages, where needed on the window's own thread. DialogScript instead watches
 * dialogs that the code under test opens and runs a queued action when a matching one is ready or
 * has ended. Its lists are guarded by lock_, since dialogs may run on other threads.
 */
#include "host_testing/dialog_driver.h"

#include <cstring>

#include "controls/control_services.h"
#include "host_testing/window_driver.h"
#include "window/dialog_hooks.h"
#include "window/window_hooks.h"

namespace host_testing {
namespace {

bool SameText(std::u16string_view a, const std::u16string& b) {
    return _wcsicmp(std::u16string(a).c_str(), b.c_str()) == 0;
}

// A window that is gone gives an empty class name, which matches none of the classes compared
// below.
std::u16string ClassOf(HWND hwnd) {
    host::WindowSnapshot s;
    return host::SnapshotWindow(hwnd, &s) ? s.class_name : std::u16string();
}

// Runs `work` on the window's thread; false when the window is gone.
bool OnThread(HWND hwnd, const std::function<void()>& work) {
    return IsWindow(hwnd) && host::RunOnWindowThread(hwnd, work);
}

bool Visible(HWND hwnd) { return IsWindow(hwnd) && IsWindowVisible(hwnd); }

}  // namespace

DialogTemplate::DialogTemplate(const DialogTemplateWriter& writer, bool extended) {
    std::vector<BYTE> bytes = writer.Write(extended);
    size_ = bytes.size();
    // Rounds up to whole four-byte words, because a dialog template has to start on a four-byte
    // boundary. Ten bytes give (10 + 3) / 4 = 3 words, and the two spare bytes stay zero. size_
    // keeps the unpadded length.
    words_.assign((bytes.size() + 3) / 4, 0);
    std::memcpy(words_.data(), bytes.data(), bytes.size());
}

// ---- DialogRig --------------------------------------------------------------------------

namespace {

bool Recorded(UINT message) {
    switch (message) {
        case WM_COMMAND:
        case WM_DRAWITEM:
        case WM_VSCROLL:
        case WM_HSCROLL:
        case WM_HELP:
        case WM_NOTIFY:
            return true;
        default:
            // The control colour messages have consecutive numbers, from the message box to the
            // static control, so one range test covers all of them.
            return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
    }
}

}  // namespace

DialogRig::DialogRig(const DialogTemplateWriter& writer, HWND owner, bool extended) : template_(writer, extended) {
    // Passes this object as the creation parameter, which Proc receives with WM_INITDIALOG while
    // this call is still running.
    dialog_ = CreateDialogIndirectParamW(nullptr, template_.get(), owner, Proc, reinterpret_cast<LPARAM>(this));
    if (dialog_ == nullptr) return;
    ShowWindow(dialog_, SW_SHOWNORMAL);
    PumpUntilIdle();
    notes_.clear();  // what creation and showing caused
}

DialogRig::~DialogRig() {
    // The dialog may already have been destroyed by the test or by its own handling, so the handle
    // is checked first.
    if (dialog_ != nullptr && IsWindow(dialog_)) DestroyWindow(dialog_);
}

std::vector<std::pair<int, int>> DialogRig::Commands() const {
    std::vector<std::pair<int, int>> out;
    for (const Note& n : notes_) {
        // The low word of wParam is the control's id and the high word is the notification code,
        // so a click on button 5 gives the pair 5 and BN_CLICKED.
        if (n.message == WM_COMMAND) out.emplace_back(LOWORD(n.wParam), HIWORD(n.wParam));
    }
    return out;
}

// Answers are kept in order and Proc uses the first that matches, so a second answer for the same
// message does not replace the first.
void DialogRig::Answer(UINT message, LONG_PTR result) { answers_.emplace_back(message, result); }

// Runs for each message to the dialog. It first logs the message if Recorded accepts it, then
// looks for a prepared answer; FALSE leaves the message to the default dialog handling.
BOOL CALLBACK DialogRig::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* rig = reinterpret_cast<DialogRig*>(lParam);
        SetWindowLongW(hwnd, DWL_USER, lParam);
        // Set here because messages can arrive before the create call returns and the constructor
        // stores the handle itself.
        rig->dialog_ = hwnd;
        rig->proposed_focus_ = reinterpret_cast<HWND>(wParam);
        return TRUE;  // take the proposed focus
    }
    auto* rig = reinterpret_cast<DialogRig*>(GetWindowLongW(hwnd, DWL_USER));
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when DWL_USER is still zero and
    // there is no rig to use.
    if (rig == nullptr) return FALSE;
    if (Recorded(message)) rig->notes_.push_back(Note{message, wParam, lParam});
    for (const auto& [m, result] : rig->answers_) {
        if (m != message) continue;
        // For the colour messages the dialog manager takes the procedure's return value itself, a
        // brush, as the result. Other messages need the result in DWL_MSGRESULT together with
        // TRUE, as below.
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) return static_cast<BOOL>(result);
        SetWindowLongW(hwnd, DWL_MSGRESULT, result);
        return TRUE;
    }
    return FALSE;
}

HWND FindDialog(std::u16string_view title) {
    for (const host::WindowSnapshot& s : host::SnapshotWindows()) {
        if (!host::IsDialogWindow(s.hwnd)) continue;
        // An empty title accepts the first dialog in the snapshot. Otherwise the title must match,
        // ignoring case.
        if (title.empty() || SameText(title, s.text)) return s.hwnd;
    }
    return nullptr;
}

HWND FindControl(HWND dialog, int id) {
    for (const host::WindowSnapshot& s : host::SnapshotWindows()) {
        // Looks at direct children only, so a control inside a nested page needs that page as
        // `dialog`.
        if (s.parent == dialog && s.id == id) return s.hwnd;
    }
    return nullptr;
}

HWND FindControl(HWND dialog, std::u16string_view text, std::u16string_view class_name) {
    // The class comes before the text here, the other way round from this function's own
    // parameters.
    return FindDescendant(dialog, class_name, text);
}

// Refuses a disabled control, as a real tap would have no effect on it. Buttons get BM_CLICK;
// other classes get a press and release at the centre of their client area, so a client area of 80
// by 20 is tapped at 40, 10.
bool Click(HWND control) {
    if (!IsWindow(control) || !IsWindowEnabled(control)) return false;
    const std::u16string cls = ClassOf(control);
    return OnThread(control, [&] {
        if (SameText(u"BUTTON", cls)) {
            SendMessageW(control, BM_CLICK, 0, 0);
            return;
        }
        RECT r{};
        GetClientRect(control, &r);
        const LPARAM at = MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
        SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(control, WM_LBUTTONUP, 0, at);
    });
}

// Clicks until the state matches, which suits buttons that step through their states. Going from 2
// to 1 on a three-state button takes two clicks, by way of 0. After three clicks the state is read
// once more, so a button that does not change gives false.
bool SetCheck(HWND button, UINT check) {
    for (int i = 0; i < 3; ++i) {
        if (CheckState(button) == check) return true;
        if (!Click(button)) return false;
    }
    return CheckState(button) == check;
}

// SetFocus works only for windows of the calling thread, so the whole input runs on the control's
// thread. Just WM_CHAR is sent, each with a repeat count of 1, so code that watches key presses
// sees none.
bool Type(HWND control, std::u16string_view text) {
    std::u16string copy(text);
    return OnThread(control, [&] {
        SetFocus(control);
        for (char16_t c : copy) SendMessageW(control, WM_CHAR, c, 1);
    });
}

bool ChooseIndex(HWND control, int index) { return host::controls::ChooseIndex(control, index); }

bool Choose(HWND control, std::u16string_view item) {
    const std::vector<std::u16string> items = Items(control);
    for (size_t i = 0; i < items.size(); ++i) {
        // Compares exactly, including case, unlike the title and class checks. The first of
        // several equal items is chosen.
        if (items[i] == item) return ChooseIndex(control, static_cast<int>(i));
    }
    return false;
}

bool Scroll(HWND target, int code, int position, bool vertical) {
    if (!IsWindow(target)) return false;
    if (SameText(u"SCROLLBAR", ClassOf(target))) {
        // A scroll bar control reports to its parent, with its own handle in lParam. The direction
        // comes from the bar's style, so the `vertical` argument counts only for windows that are
        // not scroll bar controls.
        const UINT message = (GetWindowLongW(target, GWL_STYLE) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
        SendMessageW(GetParent(target), message, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(target));
        return true;
    }
    SendMessageW(target, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, position), 0);
    return true;
}

void PressDialogKey(HWND dialog, UINT vk) {
    HWND focus = FocusOf(dialog);
    // Keys go to the focused control, as they would from a keyboard, and to the dialog itself when
    // nothing has the focus.
    PressKey(focus ? focus : dialog, vk);
}

bool PressCaptionOk(HWND hwnd) { return host::PressCaptionButton(hwnd, host::CaptionButton::kOk); }
bool PressCaptionHelp(HWND hwnd) { return host::PressCaptionButton(hwnd, host::CaptionButton::kHelp); }

std::u16string ControlText(HWND control) {
    const int length = GetWindowTextLengthW(control);
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    const int n = GetWindowTextW(control, text.data(), length + 1);
    // Cuts the buffer to the length really copied, which drops the terminating null and covers
    // text that became shorter since its length was read.
    text.resize(static_cast<size_t>(n < 0 ? 0 : n));
    return text;
}

UINT CheckState(HWND button) { return static_cast<UINT>(SendMessageW(button, BM_GETCHECK, 0, 0)); }

int Selection(HWND control) {
    // Anything that is not a combo box is treated as a list box, here and in Items.
    const bool combo = SameText(u"COMBOBOX", ClassOf(control));
    return static_cast<int>(SendMessageW(control, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
}

std::vector<std::u16string> Items(HWND control) {
    const bool combo = SameText(u"COMBOBOX", ClassOf(control));
    const int count = static_cast<int>(SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
    std::vector<std::u16string> out;
    for (int i = 0; i < count; ++i) {
        const auto length = SendMessageW(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i, 0);
        // One extra character leaves room for the terminating null: a length of 3 makes a buffer
        // of 4, cut back to 3 below. A negative length means an error and gives an empty text,
        // which is still added so that positions match item indexes.
        std::u16string text(static_cast<size_t>(length < 0 ? 0 : length) + 1, u'\0');
        SendMessageW(control, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length < 0 ? 0 : length));
        out.push_back(std::move(text));
    }
    return out;
}

HWND FocusOf(HWND dialog) {
    HWND focus = nullptr;
    // GetFocus reports the focus of the calling thread, so it has to run on the dialog's thread.
    // If the dialog is gone the work does not run and the result stays null.
    OnThread(dialog, [&] { focus = GetFocus(); });
    return focus;
}

HWND RunUntilDialog(std::u16string_view title, std::chrono::milliseconds timeout) {
    HWND found = nullptr;
    PumpUntil(
        [&] {
            found = FindDialog(title);
            return Visible(found);
        },
        timeout);
    // Tested again because after a timeout `found` may name a dialog that exists but is not shown.
    return Visible(found) ? found : nullptr;
}

bool RunUntilDialogEnds(HWND dialog, std::chrono::milliseconds timeout) {
    // A hidden dialog counts as ended, just like a destroyed one.
    return PumpUntil([&] { return !Visible(dialog); }, timeout);
}

// Moves the manual clock instead of pumping messages, so the dialog has to come from another
// thread. Each step is taken only while at least `waiters` threads are in timed waits.
HWND AdvanceUntilDialog(ManualClock& clock, std::u16string_view title, uint64_t step_ms, size_t waiters) {
    HWND found = nullptr;
    clock.AdvanceUntil(
        [&] {
            found = FindDialog(title);
            return Visible(found);
        },
        step_ms, waiters);
    return Visible(found) ? found : nullptr;
}

// ---- DialogScript ------------------------------------------------------------------

DialogScript::DialogScript() {
    // The observer holds a pointer to this object, so the destructor has to remove it. It sets
    // none instead of restoring an earlier one, so two scripts should not overlap.
    host::SetDialogObserver([this](HWND dialog, host::DialogEvent event) { Observe(dialog, event); });
}

DialogScript::~DialogScript() { host::SetDialogObserver(nullptr); }

void DialogScript::OnDialog(std::u16string title, Action action) {
    std::lock_guard<std::mutex> guard(lock_);
    // The order of these calls matters: Observe takes the first entry that fits, so an entry with
    // an empty title placed early is used before a later one with a matching title.
    actions_.push_back(Pending{std::move(title), std::move(action), false});
}

void DialogScript::OnDialogEnd(std::u16string title, Action action) {
    std::lock_guard<std::mutex> guard(lock_);
    actions_.push_back(Pending{std::move(title), std::move(action), true});
}

std::vector<DialogScript::Event> DialogScript::events() const {
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
}

size_t DialogScript::pending_actions() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Used actions are erased, so zero at the end of a test means that each queued action was
    // taken by a dialog.
    return actions_.size();
}

// Records each event, then uses at most one queued action for it. An action is used once, so two
// dialogs with the same title need two entries.
void DialogScript::Observe(HWND dialog, DialogEvent event) {
    // Title and modality are read before the lock is taken, so no window calls are made while
    // other threads may be waiting for it.
    const std::u16string title = WindowText(dialog);
    const bool modal = host::IsModalDialog(dialog);
    Action action;
    {
        std::lock_guard<std::mutex> guard(lock_);
        events_.push_back(Event{dialog, event, title});
        // A modeless dialog acts when created; a modal one when its loop is
        // idle; an action on the end when the dialog is ended.
        const bool ready = event == (modal ? DialogEvent::kIdle : DialogEvent::kCreated);
        const bool ended = event == DialogEvent::kEnded;
        if (!ready && !ended) return;
        for (auto it = actions_.begin(); it != actions_.end(); ++it) {
            // Entries for a dialog's end and for its start share one list, and this keeps an event
            // from taking an entry of the other kind.
            if (it->at_end != ended) continue;
            if (it->title.empty() || SameText(it->title, title)) {
                action = std::move(it->action);
                actions_.erase(it);
                // Leaving at once is needed because erasing has made the iterator invalid.
                break;
            }
        }
    }
    // Runs after the lock is released. An action may queue another one, read the events or open a
    // further dialog, and each of these takes lock_ again, which would deadlock on a plain mutex.
    if (action) action(dialog);
}

}  // namespace host_testing
