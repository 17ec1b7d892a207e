// The message-box and beep handlers: a box (a dialog, see dialogs/) asks the
// handler (a test's script or the handheld tool's terminal) for its answer.
#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "core/win_result.h"
#include "window/dialog_hooks.h"

namespace host {
namespace {

// Answers message boxes and beeps through replaceable handlers kept in one process-wide record. A
// box goes to the installed handler; with none, it is logged to stderr and answered with the
// default button its type flags select. Setters take the lock exclusively, while readers share it
// just long enough to copy a handler.
struct BoxHandlers {
    std::shared_mutex lock;
    MessageBoxHandler box;
    MessageBeepHandler beep;
};

BoxHandlers& Handlers() {
    static BoxHandlers* handlers = new BoxHandlers;
    return *handlers;
}

// The buttons of each MB_TYPEMASK value, left to right.
struct ButtonSet {
    int buttons[3];
    int count;
};
// Indexed by the masked type, so the rows must stay in the order of the MB_ values, 0 to 5.
constexpr ButtonSet kButtonSets[] = {
    {{IDOK}, 1},                        // MB_OK
    {{IDOK, IDCANCEL}, 2},              // MB_OKCANCEL
    {{IDABORT, IDRETRY, IDIGNORE}, 3},  // MB_ABORTRETRYIGNORE
    {{IDYES, IDNO, IDCANCEL}, 3},       // MB_YESNOCANCEL
    {{IDYES, IDNO}, 2},                 // MB_YESNO
    {{IDRETRY, IDCANCEL}, 2},           // MB_RETRYCANCEL
};

std::string Narrow(const std::u16string& text) {
    std::string out;
    // Works per UTF-16 unit, so a surrogate pair becomes two question marks.
    for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

int ShowOnStderr(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) {
    int answer = DefaultMessageBoxAnswer(type);
    std::fprintf(stderr, "[message box %#x, owner %#lx] %s: %s -> %d\n", type,
                 static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(owner)), Narrow(caption).c_str(),
                 Narrow(text).c_str(), answer);
    return answer;
}

}  // namespace

std::vector<int> MessageBoxButtons(UINT type) {
    UINT kind = type & MB_TYPEMASK;
    // An unknown kind has no buttons here, yet DefaultMessageBoxAnswer still answers IDOK for it.
    if (kind >= std::size(kButtonSets)) return {};
    const ButtonSet& set = kButtonSets[kind];
    return std::vector<int>(set.buttons, set.buttons + set.count);
}

int DefaultMessageBoxAnswer(UINT type) {
    UINT kind = type & MB_TYPEMASK;
    if (kind >= std::size(kButtonSets)) return IDOK;
    const ButtonSet& set = kButtonSets[kind];
    // MB_DEFBUTTON2 is 0x100, so the shift gives index 1, which is IDNO for MB_YESNO.
    // MB_DEFBUTTON3 gives 2, past that set's two buttons, and falls back to the first, IDYES.
    int index = static_cast<int>((type & MB_DEFMASK) >> 8);
    return set.buttons[index < set.count ? index : 0];
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    BoxHandlers& h = Handlers();
    std::unique_lock<std::shared_mutex> guard(h.lock);
    h.box = std::move(handler);
}

int AnswerMessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) {
    MessageBoxHandler handler;
    {
        BoxHandlers& h = Handlers();
        std::shared_lock<std::shared_mutex> guard(h.lock);
        // The copy lets the handler run after the lock is released, so it can block for long or
        // install another handler without deadlocking against the setter.
        handler = h.box;
    }
    if (!handler) return ShowOnStderr(owner, text, caption, type);
    return handler(owner, text, caption, type);
}

void SetMessageBeepHandler(MessageBeepHandler handler) {
    BoxHandlers& h = Handlers();
    std::unique_lock<std::shared_mutex> guard(h.lock);
    h.beep = std::move(handler);
}

}  // namespace host

BOOL MessageBeep(UINT uType) {
    host::MessageBeepHandler handler;
    {
        host::BoxHandlers& h = host::Handlers();
        std::shared_lock<std::shared_mutex> guard(h.lock);
        handler = h.beep;
    }
    // With no handler the beep is silent and still reports success.
    if (handler) handler(uType);
    return TRUE;
}
