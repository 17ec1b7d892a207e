// MessageBoxW as a dialog: an icon, the text and a row of buttons. The
// handler hears of the box when it appears and either answers at once (the
// box ends before it is shown) or leaves it to the user.
#include <algorithm>
#include <string>

#include "dialogs/modal_loop.h"
#include "dialogs/template_writer.h"

namespace host::dialogs {
namespace {

constexpr WORD kIconId = 0x0014;
constexpr WORD kTextId = 0xFFFF;
constexpr short kButtonWidth = 40;
constexpr short kButtonHeight = 14;
constexpr short kMargin = 7;

struct ButtonName {
    int id;
    const char16_t* text;
};
constexpr ButtonName kButtonNames[] = {{IDOK, u"OK"},       {IDCANCEL, u"Cancel"}, {IDABORT, u"Abort"},
                                       {IDRETRY, u"Retry"}, {IDIGNORE, u"Ignore"}, {IDYES, u"Yes"},
                                       {IDNO, u"No"}};

const char16_t* NameOf(int id) {
    for (const ButtonName& b : kButtonNames) {
        if (b.id == id) return b.text;
    }
    return u"";
}

struct Box {
    HWND owner;
    std::u16string text;
    std::u16string caption;
    UINT type;
    std::vector<int> buttons;
};

// The box's layout in dialog units: the text's longest line and its line
// count set the size.
std::vector<BYTE> LayOut(const Box& box) {
    size_t longest = 0;
    size_t lines = 1;
    size_t run = 0;
    for (char16_t c : box.text) {
        if (c == u'\n') {
            ++lines;
            run = 0;
        } else {
            longest = std::max(longest, ++run);
        }
    }
    const bool icon = (box.type & MB_ICONMASK) != 0;
    const short text_x = icon ? kMargin + 27 : kMargin;
    const short text_cx = static_cast<short>(std::clamp<size_t>(longest * 4, 40, 200));
    const short text_cy = static_cast<short>(std::min<size_t>(lines, 30) * 8);
    const short row = static_cast<short>(box.buttons.size() * (kButtonWidth + 4) - 4);
    const short cx = std::max<short>(static_cast<short>(text_x + text_cx + kMargin), row + 2 * kMargin);
    const short buttons_y = static_cast<short>(kMargin + std::max<short>(text_cy, icon ? 20 : 0) + kMargin);
    const short cy = static_cast<short>(buttons_y + kButtonHeight + kMargin);

    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    DialogTemplateWriter writer(style, (box.type & MB_TOPMOST) ? WS_EX_TOPMOST : 0, 0, 0, cx, cy, box.caption);
    if (icon) writer.Add(kStaticClass, u"", kIconId, WS_VISIBLE | SS_ICON, kMargin, kMargin, 21, 20);
    writer.Add(kStaticClass, box.text, kTextId, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, text_x, kMargin, text_cx, text_cy);
    const int default_button = DefaultMessageBoxAnswer(box.type);
    short x = static_cast<short>((cx - row) / 2);
    bool first = true;
    for (int id : box.buttons) {
        DWORD button_style = WS_VISIBLE | WS_TABSTOP | (id == default_button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        if (first) button_style |= WS_GROUP;
        first = false;
        writer.Add(kButtonClass, NameOf(id), static_cast<DWORD>(id), button_style, x, buttons_y, kButtonWidth,
                   kButtonHeight);
        x = static_cast<short>(x + kButtonWidth + 4);
    }
    return writer.Write();
}

bool Has(const Box& box, int id) { return std::find(box.buttons.begin(), box.buttons.end(), id) != box.buttons.end(); }

BOOL CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            auto* box = reinterpret_cast<Box*>(lParam);
            SetWindowLongW(hwnd, DWL_USER, lParam);
            const int answer = AnswerMessageBox(box->owner, box->text, box->caption, box->type);
            if (answer != 0) {
                EndDialog(hwnd, answer);
                return FALSE;
            }
            if (box->type & MB_SETFOREGROUND) SetForegroundWindow(hwnd);
            SetFocus(GetDlgItem(hwnd, DefaultMessageBoxAnswer(box->type)));
            return FALSE;  // the focus is set
        }
        case WM_COMMAND: {
            const auto* box = reinterpret_cast<const Box*>(GetWindowLongW(hwnd, DWL_USER));
            const int id = LOWORD(wParam);
            if (Has(*box, id)) {
                EndDialog(hwnd, id);
            } else if (id == IDCANCEL && box->buttons.size() == 1) {
                EndDialog(hwnd, box->buttons.front());  // Escape closes a box with one button
            }
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace
}  // namespace host::dialogs

int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
    using namespace host::dialogs;
    if ((uType & MB_TYPEMASK) > MB_RETRYCANCEL) return host::Fail(ERROR_INVALID_MSGBOX_STYLE, 0);
    if (hWnd != nullptr && !IsWindow(hWnd)) return host::Fail(ERROR_INVALID_WINDOW_HANDLE, 0);
    Box box{hWnd, lpText ? lpText : u"",
            // A box without a caption is titled "Error", as on the platform.
            lpCaption ? lpCaption : u"Error", uType, host::MessageBoxButtons(uType)};
    const std::vector<BYTE> bytes = LayOut(box);
    auto tmpl = ParseDialogTemplate(bytes.data(), bytes.size());
    if (!tmpl.Ok()) return host::Fail(tmpl.ErrorCode(), 0);
    const INT_PTR answer = RunModalDialog(*tmpl, DialogRequest{nullptr, hWnd, BoxProc, reinterpret_cast<LPARAM>(&box)});
    return answer < 0 ? 0 : static_cast<int>(answer);
}
