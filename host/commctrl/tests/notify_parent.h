// A parent window for common-control tests: it records the WM_NOTIFY
// notifications its children send (decoded while they are alive), answers
// them as the test sets, and gives list views their callback texts.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace commctrl_test {

struct Heard {
    UINT code;
    int item = -1;
    int sub_item = 0;
    UINT old_state = 0;
    UINT new_state = 0;
    std::u16string text;  // LVN_ENDLABELEDIT's text ("<null>" when cancelled)
    bool operator==(const Heard&) const = default;
};

class NotifyParent {
public:
    NotifyParent();
    NotifyParent(const NotifyParent&) = delete;
    NotifyParent& operator=(const NotifyParent&) = delete;
    ~NotifyParent();

    HWND hwnd() const { return hwnd_; }
    // A child control of `cls` filling a 240 x 200 client area.
    HWND Child(LPCWSTR cls, DWORD style, int id = 300, int width = 240, int height = 200);

    std::vector<Heard> heard;
    std::vector<std::pair<int, int>> commands;  // WM_COMMAND (id, code)
    std::vector<std::pair<UINT, int>> scrolls;  // WM_VSCROLL/WM_HSCROLL (code, position)
    std::map<UINT, LRESULT> answers;            // by notification code
    // Texts for LVN_GETDISPINFO, by (item, sub-item).
    std::function<std::u16string(int item, int sub_item, LPARAM param)> texts;
    std::vector<UINT> Codes() const;
    void Clear() {
        heard.clear();
        commands.clear();
        scrolls.clear();
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnNotify(const NMHDR& header);
    HWND hwnd_ = nullptr;
    std::u16string disp_text_;
};

// Appends `count` items labelled "device" to a list view.
void AddDevices(HWND list, int count);

}  // namespace commctrl_test
