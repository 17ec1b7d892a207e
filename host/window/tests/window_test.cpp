// Classes, creation and destruction, the window tree, longs and text.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "host_testing/window_driver.h"
#include "test_window.h"
#include "window/window_hooks.h"

namespace {

using host_testing::MessageLog;
using host_window_test::Handler;
using host_window_test::MakeWindow;
using host_window_test::ScopedWindow;

// Answers 0 even to WM_CREATE, where 0 lets the creation go on. It does not call DefWindowProcW,
// so windows of such a class get no default handling.
LRESULT CALLBACK ZeroProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The instance stays null, which matches the null instance in the calls that create windows of
// these classes and unregister them.
WNDCLASSW ZeroClass(const WCHAR* name, int extra = 0) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ZeroProc;
    wc.cbWndExtra = extra;
    wc.lpszClassName = name;
    return wc;
}

TEST(HostWindowClass, RegisterRefusesDuplicatesAndUnregisterRefusesClassesInUse) {
    WNDCLASSW wc = ZeroClass(u"HostWindowDup");
    ATOM atom = RegisterClassW(&wc);
    ASSERT_NE(atom, 0);
    // Cleared before each call that should fail, so the error read afterwards cannot be left over
    // from an earlier step.
    SetLastError(0);
    WNDCLASSW upper = ZeroClass(u"HOSTWINDOWDUP");
    EXPECT_EQ(RegisterClassW(&upper), 0) << "class names compare without case";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

    // MAKEINTATOM passes the atom in place of the name pointer. The window is then what keeps the
    // class in use for the refused unregistration below.
    HWND hwnd = CreateWindowExW(0, MAKEINTATOM(atom), u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr) << "a class is found by its atom too";
    SetLastError(0);
    EXPECT_FALSE(UnregisterClassW(u"HostWindowDup", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    // With its last window gone the class can be unregistered, and the same call that just failed
    // succeeds.
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_TRUE(UnregisterClassW(u"HostWindowDup", nullptr));
    SetLastError(0);
    EXPECT_FALSE(UnregisterClassW(u"HostWindowDup", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
    SetLastError(0);
    EXPECT_EQ(CreateWindowExW(0, u"HostWindowDup", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST(HostWindowClass, ClassesArePerProcessAndBuiltInClassesAreSeenByAll) {
    WNDCLASSW mine = ZeroClass(u"HostWindowPerProcess");
    ASSERT_NE(RegisterClassW(&mine), 0);
    // Built-in classes stay for the life of the device.
    static const ATOM builtin = host::RegisterBuiltInClass(ZeroClass(u"HostWindowBuiltIn"));
    ASSERT_NE(builtin, 0);
    host_testing::UiThread other(u"other.exe");
    // Runs as other.exe, so the names here are looked up in that process. Only the built-in class
    // is shared with it.
    other.Run([] {
        WNDCLASSW again = ZeroClass(u"HostWindowPerProcess");
        EXPECT_NE(RegisterClassW(&again), 0) << "another process has its own class namespace";
        HWND w = CreateWindowExW(0, u"HostWindowBuiltIn", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(w, nullptr);
        // Room for seven characters and the terminator, so "HostWindowBuiltIn" is cut to
        // "HostWin".
        WCHAR name[8];
        EXPECT_EQ(GetClassNameW(w, name, 8), 7) << "cut to the buffer, terminated";
        EXPECT_EQ(std::u16string(name), u"HostWin");
        DestroyWindow(w);
        EXPECT_TRUE(UnregisterClassW(u"HostWindowPerProcess", nullptr));
    });
    WNDCLASSW info{};
    // other.exe has unregistered its class of the same name by now. Finding this one with its own
    // procedure shows that the two were separate.
    ASSERT_TRUE(GetClassInfoW(nullptr, u"HostWindowPerProcess", &info));
    EXPECT_EQ(info.lpfnWndProc, ZeroProc);
    EXPECT_TRUE(UnregisterClassW(u"HostWindowPerProcess", nullptr));
}

TEST(HostWindowCreate, CreationSendsCreateSizeMoveThenShowsAVisibleWindow) {
    LPVOID seen_param = nullptr;
    CREATESTRUCTW seen{};
    Handler h = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_CREATE) {
            // The structure is copied because the pointer in lParam is good only while WM_CREATE
            // is handled.
            seen = *reinterpret_cast<CREATESTRUCTW*>(l);
            seen_param = seen.lpCreateParams;
        }
        return std::nullopt;
    };
    // Must exist before the window, or WM_CREATE would be missing from the expected list.
    MessageLog log;
    // CreateWindowExW is called directly here and not through MakeWindow, so the class has to be
    // registered by hand.
    host_window_test::EnsureTestClass();
    ScopedWindow w(CreateWindowExW(WS_EX_NOANIMATION, host_window_test::kClass, u"Title", WS_VISIBLE, 5, 6, 70, 80,
                                   nullptr, nullptr, nullptr, &h));
    ASSERT_NE(w.get(), nullptr);
    EXPECT_EQ(seen_param, &h);
    EXPECT_EQ(seen.x, 5);
    EXPECT_EQ(seen.y, 6);
    EXPECT_EQ(seen.cx, 70);
    EXPECT_EQ(seen.cy, 80);
    EXPECT_EQ(seen.dwExStyle, static_cast<DWORD>(WS_EX_NOANIMATION));
    EXPECT_EQ(std::u16string(seen.lpszName), u"Title");
    // The last three messages come from WS_VISIBLE, since a top-level window created visible is
    // also activated and given the focus.
    EXPECT_EQ(log.Messages(w),
              (std::vector<UINT>{WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetActiveWindow(), w.get());
    EXPECT_EQ(GetFocus(), w.get());
    EXPECT_EQ(GetForegroundWindow(), w.get());
    // A handle is a small multiple of 4 that fits a 32-bit field.
    auto value = reinterpret_cast<UINT_PTR>(w.get());
    EXPECT_EQ(value % 4, 0u);
    EXPECT_LE(value, 0x7FFFFFFFu);
}

TEST(HostWindowCreate, AProcedureAnsweringZeroToEverythingStillCreatesItsWindow) {
    // The hidden window of a library: 4 extra bytes, no title, style 0, size 0.
    WNDCLASSW wc = ZeroClass(u"HostWindowHidden", 4);
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND hwnd = CreateWindowExW(0, u"HostWindowHidden", nullptr, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    // Extra bytes start as zero, and SetWindowLongW returns the value it replaces, so the first
    // store also returns 0.
    EXPECT_EQ(GetWindowLongW(hwnd, 0), 0);
    EXPECT_EQ(SetWindowLongW(hwnd, 0, 0x1234), 0);
    EXPECT_EQ(GetWindowLongW(hwnd, 0), 0x1234);
    // 0 is a valid stored value, so only the error shows that the index was refused.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongW(hwnd, 4), 0) << "past the 4 extra bytes";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_TRUE(UnregisterClassW(u"HostWindowHidden", nullptr));
}

TEST(HostWindowCreate, CreateAnsweringMinusOneFailsAndDestroysTheWindow) {
    HWND created = nullptr;
    Handler h = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_CREATE) {
            // MakeWindow returns null in this case, so the handle can be learned only from inside
            // WM_CREATE.
            created = hwnd;
            return -1;
        }
        return std::nullopt;
    };
    MessageLog log;
    EXPECT_EQ(MakeWindow(&h), nullptr);
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(IsWindow(created));
    // The failed window is still told of its end, but gets no size, move or show message.
    EXPECT_EQ(log.Messages(created), (std::vector<UINT>{WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
}

TEST(HostWindowCreate, ArgumentsAreChecked) {
    host_window_test::EnsureTestClass();
    // WS_CHILD without a parent has an error of its own, apart from the one for a parent that does
    // not exist.
    SetLastError(0);
    EXPECT_EQ(
        CreateWindowExW(0, host_window_test::kClass, u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
    SetLastError(0);
    // 0x7FFFFFF0 has the form of a handle, a multiple of 4 that fits 31 bits, but names no window.
    // It therefore tests the lookup and not a check of the form.
    EXPECT_EQ(CreateWindowExW(0, host_window_test::kClass, u"", WS_CHILD, 0, 0, 1, 1,
                              reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7FFFFFF0)), nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(HostWindowCreate, DefaultPositionAndSizeFillTheWorkArea) {
    host_window_test::EnsureTestClass();
    // CW_USEDEFAULT for both position and size makes the outer rectangle equal to the work area.
    ScopedWindow w(CreateWindowExW(0, host_window_test::kClass, u"", WS_CAPTION, CW_USEDEFAULT, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr));
    RECT work{}, rect{}, client{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    ASSERT_TRUE(GetWindowRect(w, &rect));
    EXPECT_TRUE(EqualRect(&rect, &work));
    ASSERT_TRUE(GetClientRect(w, &client));
    // WS_CAPTION brings a dialog frame with it, so the client area loses the frame on both sides
    // and, in height, the caption as well. A client rectangle starts at 0, so right and bottom are
    // its width and height.
    const int frame = GetSystemMetrics(SM_CXDLGFRAME);
    EXPECT_EQ(client.right, (work.right - work.left) - 2 * frame);
    EXPECT_EQ(client.bottom, (work.bottom - work.top) - 2 * frame - GetSystemMetrics(SM_CYCAPTION));
}

TEST(HostWindowDestroy, DestroySendsDestroyDownAndNcDestroyUpAndOwnedWindowsGoFirst) {
    MessageLog log;
    HWND top = MakeWindow();
    HWND a = MakeWindow(nullptr, WS_CHILD, top, 1);
    HWND a1 = MakeWindow(nullptr, WS_CHILD, a, 11);
    HWND b = MakeWindow(nullptr, WS_CHILD, top, 2);
    HWND owned = MakeWindow(nullptr, WS_POPUP, top);
    ASSERT_TRUE(top && a && a1 && b && owned);
    // Drops the messages of the creation, so the log holds the destruction alone.
    log.Clear();
    EXPECT_TRUE(DestroyWindow(top));
    // The owned popup is finished completely before its owner starts. WM_DESTROY then goes from
    // parent to child in creation order (top, a, a1, b), and WM_NCDESTROY runs through the same
    // windows in reverse (b, a1, a, top).
    std::vector<std::pair<HWND, UINT>> expected{
        {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {top, WM_DESTROY},  {a, WM_DESTROY},   {a1, WM_DESTROY},
        {b, WM_DESTROY},     {b, WM_NCDESTROY},     {a1, WM_NCDESTROY}, {a, WM_NCDESTROY}, {top, WM_NCDESTROY},
    };
    EXPECT_EQ(log.Calls(), expected);
    for (HWND h : {top, a, a1, b, owned}) EXPECT_FALSE(IsWindow(h));
}

TEST(HostWindowDestroy, ChildrenStillExistDuringTheParentsDestroy) {
    // Captured by reference because the child can only be created after its parent, whose handler
    // asks about it later.
    HWND child = nullptr;
    bool child_alive_in_destroy = false;
    Handler h = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_DESTROY) child_alive_in_destroy = IsWindow(child) != FALSE;
        return std::nullopt;
    };
    HWND top = MakeWindow(&h);
    child = MakeWindow(nullptr, WS_CHILD, top, 5);
    ASSERT_TRUE(DestroyWindow(top));
    EXPECT_TRUE(child_alive_in_destroy);
}

TEST(HostWindowDestroy, MessagesToADestroyedWindowFailHarmlessly) {
    std::atomic<int> calls{0};
    Handler h = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) ++calls;
        return std::nullopt;
    };
    HWND w = MakeWindow(&h);
    // Nothing is pumped before the window goes, so two messages and a timer that is already due
    // are still waiting at that point.
    ASSERT_TRUE(PostMessageW(w, WM_USER, 0, 0));
    ASSERT_TRUE(PostMessageW(w, WM_USER, 0, 0));
    ASSERT_NE(SetTimer(w, 7, 0, nullptr), 0u);
    ASSERT_TRUE(DestroyWindow(w));
    EXPECT_EQ(host_testing::PumpUntilIdle(), 0) << "the queued messages and the timer went with it";
    EXPECT_EQ(calls.load(), 0) << "and reach no procedure";
    SetLastError(0);
    EXPECT_EQ(SendMessageW(w, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(PostMessageW(w, WM_USER, 0, 0));
    EXPECT_FALSE(DestroyWindow(w));
    EXPECT_FALSE(KillTimer(w, 7));
    EXPECT_FALSE(SetWindowTextW(w, u"x"));
    // Code that still holds the old handle would otherwise reach an unrelated window.
    HWND next = MakeWindow();
    EXPECT_NE(next, w) << "a handle is not reused at once";
    DestroyWindow(next);
}

TEST(HostWindowDestroy, OnlyTheWindowsThreadDestroysIt) {
    ScopedWindow w(MakeWindow());
    host_testing::UiThread other;
    // Starts as TRUE so that the FALSE checked below must come from the refused call.
    BOOL result = TRUE;
    DWORD error = 0;
    other.Run([&] {
        result = DestroyWindow(w);
        // The last error is kept per thread, so it has to be read on the thread that made the
        // call.
        error = GetLastError();
    });
    EXPECT_FALSE(result);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(IsWindow(w));
}

TEST(HostWindowDestroy, WindowsOfAThreadThatEndsAreRemoved) {
    HWND w = nullptr;
    {
        // The thread ends with this block, and it takes the window with it although nobody called
        // DestroyWindow.
        host_testing::UiThread other;
        w = other.Call([] { return MakeWindow(); });
        ASSERT_TRUE(IsWindow(w));
    }
    EXPECT_FALSE(IsWindow(w));
}

// Two services keeping state of the same shape with one window: each reads
// back its own, and both go with the window.
struct FirstState {
    // Same layout as the other struct, so only the type can keep the two apart.
    int value = 0;
};
struct SecondState {
    int value = 0;
};

TEST(HostWindowState, KindsNamedByTypeStayApartAndGoWithTheWindow) {
    HWND hwnd = MakeWindow();
    ASSERT_NE(hwnd, nullptr);
    // The test keeps its own reference, so it can compare pointers now and offer the same state
    // again after the window is gone.
    auto first = std::make_shared<FirstState>(FirstState{1});
    auto second = std::make_shared<SecondState>(SecondState{2});
    ASSERT_TRUE(host::AttachWindowState(hwnd, first));
    ASSERT_TRUE(host::AttachWindowState(hwnd, second));
    EXPECT_EQ(host::WindowStateOf<FirstState>(hwnd), first);
    EXPECT_EQ(host::WindowStateOf<SecondState>(hwnd), second);
    // Attaching null removes the state. The type has to be written out because nullptr gives
    // nothing to deduce it from.
    ASSERT_TRUE(host::AttachWindowState<FirstState>(hwnd, nullptr));
    EXPECT_EQ(host::WindowStateOf<FirstState>(hwnd), nullptr) << "detached";
    EXPECT_EQ(host::WindowStateOf<SecondState>(hwnd), second) << "the other kind stays";
    const std::weak_ptr<SecondState> kept = second;
    // Gives up the test's own reference, so the window holds the last one. Otherwise `kept` could
    // not expire when the window is destroyed.
    second.reset();
    ASSERT_TRUE(DestroyWindow(hwnd));
    EXPECT_TRUE(kept.expired()) << "released with the window";
    EXPECT_FALSE(host::AttachWindowState(hwnd, first)) << "no window to keep it with";
}

TEST(HostWindowTree, ZOrderRelativesAndDialogItems) {
    ScopedWindow top(MakeWindow());
    // The tree is top with children a (101) and b (102), and c (103) below b. The ids differ so
    // that a lookup at the wrong level shows.
    HWND a = MakeWindow(nullptr, WS_CHILD, top, 101);
    HWND b = MakeWindow(nullptr, WS_CHILD, top, 102);
    HWND c = MakeWindow(nullptr, WS_CHILD, b, 103);
    // Names the child `a` as parent, but a child cannot own a window, so ownership moves up to
    // `top`.
    ScopedWindow popup(MakeWindow(nullptr, WS_POPUP, a));
    // Children stack in creation order (the tab order of a dialog).
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetWindow(b, GW_HWNDPREV), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDLAST), b);
    EXPECT_EQ(GetParent(c), b);
    EXPECT_EQ(GetParent(popup), top.get()) << "owned by the top-level window of the given parent";
    EXPECT_EQ(GetWindow(popup, GW_OWNER), top.get());
    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_TRUE(IsChild(top, c));
    // Being owned is not being a child: GetParent names `top` for the popup as well, yet IsChild
    // does not count it.
    EXPECT_FALSE(IsChild(top, popup));
    EXPECT_EQ(GetDlgItem(top, 102), b);
    EXPECT_EQ(GetDlgCtrlID(b), 102);
    EXPECT_EQ(GetDlgCtrlID(top), 0);
    SetLastError(0);
    // 103 exists, but below b, so the lookup from `top` has to fail.
    EXPECT_EQ(GetDlgItem(top, 103), nullptr) << "only direct children";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(c, &pid), GetCurrentThreadId());
    EXPECT_EQ(pid, GetCurrentProcessId());
}

TEST(HostWindowTree, DialogItemTextAndNumbers) {
    ScopedWindow top(MakeWindow());
    HWND item = MakeWindow(nullptr, WS_CHILD, top, 7);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(SetDlgItemTextW(top, 7, u"Hello"));
    WCHAR buffer[16];
    // Filled with a marker so that a character written past the given size can be seen.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // A size of 4 means three characters and the terminator, so "Hello" becomes "Hel" and index 4
    // keeps its marker.
    EXPECT_EQ(GetDlgItemTextW(top, 7, buffer, 4), 3u);
    EXPECT_EQ(std::u16string(buffer), u"Hel");
    EXPECT_EQ(buffer[4], u'#') << "nothing written past the buffer";
    EXPECT_EQ(SendDlgItemMessageW(top, 7, WM_GETTEXTLENGTH, 0, 0), 5);
    // For a missing item the result is 0 and the buffer is still made an empty string, so the
    // caller does not read the old "Hel".
    EXPECT_EQ(GetDlgItemTextW(top, 99, buffer, 16), 0u);
    EXPECT_EQ(buffer[0], u'\0');

    struct Case {
        const char16_t* text;
        BOOL is_signed;
        BOOL translated;
        UINT value;
    };
    // The limits depend on the sign flag. Unsigned, 4294967295 is the largest value and one more
    // fails. Signed, 2147483648 is one too many, while -2147483648 still fits and comes back as
    // 0x80000000. Spaces around the number are skipped, but a letter after it or an empty text
    // fails.
    constexpr Case kCases[] = {
        {u"42", FALSE, TRUE, 42},
        {u"  42  ", FALSE, TRUE, 42},
        {u"-42", TRUE, TRUE, static_cast<UINT>(-42)},
        {u"-42", FALSE, FALSE, 0},
        {u"4x", FALSE, FALSE, 0},
        {u"", FALSE, FALSE, 0},
        {u"4294967295", FALSE, TRUE, 0xFFFFFFFFu},
        {u"4294967296", FALSE, FALSE, 0},
        {u"2147483648", TRUE, FALSE, 0},
        {u"-2147483648", TRUE, TRUE, 0x80000000u},
    };
    for (const Case& c : kCases) {
        // Narrows each character to a char for the message, which works because the texts are
        // plain ASCII.
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        SetDlgItemTextW(top, 7, c.text);
        // 2 is neither TRUE nor FALSE, so the check fails if the call leaves the flag unwritten.
        BOOL translated = 2;
        EXPECT_EQ(GetDlgItemInt(top, 7, &translated, c.is_signed), c.value);
        EXPECT_EQ(translated, c.translated);
    }
    EXPECT_TRUE(SetDlgItemInt(top, 7, static_cast<UINT>(-5), TRUE));
    EXPECT_EQ(host_testing::WindowText(item), u"-5");
    // The same bits without the sign: 4294967296 - 5 = 4294967291.
    EXPECT_TRUE(SetDlgItemInt(top, 7, static_cast<UINT>(-5), FALSE));
    EXPECT_EQ(host_testing::WindowText(item), u"4294967291");
}

TEST(HostWindowLong, StylesUserDataAndDialogSlotsArePointerSized) {
    WNDCLASSW wc = ZeroClass(u"HostWindowDialogLike", DLGWINDOWEXTRA);
    wc.lpfnWndProc = DefWindowProcW;
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND w = CreateWindowExW(WS_EX_CLIENTEDGE, u"HostWindowDialogLike", u"", WS_POPUP | WS_CAPTION, 0, 0, 10, 10,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE)), static_cast<DWORD>(WS_POPUP | WS_CAPTION));
    EXPECT_EQ(GetWindowLongW(w, GWL_EXSTYLE), WS_EX_CLIENTEDGE);
    // The mask makes the value fit a LONG_PTR of either size. With 64 bits it stays whole and
    // fills the upper half, so a slot of only 32 bits would lose part of it.
    const LONG_PTR big = static_cast<LONG_PTR>(0x123456789ABCDEF0ll & PTRDIFF_MAX);
    struct Slot {
        int index;
        const char* name;
    };
    for (Slot s : {Slot{GWL_USERDATA, "GWL_USERDATA"}, Slot{DWL_MSGRESULT, "DWL_MSGRESULT"},
                   Slot{DWL_DLGPROC, "DWL_DLGPROC"}, Slot{DWL_USER, "DWL_USER"}}) {
        SCOPED_TRACE(s.name);
        // A slot reads 0 before its first write. If two slots overlapped, the earlier write would
        // show up here.
        EXPECT_EQ(SetWindowLongW(w, s.index, big), 0);
        EXPECT_EQ(GetWindowLongW(w, s.index), big) << "a pointer survives a round trip";
    }
    // Read again after the later slots were written, to show that none of them reached back into
    // this one.
    EXPECT_EQ(GetWindowLongW(w, DWL_MSGRESULT), big) << "the slots do not overlap";
    SetLastError(0);
    // Index 2 lies within the extra bytes but is not aligned, so it is refused with the same error
    // as one out of range.
    EXPECT_EQ(GetWindowLongW(w, 2), 0) << "unaligned";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    // Returns the style being replaced. Setting WS_VISIBLE this way is enough for IsWindowVisible
    // to report the window as visible.
    EXPECT_EQ(SetWindowLongW(w, GWL_STYLE, WS_POPUP | WS_VISIBLE), static_cast<LONG>(WS_POPUP | WS_CAPTION));
    EXPECT_TRUE(IsWindowVisible(w));
    DestroyWindow(w);
    UnregisterClassW(u"HostWindowDialogLike", nullptr);
}

// Swaps the text of WM_SETTEXT for a fixed one, whatever was given, and passes the rest to the
// procedure it replaced. Seeing the fixed text later proves that this procedure ran.
LRESULT CALLBACK UpperCaseTextProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_SETTEXT) return DefWindowProcW(hwnd, m, w, reinterpret_cast<LPARAM>(u"SUBCLASSED"));
    return host_window_test::HandlerProc(hwnd, m, w, l);
}

TEST(HostWindowLong, SubclassingReplacesTheProcedureInItsProcessOnly) {
    ScopedWindow w(MakeWindow());
    auto old = reinterpret_cast<WNDPROC>(SetWindowLongW(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(UpperCaseTextProc)));
    EXPECT_EQ(old, host_window_test::HandlerProc);
    EXPECT_TRUE(SetWindowTextW(w, u"plain"));
    EXPECT_EQ(host_testing::WindowText(w), u"SUBCLASSED");
    host_testing::UiThread other(u"intruder.exe");
    // Starts at 1 so that the 0 checked below must come from the refused call.
    LONG_PTR result = 1;
    DWORD error = 0;
    other.Run([&] {
        result = SetWindowLongW(w, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(ZeroProc));
        error = GetLastError();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(HostWindowText, TextGoesThroughTheProcedureInTheSameProcessAndIsReadDirectlyAcrossProcesses) {
    int get_text_calls = 0;
    Handler h = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_GETTEXT) ++get_text_calls;
        return std::nullopt;
    };
    ScopedWindow w(MakeWindow(&h, WS_OVERLAPPED, nullptr, 0, u"Bluetooth Devices"));
    WCHAR buffer[32];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // A size of 10 holds the nine letters of "Bluetooth" and the terminator, so index 10 keeps its
    // marker.
    EXPECT_EQ(GetWindowTextW(w, buffer, 10), 9);
    EXPECT_EQ(std::u16string(buffer), u"Bluetooth");
    EXPECT_EQ(buffer[10], u'#');
    // The full length, 9 + 1 + 7 = 17, whatever the size of the buffer used before.
    EXPECT_EQ(GetWindowTextLengthW(w), 17);
    EXPECT_EQ(get_text_calls, 1);
    // With no room even for a terminator nothing is copied. The final count of 1 shows that this
    // call did not reach the handler either.
    EXPECT_EQ(GetWindowTextW(w, buffer, 0), 0);

    // Another process reads the title even while this thread is not pumping.
    host_testing::UiThread other(u"reader.exe");
    // This thread is blocked inside Call while the other one reads, so a WM_GETTEXT sent here
    // would wait for an answer that cannot come. The unchanged count below confirms that none was
    // handled.
    std::u16string seen = other.Call([&] {
        WCHAR text[32];
        int n = GetWindowTextW(w, text, 32);
        return std::u16string(text, static_cast<size_t>(n));
    });
    EXPECT_EQ(seen, u"Bluetooth Devices");
    EXPECT_EQ(get_text_calls, 1);
}

}  // namespace
