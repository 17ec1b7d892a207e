// The notification area (icons and taps), sounds and the idle timer.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>

#include "host_testing/device.h"
#include "host_testing/shell_driver.h"

namespace {

// Drives the notification area, the sound calls and the idle timer reset through their public
// functions, then compares results with the history the shell driver records. The fixture gives
// each test a window to own icons and clears the history on both sides, so counts start from zero.
// Icons go through one helper that fills the whole record, leaving the flags to decide which
// fields count. Taps are read back from the window's message queue.
constexpr UINT kCallback = WM_USER + 953;  // 3025, as a status dialog asks

class HostShellNotify : public ::testing::Test {
protected:
    HostShellNotify() {
        host_testing::ClearShellHistory();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"HostShellNotifyTest";
        RegisterClassW(&wc);
        // The window is never shown; it exists to own icons and to receive their callback
        // messages.
        hwnd_ = CreateWindowExW(0, u"HostShellNotifyTest", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }
    ~HostShellNotify() override {
        // The window goes first, because a class cannot be unregistered while a window of it
        // exists.
        DestroyWindow(hwnd_);
        UnregisterClassW(u"HostShellNotifyTest", nullptr);
        host_testing::ClearShellHistory();
    }

    // Fills in each field whatever the flags say, so a test can check that a field without its
    // flag is ignored.
    BOOL Notify(DWORD message, UINT id, UINT flags, const char16_t* tip = u"") {
        NOTIFYICONDATA data{};
        data.cbSize = sizeof(data);
        data.hWnd = hwnd_;
        data.uID = id;
        data.uFlags = flags;
        data.uCallbackMessage = kCallback;
        // A made-up handle that differs by id: id 5000 gives 0x2388. It only has to be
        // recognisable, not a real icon.
        data.hIcon = reinterpret_cast<HICON>(static_cast<INT_PTR>(0x1000 + id));
        wcsncpy_s(data.szTip, std::size(data.szTip), tip, _TRUNCATE);
        return Shell_NotifyIcon(message, &data);
    }

    HWND hwnd_ = nullptr;
};

TEST_F(HostShellNotify, IconsAreAddedChangedAndDeleted) {
    struct Step {
        DWORD message;
        UINT id;
        BOOL result;
        size_t icons_after;
    };
    // The rows build on one another, so their order matters: the count goes 1, 1, 1, 2, 2, 1, 1,
    // 0. A refused step must leave the count as it was.
    const Step steps[] = {
        {NIM_ADD, 5000, TRUE, 1},     {NIM_ADD, 5000, FALSE, 1},    // already there
        {NIM_MODIFY, 5001, FALSE, 1}, {NIM_ADD, 5001, TRUE, 2},     // another id
        {NIM_MODIFY, 5000, TRUE, 2},  {NIM_DELETE, 5000, TRUE, 1},  //
        {NIM_DELETE, 5000, FALSE, 1}, {NIM_DELETE, 5001, TRUE, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.message) + " " + std::to_string(step.id));
        EXPECT_EQ(step.result, Notify(step.message, step.id, NIF_MESSAGE | NIF_ICON, u"tip"));
        EXPECT_EQ(step.icons_after, host_testing::ShellHistory().icons.size());
    }
    const auto history = host_testing::ShellHistory();
    // Refused calls are recorded too, so there is one event for each step; event 1 is the second
    // add of 5000.
    ASSERT_EQ(std::size(steps), history.notify_events.size());
    EXPECT_FALSE(history.notify_events[1].accepted);
    EXPECT_EQ(static_cast<UINT>(NIF_MESSAGE | NIF_ICON), history.notify_events[0].flags);

