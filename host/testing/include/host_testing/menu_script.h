// Test driving of menus: pop-up menus answered from a script, and menus
// read as trees of items.
#pragma once

#include <windows.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "menus/menu_services.h"

namespace host_testing {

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
    std::vector<host::PopupMenuRequest> shown() const;

private:
    mutable std::mutex lock_;
    std::deque<UINT> answers_;
    std::vector<host::PopupMenuRequest> shown_;
};

// A menu's items as text, one line each, pop-up menus indented by two
// spaces: "&Open [201]", "-" for a separator, then the marks that apply:
// " grayed", " disabled", " checked", " radio".
std::vector<std::u16string> DescribeMenu(HMENU menu);

}  // namespace host_testing
