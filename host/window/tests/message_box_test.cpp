// Message boxes and beeps, recorded and answered from a script.
#include <gtest/gtest.h>
#include <windows.h>

#include "host_testing/window_driver.h"
#include "test_window.h"
#include "window/dialog_hooks.h"

namespace {

// Runs message boxes without a user. While a MessageBoxScript is alive it records boxes and beeps
// and hands out the answers queued with Answer; once these run out, a box gets its default button.
// With no script the same default applies, worked out by host::DefaultMessageBoxAnswer from the
// type. A box raised on another thread reaches the same script and is recorded with that thread's
// id.
TEST(HostWindowMessageBox, BoxesAreRecordedAndAnsweredFromTheScript) {
    host_testing::MessageBoxScript script;
    script.Answer(IDNO);
    host_window_test::ScopedWindow owner(host_window_test::MakeWindow());
    EXPECT_EQ(MessageBoxW(owner, u"Delete the device?", u"Peerview", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, u"Please check if remote device is active.", u"Unable to Connect", 0x40040), IDOK)
        << "the script ran out: the default button";
    EXPECT_EQ(MessageBoxW(nullptr, u"RFCOMM Create ABORT Event Failed", nullptr, 0), IDOK);
    auto boxes = script.boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].owner, owner.get());
    EXPECT_EQ(boxes[0].text, u"Delete the device?");
    EXPECT_EQ(boxes[0].caption, u"Peerview");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(boxes[0].thread_id, GetCurrentThreadId());
    EXPECT_EQ(boxes[1].type, 0x40040u);
    EXPECT_EQ(boxes[2].caption, u"Error") << "a box without a caption";
    EXPECT_EQ(script.unused_answers(), 0u);

    EXPECT_TRUE(MessageBeep(MB_ICONQUESTION));
    EXPECT_TRUE(MessageBeep(MB_ICONHAND));
    EXPECT_EQ(script.beeps(), (std::vector<UINT>{MB_ICONQUESTION, MB_ICONHAND}));
}

TEST(HostWindowMessageBox, TheDefaultAnswerIsTheDefaultButton) {
    struct Case {
        UINT type;
        int answer;
    };
    // MB_DEFBUTTON picks by position within the button set: the third of Yes, No, Cancel gives
    // IDCANCEL. A position the set does not have falls back to the first button, as MB_OK with
    // MB_DEFBUTTON2 still gives IDOK.
    constexpr Case kCases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_DEFBUTTON2, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_YESNOCANCEL, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONEXCLAMATION, IDNO},
        {MB_RETRYCANCEL, IDRETRY},
    };
    for (const Case& c : kCases) {
        // All cases share the same checks, so the type in the trace tells which one failed.
        SCOPED_TRACE(c.type);
        EXPECT_EQ(host::DefaultMessageBoxAnswer(c.type), c.answer);
        // With no handler the box goes to stderr and gets the same answer.
        EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", c.type), c.answer);
    }
    SetLastError(0);
    // 0x7 names no button set. The result 0 cannot be mistaken for a button, as their ids start at
    // 1.
    EXPECT_EQ(MessageBoxW(nullptr, u"text", u"caption", 0x7), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MSGBOX_STYLE));
}

TEST(HostWindowMessageBox, ABoxFromAnotherThreadIsRecordedWithItsThread) {
    host_testing::MessageBoxScript script;
    script.Answer(IDYES);
    host_testing::UiThread other(u"wizard.exe");
    int answer = other.Call([] { return MessageBoxW(nullptr, u"Pair now?", u"Pairguide", MB_YESNO); });
    EXPECT_EQ(answer, IDYES);
    // Stops the test if no box was recorded, because the next line indexes the first one.
    ASSERT_TRUE(script.WaitForBoxes(1));
    EXPECT_EQ(script.boxes()[0].thread_id, other.thread_id());
}

}  // namespace
