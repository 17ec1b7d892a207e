// Creating and destroying windows.
#include <algorithm>

#include "core/threads.h"
#include "core/win_result.h"
#include "window/window_service.h"
#include "window/window_state.h"

namespace host::window {
namespace {

// Creates windows and tears them down on the thread that owns them. Creation enters the window in
// the manager's tables first, then sends WM_CREATE, WM_SIZE and WM_MOVE, and shows the window
// last. Destruction marks the window, destroys the windows it owns, moves activation and focus
// away, and then sends the destroy messages and removes the whole family. The manager's lock is
// taken for short stretches and released before window procedures run, since they may create, move
// or destroy windows themselves. That is why handles are looked up again after such calls.
RECT WorkArea() {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// Resolves CW_USEDEFAULT: a top-level window fills the work area, a child
// starts at 0,0 with no size.
RECT InitialRect(bool child, int x, int y, int width, int height) {
    // Only x and width are compared with CW_USEDEFAULT: a default x replaces y too, and a default
    // width replaces height too.
    if (child) {
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) width = height = 0;
    } else {
        RECT work = WorkArea();
        if (x == CW_USEDEFAULT) {
            x = work.left;
            y = work.top;
        }
        // With a work area of 0,26 to 240,320, a default width gives a window 240 wide and 294
        // high.
        if (width == CW_USEDEFAULT) {
            width = work.right - work.left;
            height = work.bottom - work.top;
        }
    }
    // A negative size becomes 0, so a width of -5 gives an empty rectangle and not an inverted
    // one.
    width = std::max(width, 0);
    height = std::max(height, 0);
    return RECT{x, y, x + width, y + height};
}

}  // namespace

// Returns the handle, or an error. The code ERROR_SUCCESS in an error means that the window's own
// code ended the creation, not that the request was wrong.
Result<HWND> CreateWindowService(const CreateRequest& request) {
    const DWORD dwExStyle = request.ex_style;
    const LPCWSTR lpClassName = request.class_name;
    const LPCWSTR lpWindowName = request.title;
    const DWORD dwStyle = request.style;
    const HWND hWndParent = request.parent;
    const HMENU hMenu = request.menu;
    const HINSTANCE hInstance = request.instance;
    if (lpClassName == nullptr) return Error{ERROR_CANNOT_FIND_WND_CLASS};
    const bool child = (dwStyle & WS_CHILD) != 0;
    if (child && hWndParent == nullptr) return Error{ERROR_TLW_WITH_WSCHILD};
    host::ThreadState* self = host::CurrentThread();
    const RECT rect = InitialRect(child, request.x, request.y, request.width, request.height);
    HWND hwnd = nullptr;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        auto cls = m.FindClass(lpClassName, GetCurrentProcessId());
        if (!cls) return Error{ERROR_CANNOT_FIND_WND_CLASS};
        Window* parent = nullptr;
        if (hWndParent != nullptr) {
            parent = m.Find(hWndParent);
            // A parent on its way out takes no new children: one added after its family was
            // collected would miss the destroy messages and the removal.
            if (parent == nullptr || parent->destroying) return Error{ERROR_INVALID_WINDOW_HANDLE};
        }
        auto w = std::make_shared<Window>();
        w->hwnd = hwnd = reinterpret_cast<HWND>(m.NewHandle());
        w->cls = cls;
        w->thread_id = self->id;
        w->process_id = GetCurrentProcessId();
        w->queue = self->queue;
        // A top-level window created with a parent is owned by that
        // window's top-level window.
        if (child) {
            // The menu argument has two meanings: for a child it is the control's id, for a
            // top-level window the menu handle.
            w->parent = hWndParent;
            w->id = reinterpret_cast<UINT_PTR>(hMenu);
        } else {
            w->owner = parent ? m.TopLevelOf(hWndParent) : nullptr;
            w->menu = hMenu;
        }
        // Until then the window counts as hidden, so ShowWindowService finds a real change to
        // make.
        w->style = dwStyle & ~WS_VISIBLE;  // shown at the end of creation
        w->ex_style = dwExStyle;
        if (lpWindowName != nullptr) w->text = lpWindowName;
        w->instance = hInstance;
        w->rect = rect;
        w->proc = cls->proc;
        w->extra.assign(static_cast<size_t>(cls->window_extra + 3) / 4, 0);
        // While this count is above zero, UnregisterClassW refuses to remove the class.
        cls->windows++;
        m.windows.emplace(reinterpret_cast<UINT_PTR>(hwnd), w);
        // Controls stack in creation order (the tab order); a new top-level
        // window comes to the front.
        if (child) {
            parent->children.push_back(hwnd);
        } else {
            m.top_level.insert(m.top_level.begin(), hwnd);
        }
        // Indexing makes the thread's entry if there is none yet and leaves an existing one alone.
        m.threads[self->id];
    }

