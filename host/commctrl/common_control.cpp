// The common control classes, InitCommonControls(Ex), WM_NOTIFY to parents,
// and the hook through which owned image lists are destroyed.
#include "commctrl/common_control.h"

#include <mutex>

#include "commctrl/command_bar.h"
#include "commctrl/commctrl_services.h"
#include "commctrl/list_view.h"
#include "commctrl/progress_bar.h"
#include "commctrl/tab_control.h"
#include "commctrl/tool_tip.h"
#include "commctrl/up_down.h"

namespace host::commctrl {
namespace {

using controls::ControlProc;
using controls::RegisterControlClass;

struct CommonClass {
    LPCWSTR name;
    WNDPROC proc;
};

const CommonClass kClasses[] = {
    {WC_LISTVIEWW, ControlProc<ListViewState, ListViewHandler>},
    {PROGRESS_CLASSW, ControlProc<ProgressState, ProgressHandler>},
    {UPDOWN_CLASSW, ControlProc<UpDownState, UpDownHandler>},
    {WC_TABCONTROLW, ControlProc<TabState, TabHandler>},
    {TOOLTIPS_CLASSW, ControlProc<ToolTipState, ToolTipHandler>},
    {TOOLBARCLASSNAMEW, ControlProc<CommandBarState, CommandBarHandler>},
};

[[maybe_unused]] const bool registered_at_load = (RegisterCommonControls(), true);

std::mutex destroyer_lock;
ImageListDestroyer& Destroyer() {
    static ImageListDestroyer destroyer;
    return destroyer;
}

}  // namespace

void RegisterCommonControls() {
    static const bool once = [] {
        for (const CommonClass& c : kClasses) RegisterControlClass(c.name, c.proc, CS_DBLCLKS);
        return true;
    }();
    (void)once;
}

LRESULT NotifyParent(HWND control, UINT code, NMHDR* header) {
    HWND parent = GetParent(control);
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header->code = code;
    if (parent == nullptr) return 0;
    return SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

LRESULT NotifyParent(HWND control, UINT code) {
    NMHDR header{};
    return NotifyParent(control, code, &header);
}

void SetImageListDestroyer(ImageListDestroyer destroyer) {
    std::lock_guard<std::mutex> hold(destroyer_lock);
    Destroyer() = std::move(destroyer);
}

void DestroyOwnedImageList(HIMAGELIST list) {
    ImageListDestroyer destroyer;
    {
        std::lock_guard<std::mutex> hold(destroyer_lock);
        destroyer = Destroyer();
    }
    if (list == nullptr) return;
    // Unless a test takes them, owned lists are destroyed as any other.
    if (destroyer) {
        destroyer(list);
    } else {
        ImageList_Destroy(list);
    }
}

}  // namespace host::commctrl

// Every class is registered when the host loads; the calls remain for
// programs that make them, and accept what the platform accepts.
void InitCommonControls(void) { host::commctrl::RegisterCommonControls(); }

BOOL InitCommonControlsEx(LPINITCOMMONCONTROLSEX lpInitCtrls) {
    if (lpInitCtrls == nullptr || lpInitCtrls->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    host::commctrl::RegisterCommonControls();
    return TRUE;
}
