// The wizard engine: navigation by the page end codes (driven through the
// engine's buttons as the user presses them), confirm-cancel and hold, the
// finish page's Back and link, refused descriptors, and the geometry and
// pictures of a wizard at each handheld screen
// (<build>/pictures/framework/wizard-<page>-<profile>.png).
#include <string>
#include <vector>

#include "fixture_ids.h"
#include "framework_test_support.h"
#include "host_testing/gdi.h"
#include "host_testing/screen_driver.h"
#include "wizard_state.h"

namespace {

using framework_test::ClientRectOf;
using framework_test::FrameworkTest;
using host_testing::Click;
using host_testing::ControlText;

// What the interior pages' own procedure saw, and how it behaves.
struct PageLog {
    std::vector<int> commands;  // WM_COMMAND ids as the page's procedure received them
    // Cleared by the first Next it holds, so a second press moves on.
    bool hold_next_once = false;
    bool end_directly = false;  // EndDialog on a command of its own, bypassing the engine
    // The page calls the engine's end function for Cancel from its own procedure, while the engine
    // also handles the same button.
    bool end_cancel_itself = false;
    bool queries_seen = false;
};
// A dialog procedure gets no pointer to the fixture, so the log is reached through this global. It
// is set only between SetUp and TearDown; while it is null the procedure declines every message.
PageLog* g_log = nullptr;
constexpr int kOwnCommand = 1040;

// Logs each command except the entry's, then acts on it as the flags in the log say. Commands
// return TRUE and all other messages FALSE.
BOOL CALLBACK InteriorPage(HWND page, UINT message, WPARAM wParam, LPARAM) {
    if (g_log == nullptr) return FALSE;
    // Only noted: the message still falls through to FALSE below, so the page does not answer the
    // question itself.
    if (message == NRVNM_NOERASE) g_log->queries_seen = true;
    if (message != WM_COMMAND) return FALSE;
    int id = LOWORD(wParam);
    if (id == IDC_WIZ_ENTRY) return FALSE;  // the entry's own notifications
    g_log->commands.push_back(id);
    if (id == NRVN_WIZ_NEXT && g_log->hold_next_once) {
        // Cleared before the page is held, so the hold applies to one press only.
        g_log->hold_next_once = false;
        Nrvn_WizardEndPage(page, NRVN_WIZ_HOLD, 0);
    } else if (id == kOwnCommand && g_log->end_directly) {
        // Passes the code for Next, yet the wizard is expected to end with 0, because the page did
        // not close through Nrvn_WizardEndPage.
        EndDialog(page, NRVN_WIZ_NEXT);
    } else if (id == NRVN_WIZ_CANCEL && g_log->end_cancel_itself) {
        Nrvn_WizardEndPage(page, NRVN_WIZ_CANCEL, 0);
    }
    return TRUE;
}

const NrvnWizardPage kPages[] = {
    {u"WIZ1", InteriorPage, 0},
    {u"WIZ2", InteriorPage, 0},
    {u"WIZ3", InteriorPage, 0},
};

// With the intro and finish pages on, index 0 is the intro, 1 to 3 are the interior pages and 4 is
// the finish page. Without them, the interior pages are 0 to 2. Start pages and jump targets in
// the tests count this way.
NrvnWizard SampleWizard(bool intro_finish, bool confirm) {
    NrvnWizard wizard = framework_test::PairingWizard(kPages, 3);
    wizard.fIntroFinish = intro_finish ? 1 : 0;
    wizard.fConfirmCancel = confirm ? 1 : 0;
    return wizard;
}

// Which page is showing: an interior page names itself, the engine's pages
// differ by their Next button.
std::string PageName(HWND page) {
    HWND name = GetDlgItem(page, IDC_WIZ_PAGENAME);
    if (name != nullptr) {
        std::u16string text = ControlText(name);
        // Narrows each character to one byte, which is enough because the page names compared here
        // are plain ASCII.
        return std::string(text.begin(), text.end());
    }
    return ControlText(GetDlgItem(page, IDC_WIZ_NEXT)) == u"Finish" ? "finish" : "intro";
}

// One user step on the page showing: a button, or a page procedure's end call.
enum class Step {
    kNext,
    kBack,
    kCancel,
    kJumpTo9,
    kJumpToMinus1,
    kLast,
    kLink,
    kCloseDirectly,
    kOwnCommand,
    kOtherCode
};

// Performs one step on the page showing. The button steps go through real clicks, and so through
// the page's own procedure. The jump, last and other-code steps call the engine's end function as
// page code would.
void Act(HWND page, Step step) {
    switch (step) {
        case Step::kNext:
            EXPECT_TRUE(Click(GetDlgItem(page, IDC_WIZ_NEXT)));
            break;
        case Step::kBack:
            EXPECT_TRUE(Click(GetDlgItem(page, IDC_WIZ_BACK)));
            break;
        case Step::kCancel:
            EXPECT_TRUE(Click(GetDlgItem(page, IDC_WIZ_CANCEL)));
            break;
        case Step::kJumpTo9:
            // The last argument is the target page. With five pages the highest index is 4, so 9
            // lies past the end; the -1 below lies before the start.
            Nrvn_WizardEndPage(page, NRVN_WIZ_JUMP, 9);
            break;
        case Step::kJumpToMinus1:
            Nrvn_WizardEndPage(page, NRVN_WIZ_JUMP, -1);
            break;
        case Step::kLast:
            Nrvn_WizardEndPage(page, NRVN_WIZ_LAST, 0);
            break;
        case Step::kOtherCode:
            Nrvn_WizardEndPage(page, 42, 3);
            break;
        case Step::kLink: {
            // The rectangle comes from the engine's own state, so the link must have been laid out
            // before the tap. Run sets the link's text and sends WM_SIZE first for that reason.
            RECT link = nrvn::Wizard().link_rect;
            host_testing::Tap(page, (link.left + link.right) / 2, (link.top + link.bottom) / 2);
            break;
        }
        case Step::kCloseDirectly:
            EndDialog(page, NRVN_WIZ_NEXT);
            break;
        case Step::kOwnCommand:
            // Sent, not posted, so the page's procedure has dealt with the command by the time
            // this returns.
            SendMessageW(page, WM_COMMAND, MAKEWPARAM(kOwnCommand, BN_CLICKED), 0);
            break;
    }
}

class FrameworkWizard : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // The test framework builds a new fixture for each test, so the log starts with no
        // commands and all flags off.
        g_log = &log_;
    }
    void TearDown() override {
        // Cleared before the base class tears down, so a late message to a page cannot reach the
        // log.
        g_log = nullptr;
        FrameworkTest::TearDown();
    }

    // Runs the wizard, taking one step per page shown; the pages seen, in order.
    int Run(const NrvnWizard& wizard, const std::vector<Step>& steps, std::vector<std::string>* seen) {
        host_testing::DialogScript script;
        for (Step step : steps) {
            script.OnDialog(u"Pairing", [step, seen](HWND page) {
                seen->push_back(PageName(page));
                if (step == Step::kLink) Nrvn_WizardSetFinishLink(u"Show the paired device");
                if (step == Step::kLink) SendMessageW(page, WM_SIZE, 0, 0);  // drawn again with the link
                Act(page, step);
                // A page that stays goes idle again for the next step.
                PostMessageW(page, WM_NULL, 0, 0);
            });
        }
        int result = Nrvn_Wizard(&wizard);
        // An action left over means that the wizard ended before all the steps were taken.
        EXPECT_EQ(script.pending_actions(), 0u);
        return result;
    }

    PageLog log_;
};