    CREATESTRUCTW cs{};
    cs.lpCreateParams = request.param;
    cs.hInstance = hInstance;
    cs.hMenu = hMenu;
    cs.hwndParent = hWndParent;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    // The procedure sees the style as requested, WS_VISIBLE included, although the stored style
    // does not have that bit yet.
    cs.style = static_cast<LONG>(dwStyle);
    cs.lpszName = lpWindowName;
    cs.lpszClass = lpClassName;
    cs.dwExStyle = dwExStyle;
    // The window is already in the tables, so its procedure can use the handle during WM_CREATE.
    // An answer of -1 refuses the window, which is then destroyed again.
    if (CallProcedure(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        (void)DestroyWindowService(hwnd);
        return Error{ERROR_SUCCESS};
    }
    if (!IsWindow(hwnd)) return Error{ERROR_SUCCESS};  // destroyed while it was being created

    RECT client{};
    POINT origin{};
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        Window* w = m.Find(hwnd);
        if (w == nullptr) return Error{ERROR_SUCCESS};
        client = ClientSize(*w);
        // Recorded before WM_SIZE goes out, so a later SetWindowPos or FrameChanged that leaves
        // the client size alone does not send it again.
        w->told_client = SIZE{client.right, client.bottom};
        RECT in = NonClientInsets(w->style, w->ex_style);
        // WM_MOVE reports the corner of the client area, not of the window: a window at 10,20 with
        // insets of 1 and 24 reports 11,44.
        origin = POINT{w->rect.left + in.left, w->rect.top + in.top};
    }
    CallProcedure(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    CallProcedure(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    if (dwStyle & WS_VISIBLE) (void)ShowWindowService(hwnd, SW_SHOW);
    if (!IsWindow(hwnd)) return Error{ERROR_SUCCESS};
    return hwnd;
}

// Works only on the thread that created the window. It calls itself for owned windows, each of
// which goes through the same steps.
Result<bool> DestroyWindowService(HWND hWnd) {
    const DWORD self = GetCurrentThreadId();
    std::vector<HWND> owned;
    bool active = false;
    bool focus_inside = false;
    bool showed = false;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        Window* w = m.Find(hWnd);
        if (w == nullptr) return Error{ERROR_INVALID_WINDOW_HANDLE};
        if (w->thread_id != self) return Error{ERROR_ACCESS_DENIED};
        // A nested call, for instance from a WM_DESTROY handler, ends here with success and starts
        // no second teardown.
        if (w->destroying) return true;  // already on its way out
        showed = (w->style & WS_VISIBLE) != 0;
        // The window was on the screen only if every ancestor is visible too; an ancestor being
        // destroyed also counts as hidden. This has to be worked out before the window's own
        // WS_VISIBLE bit is cleared below.
        for (Window* a = w->parent ? m.Find(w->parent) : nullptr; a != nullptr && showed;
             a = a->parent ? m.Find(a->parent) : nullptr)
            showed = (a->style & WS_VISIBLE) != 0 && !a->destroying;
        w->destroying = true;
        w->style &= ~WS_VISIBLE;
        // The handles are copied out because destroying those windows changes the list being
        // walked.
        for (HWND top : m.top_level) {
            Window* t = m.Find(top);
            if (t != nullptr && t->owner == hWnd) owned.push_back(top);
        }
        ThreadWindows& tw = m.threads[self];
        active = tw.active == hWnd;
        focus_inside = tw.focus != nullptr && (tw.focus == hWnd || m.IsDescendant(hWnd, tw.focus));
    }
    if (showed) InvalidateUncovered(hWnd, ScreenRectOf(hWnd));
    // Owned windows go first; one of another thread just loses its owner.
    for (HWND o : owned) {
        if (!DestroyWindowService(o).Ok()) {
            Manager& m = Windows();
            Guard guard(m.lock);
            if (Window* ow = m.Find(o)) ow->owner = nullptr;
        }
    }
    // Activation and focus move away while the window still exists, before it hears WM_DESTROY.
    if (active) ActivateOther(hWnd);
    if (focus_inside) SetFocusOnThisThread(nullptr);

    std::vector<HWND> family;
    {
        Manager& m = Windows();
        Guard guard(m.lock);
        // The family is collected only now, because destroying owned windows and moving the focus
        // can run code that adds or removes children. Marking each member keeps it from taking new
        // children.
        if (Window* w = m.Find(hWnd)) m.CollectFamily(*w, &family);
        for (HWND h : family) {
            if (Window* d = m.Find(h)) d->destroying = true;
        }
    }
    // WM_DESTROY from the window down (its children still exist while it
    // runs), WM_NCDESTROY from the innermost windows up.
    for (HWND h : family) SendMessageW(h, WM_DESTROY, 0, 0);
    // Walking the list backwards takes children before their parents. Each window is removed only
    // after its WM_NCDESTROY has returned, so the handle still works inside that handler, and the
    // lock is not held during the message.
    for (auto it = family.rbegin(); it != family.rend(); ++it) {
        SendMessageW(*it, WM_NCDESTROY, 0, 0);
        Manager& m = Windows();
        Guard guard(m.lock);
        m.Remove(*it);
    }
    return true;
}

}  // namespace host::window
