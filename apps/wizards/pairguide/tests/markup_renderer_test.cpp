// The mark-up renderer in both variants: each element, the spaces after a
// tag, the state that lives on between calls, the tag limit, the output's
// capacity, and what reaches an edit control.
#include <gtest/gtest.h>

#include <string>

#include "host_testing/window_driver.h"
#include "markup_renderer.h"

namespace {

using wizards::MarkupRenderer;
using wizards::MarkupVariant;
using Outcome = MarkupRenderer::Outcome;

// One row of the conversion table. The same input goes through both variants, which disagree on
// breaks: closing a paragraph gives two CR LF pairs when replacing and one when appending, and
// only the replacing variant trims the end of its text.
struct Case {
    const char* name;
    std::u16string input;
    std::u16string replacing;
    std::u16string appending;
};

// Two rows sit exactly on a limit. Three line feeds become six characters, twice the input's
// length, which is all the room the output has. A tag name of 31 characters is the longest
// accepted; the state tests below show 32 failing.
const Case kCases[] = {
    {"Paragraphs", u"<p>Hello</p><p>World</p>", u"Hello\r\n\r\nWorld", u"Hello\r\nWorld\r\n"},
    {"NumberedList", u"<OL><LI>one<LI>two</OL>", u"1.  one\r\n2.  two", u"\r\n1.  one\r\n2.  two\r\n\r\n"},
    {"TagsInAnyCase", u"<ol><li>a</Ol>", u"1.  a", u"\r\n1.  a\r\n\r\n"},
    {"SpacesAfterATagDropped", u"<p>   Kept  spaces </p>  x", u"Kept  spaces \r\n\r\nx", u"Kept  spaces \r\nx"},
    {"LineFeedBecomesCrLf", u"a\nb\rc", u"a\r\nb\rc", u"a\r\nb\rc"},
    {"GreaterThanOutsideATagIsText", u"a > b", u"a > b", u"a > b"},
    {"UnknownAndAttributedTagsExpandToNothing", u"<BR>a<p class=x>b<body>", u"ab", u"ab"},
    {"TrailingBreaksAndSpacesTrimmedWhenReplacing", u"x \n \n", u"x", u"x \r\n \r\n"},
    {"ThreeLineFeedsFillTheCapacityExactly", u"\n\n\n", u"", u"\r\n\r\n\r\n"},
    {"LongestTagAccepted", u"<" + std::u16string(31, u'X') + u">ok", u"ok", u"ok"},
};

class PairguideMarkup : public ::testing::TestWithParam<Case> {};

// Both renderers are made anew for each row, because the list counter and an unfinished tag
// outlive a call and would otherwise leak into the next row.
TEST_P(PairguideMarkup, ConvertsInBothVariants) {
    const Case& c = GetParam();
    MarkupRenderer replacing(MarkupVariant::kReplacing), appending(MarkupVariant::kAppending);
    auto r = replacing.Convert(c.input.c_str());
    auto a = appending.Convert(c.input.c_str());
    // Holds even for the row of line feeds alone, whose replacing text is trimmed to empty: empty
    // text is not the same as kNothing.
    EXPECT_EQ(r.outcome, Outcome::kText);
    EXPECT_EQ(r.text, c.replacing);
    EXPECT_EQ(a.text, c.appending);
}

// Named in test listings by its name, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Elements, PairguideMarkup, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PairguideMarkupState, EmptyAndBodyAloneRenderNothing) {
    MarkupRenderer renderer(MarkupVariant::kAppending);
    for (const char16_t* text : {u"", u"<body>", u"</BODY>"})
        EXPECT_EQ(renderer.Convert(text).outcome, Outcome::kNothing);
}

// The calls build on each other and must keep this order. Without a list the counter starts at 0,
// and an item gets a leading break only from number 2 on. An opening list tag sets the counter
// back to 1, so the last item is again numbered 1 with no break.
TEST(PairguideMarkupState, ListNumbersStartAtZeroWithoutAListAndRunOnAcrossCalls) {
    MarkupRenderer renderer(MarkupVariant::kReplacing);
    EXPECT_EQ(renderer.Convert(u"<LI>first").text, u"0.  first");
    EXPECT_EQ(renderer.Convert(u"<LI>second").text, u"1.  second");  // counter 1: no break yet
    EXPECT_EQ(renderer.Convert(u"<LI>third").text, u"\r\n2.  third");
    EXPECT_EQ(renderer.Convert(u"<OL><LI>again").text, u"1.  again");
}