TEST_F(FrameworkWizard, PagesFollowTheirEndCodes) {
    using S = Step;
    struct Case {
        const char* name;
        bool intro_finish;
        // Index of the first page, counted with the intro as 0 when it is on.
        int start;
        std::vector<Step> steps;
        std::vector<std::string> seen;
        int result;
    };
    // In "back and forth" the pages run 0, 1, 2, 1, 0, 1, and Cancel on the first interior page
    // gives 0. In "jump past the end", page 2 is "Second page"; the jump to 9 shows page 0, the
    // intro. With no intro, Back on page 0 shows that page again, so four steps cover three pages.
    // The result is 1 for finishing, 2 for the link and 0 for the other endings.
    const Case cases[] = {
        {"next to the end",
         true,
         0,
         {S::kNext, S::kNext, S::kNext, S::kNext, S::kNext},
         {"intro", "First page", "Second page", "Third page", "finish"},
         1},
        {"back and forth",
         true,
         0,
         {S::kNext, S::kNext, S::kBack, S::kBack, S::kNext, S::kCancel},
         {"intro", "First page", "Second page", "First page", "intro", "First page"},
         0},
        {"cancel on the intro", true, 0, {S::kCancel}, {"intro"}, 0},
        {"cancel on the finish page", true, 4, {S::kCancel}, {"finish"}, 0},
        {"jump past the end starts over", true, 2, {S::kJumpTo9, S::kCancel}, {"Second page", "intro"}, 0},
        {"a negative jump starts over", true, 2, {S::kJumpToMinus1, S::kCancel}, {"Second page", "intro"}, 0},
        {"last goes to the finish page", true, 1, {S::kLast, S::kNext}, {"First page", "finish"}, 1},
        {"another code shows the page again",
         true,
         2,
         {S::kOtherCode, S::kNext, S::kCancel},
         {"Second page", "Second page", "Third page"},
         0},
        {"the link ends with 2", true, 4, {S::kLink}, {"finish"}, 2},
        {"back on the first page stays",
         false,
         0,
         {S::kBack, S::kNext, S::kNext, S::kNext},
         {"First page", "First page", "Second page", "Third page"},
         1},
        {"a page closed directly ends the wizard", false, 1, {S::kCloseDirectly}, {"Second page"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NrvnWizard wizard = SampleWizard(c.intro_finish, false);
        wizard.nStartPage = c.start;
        std::vector<std::string> seen;
        EXPECT_EQ(Run(wizard, c.steps, &seen), c.result);
        EXPECT_EQ(seen, c.seen);
        // These wizards do not confirm a cancel, so no message box may appear, not even for odd
        // jumps and codes.
        EXPECT_TRUE(boxes_.boxes().empty());
    }
}

TEST_F(FrameworkWizard, CancelAsksFirstWhenTheWizardConfirms) {
    NrvnWizard wizard = SampleWizard(true, true);
    // Starts on an interior page, whose procedure logs commands; the intro belongs to the engine
    // and would leave the log empty.
    wizard.nStartPage = 1;
    // The answers are used in order: No keeps the page for the second press, and Yes then ends the
    // wizard.
    boxes_.Answer(IDNO);
    boxes_.Answer(IDYES);
    std::vector<std::string> seen;
    EXPECT_EQ(Run(wizard, {Step::kCancel, Step::kCancel}, &seen), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"First page", "First page"}));
    ASSERT_EQ(boxes_.boxes().size(), 2u);
    EXPECT_EQ(boxes_.boxes()[0].text, u"Are you sure you want to cancel the Pairing Wizard?");
    EXPECT_EQ(boxes_.boxes()[0].caption, u"Pairing");
    EXPECT_EQ(boxes_.boxes()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    // Asking the question must not send the command to the page a second time, so two presses give
    // exactly two entries.
    EXPECT_EQ(log_.commands, (std::vector<int>{NRVN_WIZ_CANCEL, NRVN_WIZ_CANCEL})) << "once per press";
}

TEST_F(FrameworkWizard, APageThatAsksItselfIsNotAskedAgain) {
    NrvnWizard wizard = SampleWizard(false, true);
    // Each press now reaches the engine's cancel twice, from the page's own call and from the
    // button. Only one of the two may ask.
    log_.end_cancel_itself = true;
    boxes_.Answer(IDNO);
    boxes_.Answer(IDYES);
    std::vector<std::string> seen;
    EXPECT_EQ(Run(wizard, {Step::kCancel, Step::kCancel}, &seen), 0);
    EXPECT_EQ(boxes_.boxes().size(), 2u) << "one question per press";
    EXPECT_EQ(seen.size(), 2u);
}

// Whatever the engine remembers about a declined cancel must not carry over to the next page. If
// it did, the last Cancel would bring no second question, and the count of boxes would be 1.
TEST_F(FrameworkWizard, ACancelDeclinedOnTheIntroDoesNotSwallowTheNextPagesCancel) {
    NrvnWizard wizard = SampleWizard(true, true);
    boxes_.Answer(IDNO);
    boxes_.Answer(IDYES);
    std::vector<std::string> seen;
    EXPECT_EQ(Run(wizard, {Step::kCancel, Step::kNext, Step::kCancel}, &seen), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"intro", "intro", "First page"}));
    EXPECT_EQ(boxes_.boxes().size(), 2u);
}

