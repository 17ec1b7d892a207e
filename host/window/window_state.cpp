/*
 * Keeps the host's table of windows, with the classes, thread states and Z-ordered lists around
 * it, and works out client geometry and invalid areas from it. Windows name their parent, owner
 * and children by handle, so code goes back through Manager::Find and must expect null. The
 * Manager methods take no lock of their own; Invalidate and RemoveThreadWindows hold the manager's
 * lock around their use of them. Teardown runs through Manager::Remove, which clears references to
 * a handle before its entry goes.
 */
#include "window/window_state.h"

#include <algorithm>

#include "core/threads.h"

namespace host::window {
namespace {

// Window handles live apart from kernel handles (which stay below 0x400000),
// so a window handle passed to CloseHandle names nothing. They are never
// reused while the counter has values left, so a stale handle stays invalid.
constexpr UINT_PTR kFirstHandle = 0x01000000;
// Itself a multiple of 4, so the step in NewHandle lands on it exactly; it is still handed out.
constexpr UINT_PTR kLastHandle = 0x7FFFFFFC;

// A null pointer passes this test too, which is why ClassMatches turns null away first.
bool IsAtom(LPCWSTR name) { return IS_INTRESOURCE(name); }

}  // namespace

Manager& Windows() {
    static Manager* manager = new Manager;  // outlives static teardown (threads end late)
    return *manager;
}

// The pointer holds no reference; after Remove has run, look the handle up again.
Window* Manager::Find(HWND hwnd) {
    auto it = windows.find(reinterpret_cast<UINT_PTR>(hwnd));
    return it == windows.end() ? nullptr : it->second.get();
}

bool ClassMatches(const WindowClass& cls, LPCWSTR name) {
    if (name == nullptr) return false;
    if (IsAtom(name)) return cls.atom == static_cast<ATOM>(reinterpret_cast<UINT_PTR>(name));
    return _wcsicmp(cls.name.c_str(), name) == 0;
}

// A process's own class returns at once, while a built-in one (process id 0) is just remembered,
// so the order of registration can't let a built-in class hide the process's own.
std::shared_ptr<WindowClass> Manager::FindClass(LPCWSTR name, DWORD process_id) {
    std::shared_ptr<WindowClass> built_in;
    for (auto& cls : classes) {
        if (!ClassMatches(*cls, name)) continue;
        if (cls->process_id == process_id) return cls;
        if (cls->process_id == 0) built_in = cls;
    }
    return built_in;
}

// Returns the live list, not a copy: Remove erases from it.
std::vector<HWND>& Manager::SiblingsOf(const Window& w) {
    if (w.parent != nullptr) {
        if (Window* parent = Find(w.parent)) return parent->children;
    }
    return top_level;
}

// Lists a parent before its children. With children B and C of A, and D under B, the order is A,
// B, D, C.
void Manager::CollectFamily(const Window& w, std::vector<HWND>* out) {
    out->push_back(w.hwnd);
    for (HWND child : w.children) {
        if (Window* c = Find(child)) CollectFamily(*c, out);
    }
}

void Manager::Remove(HWND hwnd) {
    Window* w = Find(hwnd);
    if (w == nullptr) return;
    std::vector<HWND> family;
    CollectFamily(*w, &family);
    // Backwards, so children go before their parent: SiblingsOf must still find the parent to
    // unlink the child from its list. The handles were copied out first because this loop changes
    // those lists.
    for (auto it = family.rbegin(); it != family.rend(); ++it) {
        Window* d = Find(*it);
        if (d == nullptr) continue;
        std::erase(SiblingsOf(*d), *it);
        d->cls->windows--;
        if (auto queue = d->queue.lock()) queue->ForgetWindow(*it);
        for (auto& [thread, state] : threads) {
            if (state.active == *it) state.active = nullptr;
            if (state.focus == *it) state.focus = nullptr;
            if (state.capture == *it) state.capture = nullptr;
        }
        if (foreground == *it) foreground = nullptr;
        // Windows it owned (of another thread, or it would have destroyed
        // them) lose their owner rather than name a dead handle.
        for (HWND top : top_level) {
            if (Window* t = Find(top); t != nullptr && t->owner == *it) t->owner = nullptr;
        }
        // Last, because d points to the window this entry holds.
        windows.erase(reinterpret_cast<UINT_PTR>(*it));
    }
}

// A window does not count as its own descendant.
bool Manager::IsDescendant(HWND ancestor, HWND hwnd) {
    Window* w = Find(hwnd);
    while (w != nullptr && w->parent != nullptr) {
        if (w->parent == ancestor) return true;
        w = Find(w->parent);
    }
    return false;
}

// A window without a parent is its own answer; an unknown handle gives null.
HWND Manager::TopLevelOf(HWND hwnd) {
    Window* w = Find(hwnd);
    while (w != nullptr && w->parent != nullptr) {
        Window* parent = Find(w->parent);
        if (parent == nullptr) break;
        w = parent;
    }
    return w ? w->hwnd : nullptr;
}

// After 0x7FFFFFFC the counter stands at 0x80000000, so the next call starts over at 0x01000000
// and steps past values still in use.
UINT_PTR Manager::NewHandle() {
    for (;;) {
        if (next_handle < kFirstHandle || next_handle > kLastHandle) next_handle = kFirstHandle;
        UINT_PTR value = next_handle;
        next_handle += 4;
        if (windows.find(value) == windows.end()) return value;
    }
}

// Capacity includes the terminator: "hello" into 4 units stores "hel" and returns 3.
size_t CopyText(const std::u16string& text, LPWSTR out, size_t capacity) {
    if (out == nullptr || capacity == 0) return 0;
    size_t n = std::min(text.size(), capacity - 1);
    std::copy_n(text.data(), n, out);
    out[n] = u'\0';
    return n;
}

// Maps a byte offset to a 4-byte slot. With 8 extra bytes, 0 gives slot 0 and 4 gives slot 1; 2 is
// misaligned and 8 is past the end, and both leave the slot unwritten.
bool ExtraSlot(int index, int extra_bytes, size_t* slot) {
    if (index < 0 || index % 4 != 0 || index + 4 > extra_bytes) return false;
    *slot = static_cast<size_t>(index / 4);
    return true;
}

RECT NonClientInsets(DWORD style, DWORD ex_style) {
    RECT in{};
    int frame = 0;
    if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) {
        frame = GetSystemMetrics(SM_CXDLGFRAME);
    } else if (style & WS_BORDER) {
        frame = GetSystemMetrics(SM_CXBORDER);
    }
    if (ex_style & WS_EX_CLIENTEDGE) frame += GetSystemMetrics(SM_CXEDGE);
    if (ex_style & WS_EX_STATICEDGE) frame += GetSystemMetrics(SM_CXBORDER);
    in.left = in.top = in.right = in.bottom = frame;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits are compared; a plain bit
    // test would give a merely bordered window a caption.
    if ((style & WS_CAPTION) == WS_CAPTION) in.top += GetSystemMetrics(SM_CYCAPTION);
    if (style & WS_VSCROLL) in.right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) in.bottom += GetSystemMetrics(SM_CYHSCROLL);
    return in;
}

