// Message boxes as dialogs: answered by the script before they show, or left
// open and driven like any dialog.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "host_testing/device.h"

#include "host_testing/dialog_driver.h"
#include "host_testing/window_driver.h"

namespace {

using host_testing::DialogScript;
using host_testing::FindControl;
using host_testing::MessageBoxScript;

// Runs each button set through a box that really opens. MessageBoxW blocks in its own loop, the
// scripted action runs inside that loop, and its click is what lets the call return.
TEST(HostDialogMessageBox, AnOpenBoxShowsItsTextAndButtonsAndEndsWithTheOnePressed) {
    struct Case {
        UINT type;
        // Captions in the order they are laid out; the first is expected to hold the focus, as no
        // type here asks for another default.
        std::vector<const char16_t*> buttons;
        int press;
    } cases[] = {
        {MB_OK | MB_ICONINFORMATION, {u"OK"}, IDOK},
        {MB_YESNO | MB_ICONQUESTION, {u"Yes", u"No"}, IDNO},
        {MB_YESNOCANCEL, {u"Yes", u"No", u"Cancel"}, IDCANCEL},
        {MB_RETRYCANCEL, {u"Retry", u"Cancel"}, IDRETRY},
    };
    for (const Case& c : cases) {
        MessageBoxScript boxes;
        // Must come before MessageBoxW, so that the box is left for the dialog script to drive
        // instead of being answered for it.
        boxes.LeaveOpen();
        DialogScript script;
        script.OnDialog(u"Peerview", [&](HWND box) {
            // The text control has id -1, seen here as the word 0xFFFF; the icon has id 0x14 and
            // exists only if the type has icon bits.
            EXPECT_EQ(host_testing::ControlText(FindControl(box, 0xFFFF)), u"Delete the device?");
            EXPECT_EQ(FindControl(box, 0x14) != nullptr, (c.type & MB_ICONMASK) != 0) << "an icon when asked for";
            for (const char16_t* name : c.buttons) EXPECT_NE(FindControl(box, name, u"BUTTON"), nullptr) << c.type;
            EXPECT_EQ(GetFocus(), FindControl(box, c.buttons[0], u"BUTTON")) << "the default button has the focus";
            EXPECT_TRUE(host_testing::Click(FindControl(box, c.press)));
        });
        EXPECT_EQ(MessageBoxW(nullptr, u"Delete the device?", u"Peerview", c.type), c.press);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].answer, 0) << "left open";
        // Nothing pending means the action did run, so the expectations inside it were really
        // checked.
        EXPECT_EQ(script.pending_actions(), 0u);
    }
}

// A box with only OK has no Cancel to press, so Escape returns IDOK; with OK and Cancel it returns
// IDCANCEL.
TEST(HostDialogMessageBox, EscapeCancelsOrClosesABoxWithOneButton) {
    struct Case {
        UINT type;
        int answer;
    } cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}};
    for (const Case& c : cases) {
        MessageBoxScript boxes;
        boxes.LeaveOpen();
        DialogScript script;
        script.OnDialog(u"Box", [](HWND box) { host_testing::PressDialogKey(box, VK_ESCAPE); });
        EXPECT_EQ(MessageBoxW(nullptr, u"text", u"Box", c.type), c.answer);
    }
}

TEST(HostDialogMessageBox, AScriptedAnswerEndsTheBoxBeforeItShows) {
    MessageBoxScript boxes;
    boxes.Answer(IDNO);
    DialogScript script;
    EXPECT_EQ(MessageBoxW(nullptr, u"Pair now?", u"Pairguide", MB_YESNO), IDNO);
    // An idle event would mean that a modal loop had started and run out of messages.
    for (const auto& e : script.events()) EXPECT_NE(e.event, host_testing::DialogEvent::kIdle) << "no loop ran";
    EXPECT_EQ(host_testing::FindDialog(u"Pairguide"), nullptr);
}

TEST(HostDialogMessageBox, ABoxOnAnotherThreadDisablesItsOwnerUntilPressed) {
    MessageBoxScript boxes;
    boxes.LeaveOpen();
    host_testing::UiThread ui;
    // No button has the id -1, so it marks a box that has not been answered yet.
    std::atomic<int> answer{-1};
    HWND owner = nullptr;
    // Run has finished when it returns, so owner can be read on the next line. The box needs Start
    // instead, because MessageBoxW does not return until this thread presses a button.
    ui.Run([&] {
        owner = CreateWindowExW(0, u"Dialog", u"Owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                                nullptr);
    });
    ui.Start([&, owner] { answer = MessageBoxW(owner, u"Really?", u"Question", MB_YESNO | MB_DEFBUTTON2); });
    HWND box = host_testing::RunUntilDialog(u"Question");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(IsWindowEnabled(owner));
    EXPECT_EQ(host_testing::FocusOf(box), FindControl(box, IDNO)) << "MB_DEFBUTTON2";
    EXPECT_TRUE(host_testing::Click(FindControl(box, IDYES)));
    // The click ends the box on the other thread. Waiting for the stored answer ensures that
    // MessageBoxW has returned before the owner is checked for being enabled again.
    EXPECT_TRUE(host_testing::WaitUntil([&] { return answer != -1; }));
    EXPECT_EQ(answer.load(), IDYES);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // A window can be destroyed only by the thread that created it.
    ui.Run([&] { DestroyWindow(owner); });
}

// The timer is set for 120000 ms, and the manual clock is moved forward to reach it, so the test
// need not wait two minutes.
TEST(HostDialogMessageBox, ABoxATimerBringsUpIsAwaitedOnTheManualClock) {
    host_testing::ManualClock clock;
    MessageBoxScript boxes;
    boxes.LeaveOpen();
    host_testing::UiThread ui;
    std::atomic<int> answer{-1};
    // A timer callback is a plain function pointer, so its lambda cannot capture; this static
    // pointer is how it reaches the local answer.
    static std::atomic<int>* g_answer = nullptr;
    g_answer = &answer;
    ui.Run([] {
        // A timer without a window belongs to the calling thread, so it is set on the UI thread.
        // The system picks its id and passes it to the callback.
        SetTimer(nullptr, 0, 120000, [](HWND, UINT, UINT_PTR id, DWORD) {
            // Killed before the box opens: the box's own loop dispatches timers too, and a repeat
            // would open a second box on top of the first.
            KillTimer(nullptr, id);
            *g_answer = MessageBoxW(nullptr, u"No answer from the device.", u"Timeout", MB_RETRYCANCEL);
        });
    });
    const uint64_t start = clock.NowMs();
    HWND box = host_testing::AdvanceUntilDialog(clock, u"Timeout", 1000);
    ASSERT_NE(box, nullptr);
    EXPECT_GE(clock.NowMs() - start, 120000u) << "the box came with the timer";
    EXPECT_TRUE(host_testing::Click(FindControl(box, IDCANCEL)));
    EXPECT_TRUE(host_testing::WaitUntil([&] { return answer != -1; }));
    EXPECT_EQ(answer.load(), IDCANCEL);
    g_answer = nullptr;
}

}  // namespace