TEST_F(FrameworkWizard, AHeldNextKeepsThePageOnceAndTheNextNextMovesOn) {
    NrvnWizard wizard = SampleWizard(false, false);
    log_.hold_next_once = true;
    std::vector<std::string> seen;
    // Three pages take four presses, since the first one is held.
    EXPECT_EQ(Run(wizard, {Step::kNext, Step::kNext, Step::kNext, Step::kNext}, &seen), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"First page", "First page", "Second page", "Third page"}));
    EXPECT_TRUE(log_.queries_seen) << "the frame's questions reach the page's own procedure";
}

TEST_F(FrameworkWizard, APageEndedDirectlyEndsTheWizardWithNothing) {
    NrvnWizard wizard = SampleWizard(true, false);
    wizard.nStartPage = 1;
    // Makes the page answer its own command with EndDialog, so the wizard closes from inside the
    // page's procedure and not from the test.
    log_.end_directly = true;
    std::vector<std::string> seen;
    EXPECT_EQ(Run(wizard, {Step::kOwnCommand}, &seen), 0);
    EXPECT_EQ(seen, std::vector<std::string>{"First page"});
}

TEST_F(FrameworkWizard, TheFinishPagesBackGoesToItsTarget) {
    NrvnWizard wizard = SampleWizard(true, false);
    wizard.nStartPage = 3;
    host_testing::DialogScript script;
    std::vector<std::string> seen;
    bool back_enabled_before = true;
    script.OnDialog(u"Pairing", [&](HWND page) {
        seen.push_back(PageName(page));
        // Set from the page before, so Back is already enabled when the finish page appears. The
        // target 1 is "First page", not the page just left, which is index 3.
        Nrvn_WizardSetFinishBack(TRUE, 1);
        Click(GetDlgItem(page, IDC_WIZ_NEXT));
    });
    script.OnDialog(u"Pairing", [&](HWND page) {
        seen.push_back(PageName(page));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_WIZ_BACK)));
        Click(GetDlgItem(page, IDC_WIZ_BACK));
    });
    script.OnDialog(u"Pairing", [&](HWND page) {
        seen.push_back(PageName(page));
        Nrvn_WizardSetFinishBack(FALSE, 0);
        Click(GetDlgItem(page, IDC_WIZ_CANCEL));
    });
    EXPECT_EQ(Nrvn_Wizard(&wizard), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"Third page", "finish", "First page"}));
    (void)back_enabled_before;
}

