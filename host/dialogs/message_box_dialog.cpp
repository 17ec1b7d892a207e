// MessageBoxW as a dialog: an icon, the text and a row of buttons. The
// handler hears of the box when it appears and either answers at once (the
// box ends before it is shown) or leaves it to the user.
#include <algorithm>
#include <string>

#include "dialogs/modal_loop.h"
#include "dialogs/template_writer.h"
#include "window/dialog_hooks.h"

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

// The text's size in dialog units, wrapped at spaces to fit `max_cx`, as
// the box's static draws it in the system font.
SIZE TextSize(const std::u16string& text, SIZE base, int max_cx) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    RECT r{0, 0, std::max(1, max_cx * base.cx / 4), 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteDC(dc);
    // Rounded up, with a unit to spare for the rounding of dialog units.
    return SIZE{(static_cast<int>(r.right) * 4 + base.cx - 1) / base.cx + 1,
                (static_cast<int>(r.bottom) * 8 + base.cy - 1) / base.cy};
}

// The box's layout in dialog units: the text, wrapped to fit the screen's
// work area, sets the size.
std::vector<BYTE> LayOut(const Box& box) {
    const SIZE base = MeasureDialogFont(DialogFont{}).base_units;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int frame = 2 * GetSystemMetrics(SM_CXDLGFRAME) + 2;
    const int screen_cx =
        std::max(80, static_cast<int>(work.right - work.left - frame) * 4 / std::max<int>(1, base.cx));
    const bool icon = (box.type & MB_ICONMASK) != 0;
    const short text_x = icon ? kMargin + 27 : kMargin;
    const SIZE text = TextSize(box.text, base, std::min(200, screen_cx - text_x - kMargin));
    const short text_cx = static_cast<short>(std::max<LONG>(text.cx, 40));
    const short text_cy = static_cast<short>(std::clamp<LONG>(text.cy, 8, 240));
    const short row = static_cast<short>(box.buttons.size() * (kButtonWidth + 4) - 4);
    const short cx = std::max<short>(static_cast<short>(text_x + text_cx + kMargin), row + 2 * kMargin);
    const short buttons_y = static_cast<short>(kMargin + std::max<short>(text_cy, icon ? 20 : 0) + kMargin);
    const short cy = static_cast<short>(buttons_y + kButtonHeight + kMargin);

    // The close button answers as Escape does: only a box with Cancel or a
    // single button shows one.
    const bool closes =
        box.buttons.size() == 1 || std::find(box.buttons.begin(), box.buttons.end(), IDCANCEL) != box.buttons.end();
    DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER | (closes ? WS_SYSMENU : 0);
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

// The platform's icon of the box's type (the system keeps it).
HICON IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            return LoadIconW(nullptr, IDI_HAND);
        case MB_ICONQUESTION:
            return LoadIconW(nullptr, IDI_QUESTION);
        case MB_ICONEXCLAMATION:
            return LoadIconW(nullptr, IDI_EXCLAMATION);
        case MB_ICONASTERISK:
            return LoadIconW(nullptr, IDI_ASTERISK);
        default:
            return nullptr;
    }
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
            if (HICON icon = IconOf(box->type))
                SendDlgItemMessageW(hwnd, kIconId, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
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
