// Showing, enabling, activation and focus; rectangles and moving.
#include <gtest/gtest.h>
#include <windows.h>

#include <future>

#include "host_testing/window_driver.h"
#include "test_window.h"
#include "window/screen.h"

namespace {

using host_testing::MessageLog;
using host_window_test::DrainQueue;
using host_window_test::Handler;
using host_window_test::MakeWindow;
using host_window_test::ScopedWindow;

// Checks visibility, enabling, activation, focus and geometry by calling the window functions and
// comparing their results with the messages a MessageLog recorded. Where a test compares an exact
// message list, its log is created or cleared just before the step, so that creation messages stay
// out of the list. Most windows belong to the test thread; two tests put one on a UiThread,
// because activation and focus are kept per thread. The tests share the test thread's queue, which
// is why several end with DrainQueue.
TEST(HostWindowShow, ShowWindowAnswersThePreviousVisibilityAndAParentHidesItsChildren) {
    ScopedWindow top(MakeWindow());
    HWND child = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, top, 1);
    // The child has had WS_VISIBLE since creation, but IsWindowVisible also needs every ancestor
    // to be shown. Nothing is done to the child before the next check, so the change there comes
    // from the parent alone.
    EXPECT_FALSE(IsWindowVisible(child)) << "its parent is hidden";
    MessageLog log;
    EXPECT_FALSE(ShowWindow(top, SW_SHOWNA));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(top, SW_SHOWNA));
    EXPECT_TRUE(ShowWindow(top, SW_HIDE));
    EXPECT_FALSE(ShowWindow(top, SW_HIDE));
    // Four calls but two messages: only the first show and the first hide change anything.
    // SW_SHOWNA shows without activating, so no activation or focus message joins the list.
    EXPECT_EQ(log.Messages(top), (std::vector<UINT>{WM_SHOWWINDOW, WM_SHOWWINDOW}));
    DrainQueue();
}

TEST(HostWindowShow, EnableWindowAnswersWhetherItWasDisabledAndTakesTheFocusAway) {
    ScopedWindow top(MakeWindow(nullptr, WS_VISIBLE));
    HWND edit = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, top, 1);
    SetFocus(edit);
    ASSERT_EQ(GetFocus(), edit);
    MessageLog log;
    // The result is the earlier state, not success: FALSE because the window was enabled, then
    // TRUE because the first call had already disabled it.
    EXPECT_FALSE(EnableWindow(edit, FALSE));
    EXPECT_TRUE(EnableWindow(edit, FALSE));
    EXPECT_FALSE(IsWindowEnabled(edit));
    EXPECT_EQ(GetFocus(), nullptr);
    // The focus goes before WM_ENABLE arrives, and the second, redundant call adds no message.
    EXPECT_EQ(log.Calls(), (std::vector<std::pair<HWND, UINT>>{{edit, WM_KILLFOCUS}, {edit, WM_ENABLE}}));
    SetLastError(0);
    EXPECT_EQ(SetFocus(edit), nullptr) << "a disabled window takes no focus";
    EXPECT_TRUE(EnableWindow(edit, TRUE));
    EXPECT_TRUE(IsWindowEnabled(edit));
    DrainQueue();
}

TEST(HostWindowFocus, ActivationMovesFocusAndAWindowCanRestoreItsOwnFocus) {
    // The pattern of a program that remembers its focus window on
    // deactivation and gives it back on activation.
    HWND saved = nullptr;
    HWND edit = nullptr;
    // Declared before the window that holds its address, so it is still alive when that window is
    // destroyed.
    Handler h = [&](HWND hwnd, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_ACTIVATE) return std::nullopt;
        // The low word of wParam holds the activation state; the high word is a separate minimized
        // flag and must be masked off.
        if (LOWORD(w) == WA_INACTIVE) {
            saved = GetFocus();
        } else if (saved != nullptr) {
            // Returning 0 keeps the restored focus. The default handling of WM_ACTIVATE would set
            // the focus to the top-level window itself.
            SetFocus(saved);
            return 0;
        }
        return std::nullopt;
    };
    ScopedWindow main(MakeWindow(&h, WS_VISIBLE));
    edit = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, main, 3);
    // During creation saved was still null, so the handler left activation alone and the focus
    // went to the main window. SetFocus returns that previous holder.
    EXPECT_EQ(SetFocus(edit), main.get());
    ScopedWindow other(MakeWindow(nullptr, WS_VISIBLE));
    EXPECT_EQ(GetActiveWindow(), other.get());
    EXPECT_EQ(GetFocus(), other.get());
    EXPECT_EQ(saved, edit);
    MessageLog log;
    EXPECT_TRUE(SetForegroundWindow(main));
    EXPECT_EQ(GetForegroundWindow(), main.get());
    EXPECT_EQ(GetActiveWindow(), main.get());
    EXPECT_EQ(GetFocus(), edit);
    // The main window gets no WM_SETFOCUS: its handler moves the focus to the edit while
    // WM_ACTIVATE is still being handled.
    std::vector<std::pair<HWND, UINT>> expected{
        {other, WM_ACTIVATE}, {other, WM_KILLFOCUS}, {main, WM_ACTIVATE}, {edit, WM_SETFOCUS}};
    EXPECT_EQ(log.Calls(), expected);
    DrainQueue();
}