TEST(PairguideMarkupState, ATextEndingInsideATagIsFinishedByTheNextCall) {
    MarkupRenderer renderer(MarkupVariant::kReplacing);
    // The unfinished "</" is held back from the text, and "P>" in the next call completes it. The
    // break then leads the second text, where it is kept, since trimming works on the end.
    EXPECT_EQ(renderer.Convert(u"a</").text, u"a");
    EXPECT_EQ(renderer.Convert(u"P>   b").text, u"\r\n\r\nb");
}

TEST(PairguideMarkupState, ATooLongTagIsAnErrorAndTheNextCallStartsClean) {
    MarkupRenderer renderer(MarkupVariant::kReplacing);
    EXPECT_EQ(renderer.Convert((u"<" + std::u16string(32, u'X') + u">").c_str()).outcome, Outcome::kError);
    // Split over calls, the limit counts the whole tag.
    EXPECT_EQ(renderer.Convert((u"<" + std::u16string(20, u'X')).c_str()).outcome, Outcome::kText);
    // 20 characters from the call before plus 12 here make 32, one over the limit, though neither
    // piece is too long alone.
    EXPECT_EQ(renderer.Convert((std::u16string(12, u'X') + u">").c_str()).outcome, Outcome::kError);
    auto next = renderer.Convert(u"<p>fine</p>");
    EXPECT_EQ(next.outcome, Outcome::kText);
    EXPECT_EQ(next.text, u"fine");
}

TEST(PairguideMarkupState, AnExpansionIsCutWhereTheOutputEnds) {
    MarkupRenderer renderer(MarkupVariant::kAppending);
    // The items here take the numbers 0 to 999, so the next one is 1000. Its full text of break,
    // number, point and two spaces needs nine characters, so the second space is lost.
    for (int i = 0; i < 1000; ++i) renderer.Convert(u"<LI>");
    // Four characters of input leave room for eight of output.
    EXPECT_EQ(renderer.Convert(u"<LI>").text, u"\r\n1000. ");
}

// The renderer drives a real edit control: the replacing variant empties it
// and keeps a page copy; the appending variant adds to it; an error replaces
// the whole text in both.
class PairguideMarkupControl : public ::testing::Test {
protected:
    // The control starts with "old" in it, so a test can tell whether rendering emptied it.
    void SetUp() override {
        edit = CreateWindowW(u"EDIT", u"old", WS_CHILD | ES_MULTILINE | ES_READONLY, 0, 0, 100, 100, parent(), nullptr,
                             nullptr, nullptr);
        ASSERT_NE(edit, nullptr);
    }
    // Destroying the parent destroys its child edit control too.
    void TearDown() override { DestroyWindow(parent_); }
    // Makes a new window at each call and remembers only the latest, so call it once per test.
    HWND parent() {
        parent_ = CreateWindowW(u"STATIC", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        return parent_;
    }
    HWND parent_ = nullptr;
    HWND edit = nullptr;
};

TEST_F(PairguideMarkupControl, ReplacingEmptiesTheControlAndKeepsThePageText) {
    MarkupRenderer renderer(MarkupVariant::kReplacing);
    renderer.RenderMarkup(edit, u"<p>Hello</p><p>World</p>");
    EXPECT_EQ(host_testing::WindowText(edit), u"Hello\r\n\r\nWorld");
    EXPECT_EQ(std::u16string(renderer.PageText()), u"Hello\r\n\r\nWorld");
    renderer.RenderMarkup(edit, u"<body>");
    EXPECT_EQ(host_testing::WindowText(edit), u"");
    EXPECT_EQ(std::u16string(renderer.PageText()), u"Hello\r\n\r\nWorld");  // nothing rendered, nothing copied
    renderer.RenderMarkup(edit, (u"<" + std::u16string(40, u'Y') + u">").c_str());
    EXPECT_EQ(host_testing::WindowText(edit), u"Error parsing HTML");
    EXPECT_EQ(std::u16string(renderer.PageText()), u"Error parsing HTML");
}

TEST_F(PairguideMarkupControl, AppendingBuildsABodyFromSeveralCalls) {
    MarkupRenderer renderer(MarkupVariant::kAppending);
    // Appending keeps what the control holds, so "old" has to be removed first.
    SetWindowTextW(edit, u"");
    // The body tags and the opening paragraph tags add nothing; each closing paragraph tag adds
    // one break, even when it shares a piece with the next opening tag.
    for (const char16_t* piece : {u"<body>", u"<p>", u"one", u"</p><p>", u"two", u"</p>", u"</body>"})
        renderer.RenderMarkup(edit, piece);
    EXPECT_EQ(host_testing::WindowText(edit), u"one\r\ntwo\r\n");
    renderer.RenderMarkup(edit, (u"<" + std::u16string(40, u'Y') + u">").c_str());
    EXPECT_EQ(host_testing::WindowText(edit), u"Error parsing HTML");
}

}  // namespace
