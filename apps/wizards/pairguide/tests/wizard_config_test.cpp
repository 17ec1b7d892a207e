// The configuration: the command line, the lines of a file, the device list,
// page tables from good and hostile files, the page texts and the lookups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wizard_config.h"

namespace {

using namespace pairguide;
using Lines = std::vector<std::u16string>;

// The size goes along with the pointer, so bytes after an embedded NUL still reach the reader.
Lines Read(const std::string& bytes) {
    return ReadConfigLines(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

// A file from lines joined with carriage returns and line feeds.
Lines File(std::initializer_list<const char*> lines) {
    // The last line is ended as well, so a case that needs an unterminated last line calls Read
    // directly.
    std::string bytes;
    for (const char* line : lines) bytes += std::string(line) + "\r\n";
    return Read(bytes);
}

// Walks only the first count entries; what lies beyond them in the fixed table is not part of the
// result.
std::vector<std::u16string> Names(const PageTable& table) {
    std::vector<std::u16string> names;
    for (int i = 0; i < table.count; ++i) names.push_back(table.entries[i].name);
    return names;
}

// ---- Command line ---------------------------------------------------------------

TEST(PairguideCommandLine, TypeSeparatorAndPath) {
    // The type is the first character, the second is passed over, and the path begins at the
    // third. A line under three characters is ignored whole: "1 " gives the phone, not the headset
    // that its digit selects in the next case.
    const struct {
        const char16_t* line;
        int type;
        std::u16string path;
    } cases[] = {
        {nullptr, kPhone, u"\\windows\\PWG.txt"},
        {u"1 ", kPhone, u"\\windows\\PWG.txt"},  // fewer than 3 characters
        {u"1 \\a.txt", kHeadset, u"\\a.txt"},
        {u"3x\\b.txt", kSerialDevice, u"\\b.txt"},  // the separator is skipped whatever it is
        {u"9 \\c.txt", kPhone, u"\\c.txt"},         // an unknown type stays phone
        {u"2 \\nineteen_chars.tx", kPrinter, u"\\nineteen_chars.tx"},
        {u"2 \\twenty_characters.x", kPrinter, u""},  // does not fit: never opened
    };
    for (const auto& c : cases) {
        CommandLine parsed = ParseCommandLine(c.line);
        EXPECT_EQ(parsed.deviceType, c.type);
        // A path of 18 characters still fits and one of 20 leaves configPath empty, not cut, so no
        // other file can be opened by a shortened name.
        EXPECT_EQ(std::u16string(parsed.configPath), c.path);
    }
    // The refused path is kept here in full, which lets a message still name what was asked for.
    EXPECT_EQ(ParseCommandLine(u"2 \\twenty_characters.x").givenPath, u"\\twenty_characters.x");
}

// ---- Lines ----------------------------------------------------------------------------

TEST(PairguideConfigLines, TrimmedCommentsSkippedAndBytesAreCodePage1252) {
    // Byte E9 becomes U+00E9 and byte 80 becomes the euro sign, U+20AC. A single slash does not
    // make a comment, blank lines vanish, and the last line counts without a line end.
    Lines lines = Read("  [Devices]  \r\n\r\n// comment\r\n/kept\r\n   \r\nDevice=Caf\xe9 \x80\r\nlast");
    EXPECT_EQ(lines, (Lines{u"[Devices]", u"/kept", u"Device=Caf\u00e9 \u20ac", u"last"}));
}

TEST(PairguideConfigLines, LineFeedsAloneDoNotEndLinesSoPiecesOf4095BytesDo) {
    std::string bytes;
    // The 10 000 bytes split into pieces of 4095, 4095 and 1810, hence three lines.
    for (int i = 0; i < 1000; ++i) bytes += "abcdefghi\n";  // 10 000 bytes, no carriage return
    Lines lines = Read(bytes);
    ASSERT_EQ(lines.size(), 3u);
    // A line feed ends every tenth byte, so the first 4095 bytes hold 409 of them and 3686
    // characters remain.
    EXPECT_EQ(lines[0].size(), 4095u - 409u);  // the line feeds of the piece are dropped
    EXPECT_EQ(lines[0].substr(0, 10), u"abcdefghia");
}

// The rest of the line after the NUL is lost, but reading resumes after its line end: "cd"
// disappears and "ef" is kept. The explicit length 9 is needed because a string built from the
// literal alone would stop at the NUL.
TEST(PairguideConfigLines, NulEndsALineAsStored) {
    Lines lines = Read(std::string("ab\0cd\r\nef", 9));
    EXPECT_EQ(lines, (Lines{u"ab", u"ef"}));
}

// ---- Page tables ----------------------------------------------------------------------

const std::initializer_list<const char*> kGood = {
    "[Devices]",
    "Device= Acme 100",
    "Start=FIND",
    "End=BOND",
    "Device=Solo",
    "End=ONLY",
    "Start=ONLY",
    "Device=Acme 100",  // a second device of the same name: never used
    "Start=NOWHERE",
    "End=NOWHERE",
    "[FIND]",
    "Next=BOND",
    "Back=PAGE_PICK",
    "Action=PAGE_SEARCH",
    "Titles=Find your phone",
    "title=not a title",
    "HTML=<p>Turn it on.</p>",
    "HTML=<p>second body, ignored</p>",
    "[BOND]",
    "Next=PAGE_FINISH",
    "Back=FIND",
    "Action=PAGE_BOND",
    "  [ONLY]  ",
    "Next=PAGE_FINISH",
    "Back=PAGE_PICK",
    "Title=Only page",
};

TEST(PairguidePageTable, ChainFromStartToEndBetweenTheDeviceChoiceAndTheFailurePage) {
    Lines lines = File(kGood);
    // The names come in file order with duplicates kept and the space after the equals sign
    // trimmed.
    EXPECT_EQ(DeviceNames(lines), (std::vector<std::u16string>{u"Acme 100", u"Solo", u"Acme 100"}));
    PageTable table;
    // The first "Acme 100" is the one followed: the second starts at NOWHERE, which has no
    // section, and would end in an error.
    ASSERT_EQ(BuildPageTable(lines, u"Acme 100", &table).error, ConfigError::kNone);
    // The builder puts PAGE_PICK first, follows Next from Start until it has added End, and closes
    // with PAGE_FAILURE. Here that is FIND, then BOND, so four entries.
    EXPECT_EQ(Names(table), (std::vector<std::u16string>{u"PAGE_PICK", u"FIND", u"BOND", u"PAGE_FAILURE"}));
    EXPECT_EQ(std::u16string(table.entries[1].action), u"PAGE_SEARCH");
    EXPECT_EQ(std::u16string(table.entries[2].back), u"FIND");
    // The failure page starts out leading back to the last page of the chain.
    EXPECT_EQ(std::u16string(table.entries[3].back), u"BOND");
    EXPECT_EQ(std::u16string(table.entries[3].next), u"PAGE_NONE");

    // Lookups along the graph.
    EXPECT_EQ(NextTarget(table, kPageIntro), kPagePick);
    EXPECT_EQ(NextTarget(table, kPagePick), u"FIND");
    EXPECT_EQ(NextTarget(table, u"BOND"), kPageFinish);
    EXPECT_EQ(NextTarget(table, kPageFinish), kPageNone);
    // A name that is not in the table yields kPageNone instead of an error.
    EXPECT_EQ(NextTarget(table, u"UNKNOWN"), kPageNone);
    EXPECT_EQ(BackTarget(table, kPagePick), kPageIntro);
    EXPECT_EQ(BackTarget(table, kPageIntro), kPageNone);
    EXPECT_EQ(BackTarget(table, kPageFinish), kPageNone);
    EXPECT_EQ(BackTarget(table, u"FIND"), kPagePick);
    EXPECT_EQ(ActionOf(table, u"FIND"), kActionSearch);
    EXPECT_EQ(ActionOf(table, kPagePick), u"");
    // Overwrites the Back of the failure entry, which was BOND, so that the page can return to
    // wherever the failure arose.
    SetFailureBack(table, u"FIND");
    EXPECT_EQ(BackTarget(table, kPageFailure), u"FIND");
}

TEST(PairguidePageTable, StartEqualToEndGivesOnePageAndHeadersWithSpacesMatch) {
    PageTable table;
    // Solo gives End before Start, so the order of these two keys does not matter.
    ASSERT_EQ(BuildPageTable(File(kGood), u"Solo", &table).error, ConfigError::kNone);
    EXPECT_EQ(Names(table), (std::vector<std::u16string>{u"PAGE_PICK", u"ONLY", u"PAGE_FAILURE"}));
}

TEST(PairguidePageText, FirstTitleAndBodyByKeyPrefix) {
    Lines lines = File(kGood);
    PageText find = FindPageText(lines, u"FIND");
    EXPECT_EQ(find.title, u"Find your phone");  // "Titles" is a title line, "title" is not
    EXPECT_EQ(find.html, u"<p>Turn it on.</p>");
    PageText bond = FindPageText(lines, u"BOND");
    // The next section, ONLY, does have a title, so an empty result here shows that the search
    // stops at the next header.
    EXPECT_FALSE(bond.title.has_value());
    EXPECT_FALSE(bond.html.has_value());
    EXPECT_EQ(FindPageText(lines, u"ONLY").title, u"Only page");
    std::string longTitle = "Title=" + std::string(300, 'T');
    // A title of 300 characters is cut to leave room for the terminator in a buffer of
    // kPageTitleChars.
    EXPECT_EQ(FindPageText(File({"[X]", longTitle.c_str()}), u"X").title->size(), kPageTitleChars - 1);
}

// One configuration that must be refused, with the device chosen and the error expected.
struct Hostile {
    const char* name;
    std::vector<std::string> lines;
    const char16_t* device;
    ConfigError error;
    // Null where only the error code matters; the test then just requires some message.
    const char16_t* message;
};

// Builds a linear chain P1 to Pn. Chain(2) gives [P1] with Next=P2 and Back=P0, then [P2] with
// Next=PAGE_FINISH and Back=P1. P0 has no section, which the builder accepts, as only Next is
// followed.
std::vector<std::string> Chain(int pages) {
    std::vector<std::string> lines = {"[Devices]", "Device=D", "Start=P1", "End=P" + std::to_string(pages)};
    for (int i = 1; i <= pages; ++i) {
        lines.push_back("[P" + std::to_string(i) + "]");
        lines.push_back("Next=" + (i == pages ? std::string("PAGE_FINISH") : "P" + std::to_string(i + 1)));
        lines.push_back("Back=P" + std::to_string(i - 1));
    }
    return lines;
}

// Sections are looked for downwards from the current page. That is why [B] above [A] counts as
// missing, and why a page whose Next is itself ends in an error instead of an endless loop. Within
// a section Next must stand before Back.
const Hostile kHostile[] = {
    {"NoDevicesSection",
     {"[Other]", "Device=D"},
     u"D",
     ConfigError::kMissingSection,
     u"Unable to find section: [Devices]. The configuration file may be corrupt."},
    {"NoStartOrEnd",
     {"[Devices]", "Device=D", "Start=A"},
     u"D",
     ConfigError::kNoStartEnd,
     u"Unable to find Start and End for selected device: D. The configuration file may be corrupt."},
    {"UnknownDevice", {"[Devices]", "Device=D", "Start=A", "End=A"}, u"", ConfigError::kNoStartEnd, nullptr},
    {"MissingSection",
     {"[Devices]", "Device=D", "Start=A", "End=A"},
     u"D",
     ConfigError::kMissingSection,
     u"Unable to find section: [A]. The configuration file may be corrupt."},
    {"BackBeforeNext",
     {"[Devices]", "Device=D", "Start=A", "End=A", "[A]", "Back=PAGE_PICK", "Next=PAGE_FINISH"},
     u"D",
     ConfigError::kNoNext,
     u"Unable to find Next entry for screen: [A]. The configuration file may be corrupt."},
    {"NoBack",
     {"[Devices]", "Device=D", "Start=A", "End=A", "[A]", "Next=PAGE_FINISH"},
     u"D",
     ConfigError::kNoBack,
     u"Unable to find Back entry for screen: [A]. The configuration file may be corrupt."},
    {"SectionAboveItsPredecessor",
     {"[Devices]", "Device=D", "Start=A", "End=B", "[B]", "Next=PAGE_FINISH", "Back=A", "[A]", "Next=B",
      "Back=PAGE_PICK"},
     u"D",
     ConfigError::kMissingSection,
     u"Unable to find section: [B]. The configuration file may be corrupt."},
    {"ALoopNeverReachesTheEnd",
     {"[Devices]", "Device=D", "Start=A", "End=Z", "[A]", "Next=A", "Back=PAGE_PICK"},
     u"D",
     ConfigError::kMissingSection,
     nullptr},
    {"NineteenPages", Chain(19), u"D", ConfigError::kChainTooLong, nullptr},
    {"PageNameTooLong",
     {"[Devices]", "Device=D", "Start=A", "End=A", "[A]", "Next=" + std::string(30, 'N'), "Back=PAGE_PICK"},
     u"D",
     ConfigError::kNameTooLong,
     nullptr},
    {"StartNameTooLong",
     {"[Devices]", "Device=D", "Start=" + std::string(40, 'S'), "End=A"},
     u"D",
     ConfigError::kNameTooLong,
     nullptr},
};

class PairguideHostileConfig : public ::testing::TestWithParam<Hostile> {};

TEST_P(PairguideHostileConfig, RefusedWithItsMessage) {
    const Hostile& c = GetParam();
    std::string bytes;
    // A carriage return alone ends a line, so these files need no line feeds.
    for (const std::string& line : c.lines) bytes += line + "\r";
    PageTable table;
    ConfigProblem problem = BuildPageTable(Read(bytes), c.device, &table);
    EXPECT_EQ(problem.error, c.error);
    if (c.message != nullptr) {
        EXPECT_EQ(DescribeProblem(problem), c.message);
    }
    EXPECT_FALSE(DescribeProblem(problem).empty());
}

// Named in test listings by its name, not its bytes.
void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

// The generator's result becomes part of the test name, so each name in the table must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Files, PairguideHostileConfig, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PairguidePageTable, EighteenPagesFillTheTable) {
    std::string bytes;
    for (const std::string& line : Chain(18)) bytes += line + "\r";
    PageTable table;
    ASSERT_EQ(BuildPageTable(Read(bytes), u"D", &table).error, ConfigError::kNone);
    // The 18 pages plus PAGE_PICK and PAGE_FAILURE make 20 entries, the whole table; Chain(19)
    // above is one page too many.
    EXPECT_EQ(table.count, kPageEntries);
    EXPECT_EQ(std::u16string(table.entries[kPageEntries - 1].name), kPageFailure);
    EXPECT_EQ(std::u16string(table.entries[kPageEntries - 1].back), u"P18");
}

TEST(PairguidePageTable, LongDeviceNamesAreListedAndMatchedCut) {
    std::string name(100, 'd');
    // The temporary behind c_str() lives until the end of this full expression, long enough for
    // File to copy it. The last line has no equals sign and must not upset the builder.
    Lines lines = File({"[Devices]", ("Device=" + name).c_str(), "Start=A", "End=A", "[A]", "Next=PAGE_FINISH",
                        "Back=PAGE_PICK", "KeyWithoutEquals"});
    ASSERT_EQ(DeviceNames(lines).at(0).size(), kDeviceNameChars - 1);
    PageTable table;
    // The name passed is the cut one, as the list gives it, so the builder has to cut the file's
    // name in the same way before it compares.
    EXPECT_EQ(BuildPageTable(lines, DeviceNames(lines).at(0), &table).error, ConfigError::kNone);
}

}  // namespace