// Clamped at zero: a width of 10 with insets of 8 on both sides would otherwise be -6.
RECT ClientSize(const Window& w) {
    RECT in = NonClientInsets(w.style, w.ex_style);
    LONG width = (w.rect.right - w.rect.left) - in.left - in.right;
    LONG height = (w.rect.bottom - w.rect.top) - in.top - in.bottom;
    return RECT{0, 0, std::max<LONG>(width, 0), std::max<LONG>(height, 0)};
}

// A child's rect is relative to its parent's client area, so offsets add up on the way to the top.
// A child at left 10 without a frame, in a window at left 100 with an inset of 3, starts at 113.
POINT ClientOriginOnScreen(Manager& m, HWND hwnd) {
    POINT origin{0, 0};
    for (Window* w = m.Find(hwnd); w != nullptr; w = w->parent ? m.Find(w->parent) : nullptr) {
        RECT in = NonClientInsets(w->style, w->ex_style);
        origin.x += w->rect.left + in.left;
        origin.y += w->rect.top + in.top;
    }
    return origin;
}

void Invalidate(HWND hwnd, const RECT* rect, bool erase) {
    Manager& m = Windows();
    Guard guard(m.lock);
    Window* w = m.Find(hwnd);
    if (w == nullptr || w->destroying) return;
    // Only a window that can be seen is painted; showing it invalidates it.
    for (Window* a = w; a != nullptr; a = a->parent ? m.Find(a->parent) : nullptr) {
        if (!(a->style & WS_VISIBLE)) return;
    }
    RECT client = ClientSize(*w);
    RECT area = client;
    if (rect != nullptr) {
        area.left = std::max(rect->left, client.left);
        area.top = std::max(rect->top, client.top);
        area.right = std::min(rect->right, client.right);
        area.bottom = std::min(rect->bottom, client.bottom);
    }
    // An area clipped to nothing leaves the pending update and its erase flag as they were.
    if (area.right <= area.left || area.bottom <= area.top) return;
    RECT& u = w->update;
    // An empty update is replaced, not joined, or its zero corner would stretch the area to the
    // origin. Otherwise the two merge into their bounding box: (0,0,10,10) and (50,50,60,60)
    // become (0,0,60,60).
    if (u.right <= u.left || u.bottom <= u.top) {
        u = area;
    } else {
        u.left = std::min(u.left, area.left);
        u.top = std::min(u.top, area.top);
        u.right = std::max(u.right, area.right);
        u.bottom = std::max(u.bottom, area.bottom);
    }
    // A request to erase sticks; a later call without one doesn't cancel it.
    w->update_erase = w->update_erase || erase;
    if (auto queue = w->queue.lock()) queue->SetNeedsPaint(hwnd, true);
}

void RemoveThreadWindows(DWORD thread_id) {
    Manager& m = Windows();
    Guard guard(m.lock);
    // Handles are gathered first because Remove erases from the map being walked. One already gone
    // with its parent is harmless, as Remove ignores unknown handles.
    std::vector<HWND> doomed;
    for (auto& [value, w] : m.windows) {
        if (w->thread_id == thread_id) doomed.push_back(w->hwnd);
    }
    // Children of other threads go with their parent, as in DestroyWindow.
    for (HWND hwnd : doomed) m.Remove(hwnd);
    m.threads.erase(thread_id);
}

}  // namespace host::window
