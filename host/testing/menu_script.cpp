/*
 * Stands in for the person at popup menus: the handler installed by the constructor records a
 * requested menu as text and answers with the next queued command. With a look function set, the
 * menu is first shown in a window and the look runs on it before the answer is taken. One lock
 * guards the queue, the record and the look function. A menu can also be described without being
 * shown, its submenus indented below their items.
 */
#include "host_testing/menu_script.h"

#include <string>

#include "menus/menu_services.h"
#include "menus/menu_window.h"

namespace host_testing {
namespace {

std::u16string Number(UINT n) {
    std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

std::u16string DescribeItem(const host::menus::MenuItem& item) {
    std::u16string line;
    if (item.type & MFT_SEPARATOR) {
        line += u"-";
    } else {
        line += item.text;
        if (!item.submenu) line += u" [" + Number(item.id) + u"]";
    }
    if ((item.state & MF_GRAYED) == MF_GRAYED) line += u" grayed";
    // Both bits are masked so that an item both grayed and disabled reads only as "grayed".
    if ((item.state & (MF_GRAYED | MF_DISABLED)) == MF_DISABLED) line += u" disabled";
    if (item.state & MF_CHECKED) line += u" checked";
    if (item.type & MFT_RADIOCHECK) line += u" radio";
    return line;
}

void Describe(const std::vector<host::menus::MenuSnapshotItem>& items, const std::u16string& indent,
              std::vector<std::u16string>* out) {
    for (const auto& s : items) {
        out->push_back(indent + DescribeItem(s.item));
        // Children follow their parent directly, two spaces deeper: "File", then "  Open [5]".
        Describe(s.children, indent + u"  ", out);
    }
}

ShownPopupMenu Described(const host::PopupMenuRequest& request) {
    ShownPopupMenu shown{request.menu, request.owner, request.flags, request.at, {}};
    // Only the top level is listed here; the children of a submenu item are not followed.
    for (const auto& s : request.items) shown.items.push_back(DescribeItem(s.item));
    return shown;
}

}  // namespace

PopupMenuScript::PopupMenuScript() {
    host::SetPopupMenuHandler([this](const host::PopupMenuRequest& request) {
        std::function<void(HWND)> look;
        {
            // The look function is copied out so that it runs without the lock. It may call
            // Choose, which takes the same non-recursive mutex and would deadlock.
            std::lock_guard<std::mutex> guard(lock_);
            look = look_;
        }
        if (!look) return Answer(Described(request));
        // The answer is taken once the menu showed: the look may queue it.
        return host::ShowMenuWindow(request, [&](HWND window) -> std::optional<UINT> {
            look(window);
            return Answer(Described(request));
        });
    });
}

UINT PopupMenuScript::Answer(const ShownPopupMenu& shown) {
    std::lock_guard<std::mutex> guard(lock_);
    shown_.push_back(shown);
    // The menu is already recorded at this point, so a menu without a queued answer still appears
    // in the record. Its answer of 0 is the same as that of Dismiss.
    if (answers_.empty()) return 0;
    UINT answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void PopupMenuScript::ShowMenus(std::function<void(HWND menu_window)> look) {
    std::lock_guard<std::mutex> guard(lock_);
    look_ = std::move(look);
}

// The handler holds a pointer to this object, so it must be removed before the members go.
PopupMenuScript::~PopupMenuScript() { host::SetPopupMenuHandler(nullptr); }

void PopupMenuScript::Choose(UINT command) {
    std::lock_guard<std::mutex> guard(lock_);
    answers_.push_back(command);
}

void PopupMenuScript::Dismiss() { Choose(0); }

std::vector<ShownPopupMenu> PopupMenuScript::shown() const {
    std::lock_guard<std::mutex> guard(lock_);
    return shown_;
}

std::vector<std::u16string> DescribeMenu(HMENU menu) {
    std::vector<std::u16string> out;
    Describe(host::menus::SnapshotMenu(menu), u"", &out);
    return out;
}

}  // namespace host_testing