    // Only the fields the flags name are taken.
    EXPECT_FALSE(Shell_NotifyIcon(7, nullptr));
    // The record carries an icon and a tip here, but only the callback message is flagged. The
    // later tip change must then keep that message and leave the icon null.
    ASSERT_TRUE(Notify(NIM_ADD, 1, NIF_MESSAGE, u"ignored"));
    ASSERT_TRUE(Notify(NIM_MODIFY, 1, NIF_TIP, u"Receiving"));
    // The steps above ended with no icons, so the one just added is at index 0.
    const auto icon = host_testing::ShellHistory().icons.at(0);
    EXPECT_EQ(kCallback, icon.callback_message);
    EXPECT_EQ(nullptr, icon.icon);
    EXPECT_EQ(u"Receiving", icon.tip);
}

TEST_F(HostShellNotify, ATapPostsTheCallbackMessage) {
    ASSERT_TRUE(Notify(NIM_ADD, 5000, NIF_MESSAGE | NIF_ICON));
    ASSERT_TRUE(host_testing::TapNotifyIcon(hwnd_, 5000));
    MSG msg{};
    // The messages are taken off the queue without being dispatched. One tap gives a button down
    // and then a button up, with the icon's id in wParam and the mouse message in lParam; the
    // third peek proves nothing else follows.
    ASSERT_TRUE(PeekMessageW(&msg, hwnd_, 0, 0, PM_REMOVE));
    EXPECT_EQ(kCallback, msg.message);
    EXPECT_EQ(5000u, msg.wParam);
    EXPECT_EQ(static_cast<LPARAM>(WM_LBUTTONDOWN), msg.lParam);
    ASSERT_TRUE(PeekMessageW(&msg, hwnd_, 0, 0, PM_REMOVE));
    EXPECT_EQ(static_cast<LPARAM>(WM_LBUTTONUP), msg.lParam);
    EXPECT_FALSE(PeekMessageW(&msg, hwnd_, 0, 0, PM_REMOVE));

    EXPECT_FALSE(host_testing::TapNotifyIcon(hwnd_, 5001)) << "no such icon";
    // Added without NIF_MESSAGE, so the callback value in the record is not taken and a tap has
    // nowhere to go.
    ASSERT_TRUE(Notify(NIM_ADD, 7, NIF_ICON));
    EXPECT_FALSE(host_testing::TapNotifyIcon(hwnd_, 7)) << "no callback message to post";
}

TEST_F(HostShellNotify, SoundsAreRecorded) {
    host_testing::TempDeviceRoot root;
    // The device's own sounds lie in \Windows; make sure of this one.
    CreateDirectoryW(u"\\Windows", nullptr);
    // An existing file is left alone; otherwise an empty one is enough, since the test needs the
    // name to be found.
    if (GetFileAttributesW(u"\\Windows\\alarm4.wav") == INVALID_FILE_ATTRIBUTES) {
        HANDLE wave = CreateFileW(u"\\Windows\\alarm4.wav", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, wave);
        CloseHandle(wave);
    }

    struct Row {
        BOOL result;
        bool played;
    };
    // A missing file still succeeds when the default sound may stand in, but not with
    // SND_NODEFAULT. Neither counts as played, nor does the null name that stops the sound.
    const Row expected[] = {{TRUE, true}, {TRUE, false}, {FALSE, false}, {TRUE, false}, {TRUE, true}};
    // A braced list is evaluated from left to right, so results[i], expected[i] and the recorded
    // sounds[i] describe the same call.
    const BOOL results[] = {
        sndPlaySoundW(u"\\windows\\alarm4.wav", SND_ASYNC),
        sndPlaySoundW(u"\\Windows\\missing.wav", SND_ASYNC),  // the default sound instead
        PlaySoundW(u"\\Windows\\missing.wav", nullptr, SND_FILENAME | SND_NODEFAULT),
        sndPlaySoundW(nullptr, 0),  // stops
        PlaySoundW(u"\\Windows\\alarm4.wav", nullptr, SND_FILENAME | SND_SYNC),
    };
    const auto sounds = host_testing::ShellHistory().sounds;
    ASSERT_EQ(std::size(expected), sounds.size());
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].result, results[i]);
        EXPECT_EQ(expected[i].played, sounds[i].played);
    }
    // The name is kept as the caller spelled it, in lower case here, although the file was found
    // under "\Windows".
    EXPECT_EQ(u"\\windows\\alarm4.wav", sounds[0].name);
    EXPECT_EQ(static_cast<DWORD>(SND_ASYNC), sounds[0].flags);
    // Tells the two entry points apart: entry 0 came through sndPlaySoundW, entry 4 through
    // PlaySoundW.
    EXPECT_TRUE(sounds[0].snd_play);
    EXPECT_FALSE(sounds[4].snd_play);
    EXPECT_EQ(u"", sounds[3].name);
}

TEST_F(HostShellNotify, IdleTimerResetsAreCounted) {
    SystemIdleTimerReset();
    SystemIdleTimerReset();
    EXPECT_EQ(2u, host_testing::ShellHistory().idle_resets);
}

}  // namespace