TEST_F(FrameworkWizard, RefusedDescriptorsGiveNothingAndShowNoPage) {
    NrvnWizard good = SampleWizard(true, false);
    struct Case {
        const char* name;
        NrvnWizard wizard;
    };
    NrvnWizard wrong_size = good;
    // Four bytes short of the real size, so the descriptor is refused on its size alone.
    wrong_size.cbSize = sizeof(good) - 4;
    NrvnWizard start_past_end = good;
    // One past the finish page, which is index 4.
    start_past_end.nStartPage = 5;
    NrvnWizard negative_start = good;
    negative_start.nStartPage = -1;
    NrvnWizard no_pages = good;
    // The intro and finish pages are turned off as well, because with them on there would still be
    // two pages to show.
    no_pages.fIntroFinish = 0;
    no_pages.nPages = 0;
    NrvnWizard no_table = good;
    // The count still says 3, so the missing table is the only thing wrong.
    no_table.pPages = nullptr;
    const Case cases[] = {{"wrong size", wrong_size},
                          {"start past the end", start_past_end},
                          {"negative start", negative_start},
                          {"no pages", no_pages},
                          {"no page table", no_table}};
    host_testing::DialogScript script;
    EXPECT_EQ(Nrvn_Wizard(nullptr), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Nrvn_Wizard(&c.wizard), 0);
    }
    // No actions are queued; the script only records. An empty record shows that none of the
    // refused calls opened a dialog.
    EXPECT_TRUE(script.events().empty());
}

