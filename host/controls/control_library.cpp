// The standard control classes, registered for every process.
#include "controls/button.h"
#include "controls/combo_box.h"
#include "controls/control_services.h"
#include "controls/edit.h"
#include "controls/list_box.h"
#include "controls/scroll_bar.h"
#include "controls/scroll_track.h"
#include "controls/static_control.h"
#include "window/window_hooks.h"

namespace host::controls {
namespace {

// Ties each standard window class to its ordinal and window procedure in one table, which both
// registration and the ordinal lookup walk. Registration runs during the host's static
// initialisation, and a function-local static makes later calls do nothing. ChooseIndex works
// apart from the table: it moves to the control's own thread, tells list boxes from combo boxes by
// class name and passes the index on.
struct StandardClass {
    WORD ordinal;
    LPCWSTR name;
    WNDPROC proc;
};

const StandardClass kClasses[] = {
    {0x0080, u"Button", ControlProc<ButtonState, ButtonHandler>},
    {0x0081, u"EDIT", ControlProc<EditState, EditHandler>},
    {0x0082, u"static", ControlProc<StaticState, StaticHandler>},
    {0x0083, u"LISTBOX", ControlProc<ListBoxState, ListBoxHandler>},
    {0x0084, u"SCROLLBAR", ControlProc<ScrollBarState, ScrollBarHandler>},
    {0x0085, u"COMBOBOX", ControlProc<ComboBoxState, ComboBoxHandler>},
};

// The comparison ignores case, and a failed GetClassNameW returns 0, so a destroyed window matches
// no class.
bool IsClass(HWND hwnd, LPCWSTR name) {
    WCHAR found[32];
    return GetClassNameW(hwnd, found, 32) > 0 && _wcsicmp(found, name) == 0;
}

// The comma expression turns a void call into an initialiser, so the classes are registered before
// any dialog asks for them.
[[maybe_unused]] const bool registered_at_load = (RegisterStandardControls(), true);

}  // namespace

void RegisterStandardControls() {
    static const bool once = [] {
        for (const StandardClass& c : kClasses) RegisterControlClass(c.name, c.proc, CS_DBLCLKS);
        InstallScrollBarTracking();
        return true;
    }();
    (void)once;
}

LPCWSTR ClassNameOfOrdinal(WORD ordinal) {
    for (const StandardClass& c : kClasses) {
        if (c.ordinal == ordinal) return c.name;
    }
    return nullptr;
}

bool ChooseIndex(HWND control, int index) {
    bool done = false;
    const bool ran = RunOnWindowThread(control, [&] {
        const std::shared_ptr<ControlBase> keep = ControlStateRef(control);  // through the notifications
        if (IsClass(control, u"LISTBOX")) {
            ListBoxState* state = StateOf<ListBoxState>(control);
            // Checked before the selection is touched, so a bad index changes nothing, notifies
            // nobody and leaves `done` false.
            if (state == nullptr || !state->items.Valid(index)) return;
            ChooseListItem(control, index);
            done = true;
        } else if (IsClass(control, u"COMBOBOX")) {
            ComboBoxState* state = StateOf<ComboBoxState>(control);
            if (state == nullptr || !state->items.Valid(index)) return;
            ChooseComboItem(control, index);
            done = true;
        }
    });
    return ran && done;
}

}  // namespace host::controls
