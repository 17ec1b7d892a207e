// Dialogs from templates: geometry in dialog units, the window, its
// controls, the font and WM_INITDIALOG.
#include "dialogs/dialog_create.h"

#include "controls/control_services.h"
#include "dialogs/dialog_navigation.h"
#include "dialogs/dialog_state.h"
#include "window/window_service.h"

namespace host::dialogs {
namespace {

// A template in a program's memory is read up to this many bytes at most.
constexpr size_t kProgramTemplateLimit = 0x10000;

int Scale(int value, int units, int per) {
    // Rounded to the nearest pixel, as dialog units are.
    const long long v = static_cast<long long>(value) * units;
    return static_cast<int>(v >= 0 ? (v + per / 2) / per : -((-v + per / 2) / per));
}

// Each edge is mapped on its own, as MapDialogRect maps a rectangle.
RECT ToPixels(SIZE base, short x, short y, short cx, short cy) {
    return RECT{Scale(x, base.cx, 4), Scale(y, base.cy, 8), Scale(x + cx, base.cx, 4), Scale(y + cy, base.cy, 8)};
}

// The dialog's window rectangle: the template gives the client size; the
// position is relative to the owner's client area (a child's: its parent's),
// or centred in the work area with DS_CENTER.
RECT WindowRect(const DialogTemplate& t, SIZE base, DWORD ex_style, HWND parent) {
    const RECT r = ToPixels(base, t.x, t.y, 0, 0);  // the position
    RECT frame = ToPixels(base, 0, 0, t.cx, t.cy);  // the client area's size
    AdjustWindowRectEx(&frame, t.style, FALSE, ex_style);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    POINT at{r.left, r.top};
    if (t.style & DS_CENTER) {
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        at = POINT{work.left + (work.right - work.left - width) / 2, work.top + (work.bottom - work.top - height) / 2};
    } else if (parent != nullptr && !(t.style & WS_CHILD)) {
        ClientToScreen(parent, &at);
    }
    return RECT{at.x, at.y, at.x + width, at.y + height};
}

LPCWSTR ClassOf(const NameOrOrdinal& name) {
    if (name.ordinal != 0) return controls::ClassNameOfOrdinal(name.ordinal);
    return name.name.c_str();
}

bool CreateItem(HWND dialog, const DialogItemTemplate& item, SIZE base, HFONT font, bool set_font, HINSTANCE instance) {
    LPCWSTR cls = ClassOf(item.class_name);
    if (cls == nullptr) return false;
    const RECT r = ToPixels(base, item.x, item.y, item.cx, item.cy);
    // A title given as an ordinal names a resource (a static's icon); the
    // control starts without text.
    LPCWSTR title = item.title.ordinal != 0 ? u"" : item.title.name.c_str();
    void* data = item.creation_data.empty() ? nullptr : const_cast<BYTE*>(item.creation_data.data());
    HWND control = CreateWindowExW(item.ex_style | WS_EX_NOPARENTNOTIFY, cls, title, item.style | WS_CHILD, r.left,
                                   r.top, r.right - r.left, r.bottom - r.top, dialog,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance, data);
    if (control == nullptr) return false;
    if (set_font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // A static's icon or bitmap named by ordinal comes from the dialog's module.
    if (item.title.ordinal != 0) (void)controls::LoadStaticImage(control, instance, item.title.ordinal);
    return true;
}

}  // namespace

Result<DialogTemplate> ReadProgramTemplate(LPCDLGTEMPLATEW data) {
    if (data == nullptr) return Error{ERROR_INVALID_PARAMETER};
    return ParseDialogTemplate(reinterpret_cast<const BYTE*>(data), kProgramTemplateLimit);
}

Result<HWND> CreateDialogFromTemplate(const DialogTemplate& t, const DialogRequest& request) {
    controls::RegisterStandardControls();
    const DialogFontMetrics metrics = MeasureDialogFont(t.has_font ? t.font : DialogFont{});
    DWORD ex_style = t.ex_style;
    if (t.style & DS_CONTEXTHELP) ex_style |= WS_EX_CONTEXTHELP;
    if (t.style & DS_MODALFRAME) ex_style |= WS_EX_DLGMODALFRAME;
    const RECT rect = WindowRect(t, metrics.base_units, ex_style, request.parent);

    DialogRecord record;
    record.proc = request.proc;
    record.base_units = metrics.base_units;
    record.font = metrics.font;
    record.help_id = t.help_id;
    record.modal = request.modal;
    window::CreateRequest create;
    create.ex_style = ex_style;
    create.class_name = t.class_name.empty() ? u"Dialog" : ClassOf(t.class_name);
    if (create.class_name == nullptr) return Error{ERROR_CANNOT_FIND_WND_CLASS};
    create.title = t.title.c_str();
    create.style = t.style & ~WS_VISIBLE;
    create.x = rect.left;
    create.y = rect.top;
    create.width = rect.right - rect.left;
    create.height = rect.bottom - rect.top;
    create.parent = request.parent;
    create.instance = request.instance;
    SetPendingDialog(&record);
    Result<HWND> created = window::CreateWindowService(create);
    SetPendingDialog(nullptr);
    if (!created.Ok()) return created;
    const HWND dialog = *created;
    EnsureDialogRecord(dialog, record);

    const bool set_font = t.has_font;
    if (set_font) SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(metrics.font), FALSE);
    for (const DialogItemTemplate& item : t.items) {
        if (!CreateItem(dialog, item, metrics.base_units, metrics.font, set_font, request.instance) &&
            !(t.style & DS_NOFAILCREATE)) {
            (void)window::DestroyWindowService(dialog);
            return Error{ERROR_CANNOT_FIND_WND_CLASS};
        }
    }

    // WM_INITDIALOG proposes the first tab stop; TRUE accepts it.
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    const LRESULT accept = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), request.param);
    if (!IsWindow(dialog)) return Error{ERROR_SUCCESS};
    if (accept && first != nullptr) {
        FocusControl(dialog, first);
    } else {
        SaveFocus(dialog);
    }
    ReportDialog(dialog, DialogEvent::kCreated);
    if (!request.modal && (t.style & WS_VISIBLE) && IsWindow(dialog))
        (void)window::ShowWindowService(dialog, SW_SHOWNORMAL);
    if (!IsWindow(dialog)) return Error{ERROR_SUCCESS};
    return dialog;
}

}  // namespace host::dialogs
