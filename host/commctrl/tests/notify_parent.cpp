/*
 * Receives what child controls send to their parent and keeps it for a test to read. Proc finds
 * the object through the window's user data, hands WM_NOTIFY to OnNotify, and stores command and
 * scroll messages itself. OnNotify copies the useful fields of the structure into a Heard entry
 * and then looks up the reply in answers, so a test must set answers and texts before it provokes
 * the control.
 */
#include "notify_parent.h"

namespace commctrl_test {

NotifyParent::NotifyParent() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = u"CommctrlTestParent";
    // The result is not checked: when a second parent is made in the same process the class
    // already exists, and the window is created from that class.
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(0, u"CommctrlTestParent", u"Parent", WS_POPUP | WS_VISIBLE, 0, 0, 240, 200, nullptr,
                            nullptr, nullptr, this);
    // Messages sent during creation find no object yet, so Proc passes them to DefWindowProcW.
    SetWindowLongW(hwnd_, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

NotifyParent::~NotifyParent() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

HWND NotifyParent::Child(LPCWSTR cls, DWORD style, int id, int width, int height) {
    // For a child window the menu argument carries the control id, which comes back in the low
    // word of WM_COMMAND.
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, width, height, hwnd_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

std::vector<UINT> NotifyParent::Codes() const {
    std::vector<UINT> codes;
    for (const Heard& h : heard) codes.push_back(h.code);
    return codes;
}

LRESULT NotifyParent::OnNotify(const NMHDR& header) {
    Heard h{header.code};
    switch (header.code) {
        case LVN_ITEMCHANGING:
        case LVN_ITEMCHANGED:
        case LVN_INSERTITEM:
        case LVN_DELETEITEM:
        case LVN_COLUMNCLICK:
        case LVN_ITEMACTIVATE:
        case NM_CLICK:
        case NM_DBLCLK: {
            const auto& nm = reinterpret_cast<const NMLISTVIEW&>(header);
            h.item = nm.iItem;
            h.sub_item = nm.iSubItem;
            h.old_state = nm.uOldState;
            h.new_state = nm.uNewState;
            break;
        }
        case LVN_BEGINLABELEDITW:
        case LVN_ENDLABELEDITW: {
            const auto& nm = reinterpret_cast<const NMLVDISPINFOW&>(header);
            h.item = nm.item.iItem;
            h.text = nm.item.pszText ? std::u16string(nm.item.pszText) : u"<null>";
            break;
        }
        case LVN_KEYDOWN:
            h.item = reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey;
            break;
        case LVN_GETDISPINFOW: {
            auto& nm = const_cast<NMLVDISPINFOW&>(reinterpret_cast<const NMLVDISPINFOW&>(header));
            if ((nm.item.mask & LVIF_TEXT) && texts) {
                // The text is kept in a member because the control reads the pointer after this
                // handler has returned; the next text request overwrites it.
                disp_text_ = texts(nm.item.iItem, nm.item.iSubItem, nm.item.lParam);
                nm.item.pszText = disp_text_.data();  // pointing at its own text, as programs may
            }
            if (nm.item.mask & LVIF_IMAGE) nm.item.iImage = 7;
            return 0;  // asked so often that it is not recorded
        }
        case UDN_DELTAPOS: {
            const auto& nm = reinterpret_cast<const NMUPDOWN&>(header);
            // An up-down's current position goes into item and its proposed change into sub_item:
            // at 5, stepping up by 1, they hold 5 and 1.
            h.item = nm.iPos;
            h.sub_item = nm.iDelta;
            break;
        }
        default:
            break;
    }
    heard.push_back(h);
    auto it = answers.find(header.code);
    return it == answers.end() ? 0 : it->second;
}

LRESULT CALLBACK NotifyParent::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<NotifyParent*>(GetWindowLongW(hwnd, GWL_USERDATA));
    if (self != nullptr) {
        switch (message) {
            case WM_NOTIFY:
                return self->OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
            case WM_COMMAND:
                self->commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
                return 0;
            case WM_VSCROLL:
            case WM_HSCROLL:
                // The cast keeps the sign of the position: 0xFFFF is recorded as -1.
                self->scrolls.emplace_back(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)));
                return 0;
            default:
                break;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void AddDevices(HWND list, int count) {
    for (int i = 0; i < count; ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        // The current count is the index after the last item, so a list of 3 gets its next ones at
        // 3 and 4.
        item.iItem = ListView_GetItemCount(list);
        item.pszText = const_cast<LPWSTR>(u"device");
        ListView_InsertItem(list, &item);
    }
}

}  // namespace commctrl_test
