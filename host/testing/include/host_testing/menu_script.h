// Test driving of menus: pop-up menus answered from a script, and menus
// read as trees of items.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace host_testing {

// A pop-up menu as it was shown: its owner and its top-level items as they
// were then (after WM_INITMENUPOPUP), one line each as DescribeMenu writes
// them (a pop-up item's own items are not listed).
struct ShownPopupMenu {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    UINT flags = 0;
    POINT at{};
    std::vector<std::u16string> items;
};

// While alive, every TrackPopupMenuEx is recorded and answered from the
// script: queued answers in order (a command, or 0 to dismiss); once they
// run out, menus are dismissed.
class PopupMenuScript {
public:
    PopupMenuScript();
    PopupMenuScript(const PopupMenuScript&) = delete;
    PopupMenuScript& operator=(const PopupMenuScript&) = delete;
    ~PopupMenuScript();

    void Choose(UINT command);
    void Dismiss();
    std::vector<ShownPopupMenu> shown() const;
    // From now on each menu shows in the menu window at its place before the
    // script answers it, and `look` sees that window first, on the menu's
    // thread: a picture shows the menu open over its program.
    void ShowMenus(std::function<void(HWND menu_window)> look);

private:
    UINT Answer(const ShownPopupMenu& shown);

    mutable std::mutex lock_;
    std::deque<UINT> answers_;
    std::vector<ShownPopupMenu> shown_;
    std::function<void(HWND)> look_;
};

// A menu's items as text, one line each, pop-up menus indented by two
// spaces: "&Open [201]", "-" for a separator, then the marks that apply:
// " grayed", " disabled", " checked", " radio".
std::vector<std::u16string> DescribeMenu(HMENU menu);

}  // namespace host_testing
