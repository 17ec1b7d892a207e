// Message boxes and beeps. Nothing is drawn: a box goes to the handler (a
// test's script or the handheld tool's terminal) and its answer comes back.
#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "core/win_result.h"
#include "window/window_services.h"

namespace host {
namespace {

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

int DefaultMessageBoxAnswer(UINT type) {
    UINT kind = type & MB_TYPEMASK;
    if (kind >= std::size(kButtonSets)) return IDOK;
    const ButtonSet& set = kButtonSets[kind];
    int index = static_cast<int>((type & MB_DEFMASK) >> 8);
    return set.buttons[index < set.count ? index : 0];
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    BoxHandlers& h = Handlers();
    std::unique_lock<std::shared_mutex> guard(h.lock);
    h.box = std::move(handler);
}

void SetMessageBeepHandler(MessageBeepHandler handler) {
    BoxHandlers& h = Handlers();
    std::unique_lock<std::shared_mutex> guard(h.lock);
    h.beep = std::move(handler);
}

}  // namespace host

int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    if ((uType & MB_TYPEMASK) > MB_RETRYCANCEL) return host::Fail(ERROR_INVALID_MSGBOX_STYLE, 0);
    if (hWnd != nullptr && !IsWindow(hWnd)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    std::u16string text = lpText ? lpText : u"";
    // A box without a caption is titled "Error", as on the platform.
    std::u16string caption = lpCaption ? lpCaption : u"Error";
    host::MessageBoxHandler handler;
    {
        host::BoxHandlers& h = host::Handlers();
        std::shared_lock<std::shared_mutex> guard(h.lock);
        handler = h.box;
    }
    if (!handler) return host::ShowOnStderr(hWnd, text, caption, uType);
    return handler(hWnd, std::move(text), std::move(caption), uType);
}

BOOL MessageBeep(UINT uType) {
    host::MessageBeepHandler handler;
    {
        host::BoxHandlers& h = host::Handlers();
        std::shared_lock<std::shared_mutex> guard(h.lock);
        handler = h.beep;
    }
    if (handler) handler(uType);
    return TRUE;
}