TEST(HostWindowFocus, ForegroundWithBitZeroBringsOwnedWindowsAlong) {
    ScopedWindow owner(MakeWindow(nullptr, WS_VISIBLE));
    ScopedWindow dialog(MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, owner));
    ScopedWindow other(MakeWindow(nullptr, WS_VISIBLE));
    ASSERT_EQ(GetForegroundWindow(), other.get());
    // The flag travels in the handle value itself, hence the detour through an integer type.
    auto with_bit = reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(owner.get()) | 1);
    EXPECT_TRUE(SetForegroundWindow(with_bit));
    EXPECT_EQ(GetForegroundWindow(), dialog.get()) << "the owned dialog above its owner is active";
    EXPECT_EQ(GetActiveWindow(), dialog.get());
    // GW_HWNDNEXT steps down the z-order, so these two checks fix it as dialog, owner, other.
    // Before the call the last created window, other, was in the foreground.
    EXPECT_EQ(GetWindow(dialog, GW_HWNDNEXT), owner.get());
    EXPECT_EQ(GetWindow(owner, GW_HWNDNEXT), other.get());
    SetLastError(0);
    EXPECT_FALSE(SetForegroundWindow(reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7FFFFFF0))));
    DrainQueue();
}

TEST(HostWindowFocus, ForegroundOfAnotherThreadsWindowActivatesItThere) {
    host_testing::UiThread other;
    HWND theirs = other.Call([] { return MakeWindow(nullptr, WS_OVERLAPPED); });
    EXPECT_TRUE(SetForegroundWindow(theirs));
    EXPECT_EQ(GetForegroundWindow(), theirs);
    // The foreground window is already reported above, but the activation itself is carried out by
    // the owning thread, so that thread must work off its queue first.
    other.WaitIdle();
    // GetActiveWindow and GetFocus answer for the calling thread, so both have to be asked on the
    // other one.
    EXPECT_EQ(other.Call([] { return GetActiveWindow(); }), theirs);
    EXPECT_EQ(other.Call([] { return GetFocus(); }), theirs);
    // A window can be destroyed only by the thread that created it.
    other.Run([&] { DestroyWindow(theirs); });
    EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST(HostWindowFocus, AQueuedForegroundRequestLosesToALaterOne) {
    host_testing::UiThread other;
    HWND theirs = other.Call([] { return MakeWindow(nullptr, WS_OVERLAPPED); });
    other.WaitIdle();
    ScopedWindow mine(MakeWindow(nullptr, WS_OVERLAPPED));
    // The other thread is busy, so the request for its window waits in its queue.
    std::promise<void> release;
    // A shared_future can be copied into the closure, which a plain future cannot.
    std::shared_future<void> released = release.get_future().share();
    // Start has to return while the closure is still blocked. Waiting for it here would deadlock,
    // since this thread releases it further down.
    other.Start([released] { released.wait(); });
    EXPECT_TRUE(SetForegroundWindow(theirs));
    EXPECT_TRUE(SetForegroundWindow(mine.get()));
    release.set_value();
    // Lets the other thread serve the outdated request before the foreground is checked; without
    // this the check could pass too early.
    other.WaitIdle();
    EXPECT_EQ(GetForegroundWindow(), mine.get()) << "the earlier request, served late, took the foreground back";
    other.Run([&] { DestroyWindow(theirs); });
}

TEST(HostWindowGeometry, RectanglesFollowTheFrameAndMovesSendSizeAndMove) {
    MessageLog log;
    ScopedWindow top(MakeWindow(nullptr, WS_CAPTION, nullptr, 0, u"t", RECT{10, 30, 110, 230}));
    // A child's rectangle is relative to the parent's client area, so this one is 20 x 30 at (5,
    // 6) inside the frame and below the caption.
    HWND child = MakeWindow(nullptr, WS_CHILD | WS_BORDER, top, 1, u"c", RECT{5, 6, 25, 36});
    const int frame = GetSystemMetrics(SM_CXDLGFRAME);
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    RECT r{};
    ASSERT_TRUE(GetClientRect(top, &r));
    EXPECT_EQ(r.right, 100 - 2 * frame);
    EXPECT_EQ(r.bottom, 200 - 2 * frame - caption);
    ASSERT_TRUE(GetWindowRect(child, &r));
    // Screen position is the parent's corner plus its frame, plus the caption for the vertical
    // values, plus the child's offset. The width stays 20, from 5 to 25.
    RECT expected{10 + frame + 5, 30 + frame + caption + 6, 10 + frame + 25, 30 + frame + caption + 36};
    EXPECT_TRUE(EqualRect(&r, &expected));
    POINT pt{1, 1};
    ASSERT_TRUE(ClientToScreen(child, &pt));
    // One pixel for the child's border and one for the point's own offset.
    EXPECT_EQ(pt.x, expected.left + 1 + 1);
    ASSERT_TRUE(ScreenToClient(child, &pt));
    EXPECT_EQ(pt.x, 1);
    POINT mapped{0, 0};
    MapWindowPoints(child, top, &mapped, 1);
    EXPECT_EQ(mapped.x, 5 + 1);
    EXPECT_EQ(mapped.y, 6 + 1);

    log.Clear();
    // The position stays at (5, 6) while 20 x 30 becomes 40 x 36, so only WM_SIZE is due. The next
    // call changes only the position, as SWP_NOSIZE makes its zero sizes ignored.
    EXPECT_TRUE(MoveWindow(child, 5, 6, 40, 36, FALSE));
    EXPECT_TRUE(SetWindowPos(child, nullptr, 7, 8, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_TRUE(SetWindowPos(child, nullptr, 7, 8, 40, 36, SWP_NOZORDER)) << "no change, no message";
    EXPECT_EQ(log.Messages(child), (std::vector<UINT>{WM_SIZE, WM_MOVE}));
    auto entries = log.entries();
    // A border of one pixel on each side leaves 40 - 2 = 38 by 36 - 2 = 34. The origin below moves
    // by one border: 7 + 1 and 8 + 1.
    EXPECT_EQ(entries[0].lParam, MAKELPARAM(38, 34)) << "client size inside the border";
    EXPECT_EQ(entries[1].lParam, MAKELPARAM(8, 9)) << "client origin in the parent's client area";

    HWND second = MakeWindow(nullptr, WS_CHILD, top, 2);
    // A new child is placed below its siblings, so the older one is still first.
    EXPECT_EQ(GetWindow(top, GW_CHILD), child);
    SetWindowPos(child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), second);

    HDWP defer = BeginDeferWindowPos(2);
    // Each call returns the handle to use next, possibly a different one, so it must be assigned
    // back.
    defer = DeferWindowPos(defer, child, nullptr, 1, 1, 2, 2, SWP_NOZORDER);
    defer = DeferWindowPos(defer, second, nullptr, 3, 3, 4, 4, SWP_NOZORDER);
    ASSERT_NE(defer, nullptr);
    EXPECT_TRUE(EndDeferWindowPos(defer));
    ASSERT_TRUE(GetWindowRect(second, &r));
    EXPECT_EQ(r.right - r.left, 4);
    EXPECT_FALSE(EndDeferWindowPos(defer)) << "used up";
}

TEST(HostWindowGeometry, AdjustWindowRectAndRectHelpers) {
    RECT r{0, 0, 100, 50};
    ASSERT_TRUE(AdjustWindowRectEx(&r, WS_CAPTION, FALSE, WS_EX_CLIENTEDGE));
    const int frame = GetSystemMetrics(SM_CXDLGFRAME) + GetSystemMetrics(SM_CXEDGE);
    // The caption is added only at the top; the left side grows by the dialog frame and the client
    // edge alone.
    EXPECT_EQ(r.left, -frame);
    EXPECT_EQ(r.top, -frame - GetSystemMetrics(SM_CYCAPTION));
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, out{};
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    EXPECT_EQ(out.left, 5);
    EXPECT_TRUE(UnionRect(&out, &a, &b));
    EXPECT_EQ(out.right, 20);
    RECT c{30, 30, 40, 40};
    // The first rectangle ends at 10 and this one starts at 30. Failing to intersect also empties
    // the output, which still held the union.
    EXPECT_FALSE(IntersectRect(&out, &a, &c));
    EXPECT_TRUE(IsRectEmpty(&out));
    EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
    // The right and bottom edges lie outside a rectangle, so x = 10 misses while (0, 0) hits.
    EXPECT_FALSE(PtInRect(&a, POINT{10, 0}));
}

TEST(HostWindowGeometry, ScreenSizeAndWorkArea) {
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 240);
    host::SetScreenSize(320, 240);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, 320);
    EXPECT_EQ(work.bottom, 240);
    // The size outlives the test, so the one expected at its start is put back.
    host::SetScreenSize(240, 320);
}

}  // namespace