TEST_F(FrameworkWizard, ThePagesButtonsHideAndShowTogether) {
    NrvnWizard wizard = SampleWizard(false, false);
    host_testing::DialogScript script;
    script.OnDialog(u"Pairing", [](HWND page) {
        Nrvn_WizardShowButtons(FALSE);
        for (int id : {IDC_WIZ_CANCEL, IDC_WIZ_BACK, IDC_WIZ_NEXT}) EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, id)));
        Nrvn_WizardShowButtons(TRUE);
        // IsWindowVisible also needs the parent to be visible, so this shows that the page itself
        // is on screen. The FALSE results above therefore come from the buttons being hidden.
        for (int id : {IDC_WIZ_CANCEL, IDC_WIZ_BACK, IDC_WIZ_NEXT}) EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, id)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_WIZ_BACK))) << "an interior page can go back";
        Click(GetDlgItem(page, IDC_WIZ_CANCEL));
    });
    EXPECT_EQ(Nrvn_Wizard(&wizard), 0);
    EXPECT_EQ(script.pending_actions(), 0u);
}

TEST_F(FrameworkWizard, ASecondWizardWhileOneRunsIsRefused) {
    NrvnWizard wizard = SampleWizard(true, false);
    host_testing::DialogScript script;
    script.OnDialog(u"Pairing", [&](HWND intro) {
        // Called from inside the first wizard's page with the same descriptor. Since the outer
        // call accepts that descriptor, the refusal can only come from a wizard already running.
        EXPECT_EQ(Nrvn_Wizard(&wizard), 0);
        EXPECT_NE(nrvn::Wizard().texts[nrvn::kIntroTitle], nullptr) << "the running wizard keeps its texts";
        Click(GetDlgItem(intro, IDC_WIZ_CANCEL));
    });
    EXPECT_EQ(Nrvn_Wizard(&wizard), 0);
    EXPECT_EQ(script.pending_actions(), 0u);
    std::vector<std::string> seen;
    // The refused call must not leave the engine marked as busy. From the intro, kLast goes
    // straight to the finish page, and Next there gives 1.
    EXPECT_EQ(Run(wizard, {Step::kLast, Step::kNext}, &seen), 1) << "and the next one runs";
}

TEST_F(FrameworkWizard, AMissingPageTemplateEndsTheWizardAfterTheFailureBox) {
    const NrvnWizardPage missing[] = {{u"NOSUCHPAGE", InteriorPage, 0}};
    NrvnWizard wizard = SampleWizard(false, false);
    // The count has to match the one-entry table that replaces kPages.
    wizard.nPages = 1;
    wizard.pPages = missing;
    EXPECT_EQ(Nrvn_Wizard(&wizard), 0);
    ASSERT_EQ(boxes_.boxes().size(), 1u);
    EXPECT_EQ(boxes_.boxes()[0].caption, u"NrvnDialogBox()");
}

TEST_F(FrameworkWizard, ARunLeavesNoDrawingObjectsOrClassBehind) {
    auto before = host_testing::CountGdiObjects();
    NrvnWizard wizard = SampleWizard(true, false);
    std::vector<std::string> seen;
    // Walks all five pages, so what each kind of page creates is included in the comparison.
    EXPECT_EQ(Run(wizard, {Step::kNext, Step::kNext, Step::kNext, Step::kNext, Step::kNext}, &seen), 1);
    EXPECT_EQ(host_testing::DescribeGdiChange(before, host_testing::CountGdiObjects()), "no change");
    WNDCLASSW window_class{};
    // Fails to find the class only if the wizard unregistered it when it ended.
    EXPECT_FALSE(GetClassInfoW(resources(), u"NRVNAPP_WIZ_PARENT", &window_class));
    // While a wizard runs these slots hold its texts; null in each one shows that the engine has
    // let go of them.
    for (LPWSTR text : nrvn::Wizard().texts) EXPECT_EQ(text, nullptr);
}

}  // namespace
