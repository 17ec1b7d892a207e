// The parser: real-world card shapes, lexer rules, error recovery and the
// error handler.
#include <cstdlib>
#include <vector>

#include <host_testing/window_driver.h>

#include "vobject_test_util.h"

namespace vobject_test {
namespace {

std::string Card(const std::string& lines) { return "BEGIN:VCARD\r\n" + lines + "END:VCARD\r\n"; }

// One input and the text ParseText must give for it. A failing case is found by its name, so names
// should stay distinct.
struct ParseCase {
    const char* name;
    std::string input;
    // Objects are separated by " | ". A name is followed by ="value" if it has one, then by its
    // parameters or fields in braces. BASE64 data shows only its size, as <6 bytes>, and an
    // agent's card stands in square brackets. "(null)" means that no object came back.
    std::string tree;
};

// Runs the cases in order without clearing the reports between them, so the caller can check once,
// after the last case, that none of them raised an error.
void RunCases(const std::vector<ParseCase>& cases) {
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A mismatch does not stop the loop, so one run shows each case that differs.
        EXPECT_EQ(ParseText(c.input), c.tree);
        // ParseText has returned plain text by now, so no tree should hold on to the string table
        // and its count must be back at zero. A use that is lost stays counted in the cases after
        // it too, so the first case that fails here is the one to look into.
        EXPECT_EQ(vobject::StrTblEntryCount(), 0u) << "uses not given back";
    }
}

// The base supplies reports(), the list of messages the error handler was given, which the tests
// below compare, clear or expect to be empty.
class VObjectParserTest : public VObjectReportingTest {};

// Every card the parser must read, with the tree it gives: shapes from phones
// and address books, lexer rules, encodings, and damaged input.
TEST_F(VObjectParserTest, CardsGiveTheirTrees) {
    // Expected text is UTF-8 whatever the card's charset: byte FC without a charset comes back as
    // C3 BC. Trees with such bytes are ordinary literals, since raw ones would not read \x
    // escapes, and a literal is split where a hex digit follows an escape, or "\x80" and "b" would
    // run together. BASE64 sizes follow from the letters: R0lG and ODlh are 8 letters, so 6 bytes,
    // and QUI= gives 2. With seven values for the five fields of N, a to e fill the fields and
    // "f;g" stays as N's own value.
    RunCases({
        {"two cards come back in file order", Card("FN:A\r\n") + Card("FN:B\r\n"), R"(VCARD{FN="A"} | VCARD{FN="B"})"},
        {"TYPE=cell takes the table's spelling; a bare CELL has no value",
         Card("TEL;TYPE=cell:123\r\nTEL;CELL:456\r\n"), R"(VCARD{TEL="123"{TYPE="CELL"},TEL="456"{CELL}})"},
        {"parameters without names", Card("TEL;HOME;VOICE:1\r\nTEL;WORK;FAX:2\r\n"),
         R"(VCARD{TEL="1"{HOME,VOICE},TEL="2"{WORK,FAX}})"},
        {"name fields, empty ones left out", Card("N:Doe;John;;;\r\n"), R"(VCARD{N{F="Doe",G="John"}})"},
        {"address fields", Card("ADR:;;Main St 1;Town;;12345;Land\r\n"),
         R"(VCARD{ADR{STREET="Main St 1",L="Town",PC="12345",C="Land"}})"},
        {"organisation fields", Card("ORG:Acme;Sales\r\n"), R"(VCARD{ORG{ORGNAME="Acme",OUN="Sales"}})"},
        {"grouped properties", Card("item1.TEL:555\r\nitem1.X-ABLabel:mobile\r\na.b.EMAIL:x@y\r\n"),
         R"(VCARD{TEL="555"{Grouping="item1"},X-ABLabel="mobile"{Grouping="item1"},)"
         R"(EMAIL="x@y"{Grouping="b"{Grouping="a"}}})"},
        {"quoted-printable CR LF and a soft line break",
         Card("NOTE;ENCODING=QUOTED-PRINTABLE:line1=0D=0Aline=\r\n2\r\n"),
         "VCARD{NOTE=\"line1\r\nline2\"{ENCODING=\"QUOTED-PRINTABLE\"}}"},
        {"soft breaks across several lines", Card("NOTE;QUOTED-PRINTABLE:This is a long=\r\n note=\r\nwith breaks\r\n"),
         R"(VCARD{NOTE="This is a long notewith breaks"{QUOTED-PRINTABLE}})"},
        {"ENCODING=QP through the alias", Card("NOTE;ENCODING=QP:caf=E9\r\n"),
         "VCARD{NOTE=\"caf\xC3\xA9\"{ENCODING=\"QUOTED-PRINTABLE\"}}"},
        {"UTF-8 applies to its own property only", Card("N;CHARSET=UTF-8:M\xC3\xBCller;Hans\r\nFN:M\xFCller\r\n"),
         "VCARD{N{CHARSET=\"UTF-8\",F=\"M\xC3\xBCller\",G=\"Hans\"},FN=\"M\xC3\xBCller\"}"},
        {"UTF-8 inside quoted-printable", Card("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg\r\n"),
         "VCARD{N{CHARSET=\"UTF-8\",ENCODING=\"QUOTED-PRINTABLE\",F=\"M\xC3\xBCller\",G=\"J\xC3\xB6rg\"}}"},
        {"UTF-8 on a plain ASCII value", Card("FN;CHARSET=UTF-8:Plain\r\n"), R"(VCARD{FN="Plain"{CHARSET="UTF-8"}})"},
        {"bytes labelled UTF-8 that are not UTF-8 are read through the code page",
         Card("FN;CHARSET=UTF-8:ab\xE9xy\r\n"), "VCARD{FN=\"ab\xC3\xA9xy\"{CHARSET=\"UTF-8\"}}"},
        {"characters beyond U+FFFF",
         Card("FN;CHARSET=UTF-8:a\xF0\x9F\x98\x80"
              "b\r\nNOTE;CHARSET=UTF-8:\xF0\x9D\x84\x9E\r\n"),
         "VCARD{FN=\"a\xF0\x9F\x98\x80"
         "b\"{CHARSET=\"UTF-8\"},NOTE=\"\xF0\x9D\x84\x9E\"{CHARSET=\"UTF-8\"}}"},
        {"non-Latin UTF-8 in fields",
         Card("N;CHARSET=UTF-8:\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2;\xE7\x8E\x8B\r\n"),
         "VCARD{N{CHARSET=\"UTF-8\",F=\"\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2\",G=\"\xE7\x8E\x8B\"}}"},
        {"folded value", Card("NOTE:first\r\n second\r\n\tthird\r\n"), R"(VCARD{NOTE="first second third"})"},
        {"value list continued on the next line", Card("ADR:;;Street;\r\n City;;;\r\n"),
         R"(VCARD{ADR{STREET="Street",L="City"}})"},
        {"semicolons inside a value that has no fields, blanks after them kept",
         Card("NOTE:Call; then;;write;\r\nTEL;HOME:1;2\r\nTITLE:;Boss\r\n"),
         R"(VCARD{NOTE="Call; then;;write;",TEL="1;2"{HOME},TITLE=";Boss"})"},
        {"a title with a semicolon and a blank", Card("TITLE:Lead; Engineer\r\nNOTE:; b\r\nX-A:;\r\n"),
         R"(VCARD{TITLE="Lead; Engineer",NOTE="; b",X-A=";"})"},
        {"a blank after a semicolon in a quoted-printable value",
         Card("NOTE;ENCODING=QUOTED-PRINTABLE:a; b=0D=0A;  c\r\n"),
         "VCARD{NOTE=\"a; b\r\n;  c\"{ENCODING=\"QUOTED-PRINTABLE\"}}"},
        {"an escaped semicolon inside an address field", Card("ADR:;;Main St\\; Apt 4;Town;;123;DE\r\n"),
         R"(VCARD{ADR{STREET="Main St; Apt 4",L="Town",PC="123",C="DE"}})"},
        {"escaped semicolons and backslashes in name and organisation fields",
         Card("N:O\\;Brien;Pat\r\nORG:A\\\\;B\\;C;x\\y\r\n"),
         R"(VCARD{N{F="O;Brien",G="Pat"},ORG{ORGNAME="A\",OUN="B;C",OUN2="x\y"}})"},
        {"an escaped semicolon in a quoted-printable field",
         Card("ADR;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Stra=C3=9Fe 1\\; Hof;Town\r\n"),
         "VCARD{ADR{CHARSET=\"UTF-8\",ENCODING=\"QUOTED-PRINTABLE\",STREET=\"Stra\xC3\x9F"
         "e 1; Hof\",L=\"Town\"}}"},
        {"a backslash outside compound values is text", Card("NOTE:a\\;b\\n\r\n"), R"(VCARD{NOTE="a\;b\n"})"},
        {"an empty parameter value keeps the value", Card("TEL;TYPE=:1\r\nTEL;X-A= ;HOME:2\r\n"),
         R"(VCARD{TEL="1"{TYPE=""},TEL="2"{X-A="",HOME}})"},
        {"a UTF-8 byte-order mark: 8-bit text is UTF-8", "\xEF\xBB\xBF" + Card("FN:Zo\xC3\xAB\r\n"),
         "VCARD{FN=\"Zo\xC3\xAB\"}"},
        {"a code-page charset outranks the byte-order mark",
         "\xEF\xBB\xBF" + Card("FN;CHARSET=ISO-8859-1:Zo\xEB\r\nN;CHARSET=WINDOWS-1252:Fran\xE7ois\r\n"),
         "VCARD{FN=\"Zo\xC3\xAB\"{CHARSET=\"ISO-8859-1\"},N{CHARSET=\"WINDOWS-1252\",F=\"Fran\xC3\xA7ois\"}}"},
        {"code-page charsets over 8-bit bytes",
         Card("FN;CHARSET=WINDOWS-1252:Caf\xE9 \x80\r\nNOTE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:=E9t=E9\r\n"),
         "VCARD{FN=\"Caf\xC3\xA9 \xE2\x82\xAC\"{CHARSET=\"WINDOWS-1252\"},"
         "NOTE=\"\xC3\xA9t\xC3\xA9\"{CHARSET=\"ISO-8859-1\",ENCODING=\"QUOTED-PRINTABLE\"}}"},
        {"a soft line break right before END", Card("NOTE;ENCODING=QUOTED-PRINTABLE:abc=\r\n") + Card("FN:B\r\n"),
         R"(VCARD{NOTE="abc"{ENCODING="QUOTED-PRINTABLE"}} | VCARD{FN="B"})"},
        {"semicolons in a quoted-printable value", Card("NOTE;ENCODING=QUOTED-PRINTABLE:a=3Db;c=0D=0A=\r\nd\r\n"),
         "VCARD{NOTE=\"a=b;c\r\nd\"{ENCODING=\"QUOTED-PRINTABLE\"}}"},
        {"a vCalendar list value",
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nCATEGORIES:MEETING;PERSONAL\r\n"
         "EXDATE:20240102T090000Z;20240109T090000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         R"(VCALENDAR{VEVENT{CATEGORIES="MEETING;PERSONAL",EXDATE="20240102T090000Z;20240109T090000Z"}})"},
        {"values beyond the last field", Card("N:a;b;c;d;e;f;g\r\n"),
         R"(VCARD{N="f;g"{F="a",G="b",ADDN="c",NPRE="d",NSUF="e"}})"},
        {"colons inside a value", Card("URL:http://example.com:8080/x\r\n"),
         R"(VCARD{URL="http://example.com:8080/x"})"},
        {"BASE64 photo on the following lines",
         Card("PHOTO;ENCODING=BASE64;TYPE=GIF:\r\n    R0lG\r\n    ODlh\r\n\r\nFN:A\r\n"),
         R"(VCARD{PHOTO=<6 bytes>{ENCODING="BASE64",TYPE="GIF"},FN="A"})"},
        {"BASE64 changes how the rest of its own line is read", Card("LOGO;BASE64:R0lGODlh\r\n\r\n"),
         R"(VCARD{LOGO=<6 bytes>{BASE64}})"},
        {"BASE64 padding", Card("KEY;ENCODING=BASE64:QUI=\r\n\r\nX-A:1\r\n"),
         R"(VCARD{KEY=<2 bytes>{ENCODING="BASE64"},X-A="1"})"},
        {"unknown encoding reads the value as it is", Card("NOTE;ENCODING=X-UNKNOWN:a=41\r\n"),
         R"(VCARD{NOTE="a=41"{ENCODING="X-UNKNOWN"}})"},
        {"BEGIN with another word is a property", Card("BEGIN:FOO\r\nEND:BAR\r\n"), R"(VCARD{BEGIN="FOO",END="BAR"})"},
        {"begin and end in any case", "begin : vcard\r\nfn:a\r\nEnd:VCard\r\n", R"(VCARD{FN="a"})"},
        {"lone CR line ends", "BEGIN:VCARD\rFN:A\rTEL:1\rEND:VCARD\r", R"(VCARD{FN="A",TEL="1"})"},
        {"LF line ends", "BEGIN:VCARD\nFN:A\nEND:VCARD\n", R"(VCARD{FN="A"})"},
        {"LF CR line ends", "BEGIN:VCARD\n\rFN:A\n\rEND:VCARD\n\r", R"(VCARD{FN="A"})"},
        {"empty lines and blanks around cards", "\r\n\r\n  BEGIN:VCARD\r\n\r\n  FN:A\r\nEND:VCARD\r\n\r\n",
         R"(VCARD{FN="A"})"},
        {"a 0xFF byte is data", Card("NOTE:\xFF\xFF\r\n"), "VCARD{NOTE=\"\xC3\xBF\xC3\xBF\"}"},
        {"a card without properties", Card(""), "VCARD"},
        {"calendar with an event",
         "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nSUMMARY:Meet\r\n"
         "END:VEVENT\r\nEND:VCALENDAR\r\n",
         R"(VCALENDAR{VERSION="1.0",VEVENT{SUMMARY="Meet"}})"},
        {"calendar with events, tasks and properties between them",
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:a\r\nEND:VEVENT\r\nPRODID:x\r\nBEGIN:VTODO\r\nEND:VTODO\r\n"
         "BEGIN:VEVENT\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         R"(VCALENDAR{VEVENT{SUMMARY="a"},PRODID="x",VTODO,VEVENT})"},
        {"alarm fields",
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDALARM:19960415T235000;PT5M;2;Wake up\r\n"
         "END:VEVENT\r\nEND:VCALENDAR\r\n",
         R"(VCALENDAR{VEVENT{DALARM{RUNTIME="19960415T235000",SNOOZETIME="PT5M",REPEATCOUNT="2",)"
         R"(DISPLAYSTRING="Wake up"}}})"},
        {"a card and a calendar", Card("FN:A\r\n") + "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n",
         R"(VCARD{FN="A"} | VCALENDAR)"},

        // Empty values.
        {"an empty value is empty; the next line is a property", Card("FN:\r\nTEL:1\r\n"), R"(VCARD{FN,TEL="1"})"},
        {"an empty value as the last property", Card("FN:A\r\nEMAIL:\r\n") + Card("FN:B\r\n"),
         R"(VCARD{FN="A",EMAIL} | VCARD{FN="B"})"},
        {"empty values in a row", Card("N:\r\nORG:\r\nNOTE;ENCODING=QUOTED-PRINTABLE:\r\nTITLE:x\r\n"),
         R"(VCARD{N,ORG,NOTE{ENCODING="QUOTED-PRINTABLE"},TITLE="x"})"},
        {"a value that starts on a continuation line", Card("NOTE:\r\n  text\r\n"), R"(VCARD{NOTE="text"})"},

        // Names and parameter values that start with a digit.
        {"ENCODING=8BIT",
         Card("NOTE;ENCODING=8BIT:Gr\xFC\xDF"
              "e\r\nFN:A\r\n"),
         "VCARD{NOTE=\"Gr\xC3\xBC\xC3\x9F"
         "e\"{ENCODING=\"8BIT\"},FN=\"A\"}"},
        {"a parameter value starting with a digit", Card("TEL;X-SLOT=2;TYPE=CELL:1\r\n"),
         R"(VCARD{TEL="1"{X-SLOT="2",TYPE="CELL"}})"},
        {"a name starting with a digit", Card("1TEL:1\r\nFN:A\r\n"), R"(VCARD{1TEL="1",FN="A"})"},

        // BASE64 with and without the closing empty line.
        {"BASE64 without the empty line, indented", Card("PHOTO;ENCODING=BASE64:\r\n    R0lG\r\n    ODlh\r\nFN:A\r\n"),
         R"(VCARD{PHOTO=<6 bytes>{ENCODING="BASE64"},FN="A"})"},
        {"BASE64 lines without indent", Card("PHOTO;ENCODING=BASE64;TYPE=GIF:\r\nR0lGODlh\r\nQUJD\r\nTEL:1\r\n"),
         R"(VCARD{PHOTO=<9 bytes>{ENCODING="BASE64",TYPE="GIF"},TEL="1"})"},
        {"BASE64 right before END", Card("LOGO;BASE64:R0lG\r\n") + Card("FN:B\r\n"),
         R"(VCARD{LOGO=<3 bytes>{BASE64}} | VCARD{FN="B"})"},
        {"empty BASE64 data closed by the empty line", Card("PHOTO;ENCODING=BASE64:\r\n\r\nFN:A\r\n"),
         R"(VCARD{PHOTO=<0 bytes>{ENCODING="BASE64"},FN="A"})"},
        {"a long name of BASE64 letters after the data",
         Card("LOGO;BASE64:\r\nR0lG\r\n" + std::string(300, 'A') + ":x\r\n"),
         "VCARD{LOGO=<3 bytes>{BASE64}," + std::string(300, 'A') + "=\"x\"}"},

        // AGENT: the card on the following lines is the property's value.
        {"an agent's card", Card("FN:Boss\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Assistant\r\nTEL:1\r\nEND:VCARD\r\nTEL:2\r\n"),
         R"(VCARD{FN="Boss",AGENT=[VCARD{FN="Assistant",TEL="1"}],TEL="2"})"},
        {"an agent's card with its own agent and an empty line after it",
         Card("AGENT;TYPE=X:\r\nBEGIN:VCARD\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:C\r\nEND:VCARD\r\nFN:B\r\nEND:VCARD\r\n\r\n"
              "FN:A\r\n"),
         R"(VCARD{AGENT=[VCARD{AGENT=[VCARD{FN="C"}],FN="B"}]{TYPE="X"},FN="A"})"},
        {"an empty agent card", Card("AGENT:\r\nBEGIN:VCARD\r\nEND:VCARD\r\n"), R"(VCARD{AGENT=[VCARD]})"},
        {"an agent given by reference", Card("AGENT;VALUE=URL:http://x.example/a.vcf\r\nFN:A\r\n"),
         R"(VCARD{AGENT="http://x.example/a.vcf"{VALUE="URL"},FN="A"})"},
        {"an AGENT line without a card", Card("AGENT:\r\nFN:A\r\n"), R"(VCARD{AGENT,FN="A"})"},

        // Quoted-printable forms.
        {"lower-case hex", Card("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=c3=bcller;=C3=a9\r\n"),
         "VCARD{N{CHARSET=\"UTF-8\",ENCODING=\"QUOTED-PRINTABLE\",F=\"M\xC3\xBCller\",G=\"\xC3\xA9\"}}"},
        {"= and one hex digit stays as it is", Card("NOTE;QUOTED-PRINTABLE:a=4Gb\r\n"),
         R"(VCARD{NOTE="a=4Gb"{QUOTED-PRINTABLE}})"},
        {"an invalid escape stays as its text", Card("NOTE;QUOTED-PRINTABLE:ab=ZZcd=;x\r\n"),
         R"(VCARD{NOTE="ab=ZZcd=;x"{QUOTED-PRINTABLE}})"},
        {"= and a byte that is no hex digit", Card("NOTE;QUOTED-PRINTABLE:ab=zcd = x\r\nFN:A\r\n"),
         R"(VCARD{NOTE="ab=zcd = x"{QUOTED-PRINTABLE},FN="A"})"},
        {"escapes for every byte", Card("NOTE;QUOTED-PRINTABLE:=41=42=3D=0A\r\n"),
         "VCARD{NOTE=\"AB=\n\"{QUOTED-PRINTABLE}}"},

        // Repeated parameters that each name an encoding.
        {"eight quoted-printable parameters", Card("NOTE;QP;QP;QP;QP;QP;QP;QP;QP:a=41\r\nFN:A\r\n"),
         R"(VCARD{NOTE="aA"{QUOTED-PRINTABLE,QUOTED-PRINTABLE,QUOTED-PRINTABLE,QUOTED-PRINTABLE,)"
         R"(QUOTED-PRINTABLE,QUOTED-PRINTABLE,QUOTED-PRINTABLE,QUOTED-PRINTABLE},FN="A"})"},
        {"every encoding repeated",
         Card("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8;QP;X-A=UTF-8;X-B=UTF-8;QP;X-C=UTF-8;X-D=UTF-8:"
              "=C3=A9;b\r\nFN:A\r\n"),
         "VCARD{N{CHARSET=\"UTF-8\",ENCODING=\"QUOTED-PRINTABLE\",CHARSET=\"UTF-8\",QUOTED-PRINTABLE,X-A=\"UTF-8\","
         "X-B=\"UTF-8\",QUOTED-PRINTABLE,X-C=\"UTF-8\",X-D=\"UTF-8\",F=\"\xC3\xA9\",G=\"b\"},FN=\"A\"}"},

        {"an empty parameter is left out", Card("FN:A\r\nTEL;;HOME; ;:1\r\nNOTE:x\r\n"),
         R"(VCARD{FN="A",TEL="1"{HOME},NOTE="x"})"},
        {"empty input", "", "(null)"},
        {"only line ends", "\r\n\r\n", "(null)"},
    });
    // Holds for the whole table above: odd but readable input, such as an unknown encoding or an
    // AGENT line without a card, must not be reported as an error.
    EXPECT_TRUE(reports().empty());
    // A null input must give null even when the length says there are ten bytes, so the length
    // alone must not lead the parser to read.
    EXPECT_EQ(Parse_MIME(nullptr, 10), nullptr);
}

// Like ParseCase, with the messages the parse must cause. The tree shows what was kept and the
// reports show what was lost, so a line that is dropped silently fails the case.
struct DamagedCase {
    const char* name;
    std::string input;
    std::string tree;
    // Full message texts in the order they are raised. Lines count from 1 at the start of the
    // input and run on across cards.
    std::vector<std::string> reports;
};

// Input that does not read as a whole: what is whole comes back, and each
// line or object that is not is told to the error handler with its line.
TEST_F(VObjectParserTest, DamagedInputKeepsTheRestAndReportsWhatIsNot) {
    const std::string skipped = "unreadable line skipped at line ";
    const std::vector<DamagedCase> cases = {
        {"a quoted parameter value",
         Card("FN:A\r\nTEL;X-P=\"x\":1\r\nNOTE:n\r\n") + Card("FN:B\r\n"),
         R"(VCARD{FN="A",NOTE="n"} | VCARD{FN="B"})",
         {skipped + "3"}},
        {"a quote inside a parameter value",
         Card("TEL;X-P=a\"b;c\":1\r\nFN:A\r\n"),
         R"(VCARD{FN="A"})",
         {skipped + "2"}},
        {"names that start with punctuation or an 8-bit byte",
         Card("-X:1\r\n*FN:a\r\n\xE9TEL:1\r\nFN:A\r\n") + Card("FN:B\r\n"),
         R"(VCARD{FN="A"} | VCARD{FN="B"})",
         {skipped + "2", skipped + "3", skipped + "4"}},
        {"a malformed line", Card("FN:A\r\n=junk\r\nNOTE:x\r\n"), R"(VCARD{FN="A",NOTE="x"})", {skipped + "3"}},
        {"plain text inside a card, folded lines with it",
         Card("FN:A\r\nhello world\r\n more of it\r\nNOTE:x\r\n") + Card("FN:B\r\n"),
         R"(VCARD{FN="A",NOTE="x"} | VCARD{FN="B"})",
         {skipped + "3"}},
        {"a line without a colon",
         Card("FN:A\r\nTEL;HOME\r\nNOTE:x\r\n"),
         R"(VCARD{FN="A",NOTE="x"})",
         {skipped + "3"}},
        {"plain text and a property between cards",
         Card("FN:A\r\n") + "just some text\r\nX-STRAY:1\r\n" + Card("FN:B\r\n"),
         R"(VCARD{FN="A"} | VCARD{FN="B"})",
         {skipped + "4", skipped + "5"}},
        {"text before the first BEGIN",
         "Here are my contacts:\r\n\r\n" + Card("FN:A\r\n"),
         R"(VCARD{FN="A"})",
         {skipped + "1"}},
        {"garbage after the last card", Card("FN:A\r\n") + "X-STRAY:1\r\n", R"(VCARD{FN="A"})", {skipped + "4"}},
        {"END with parameters before an object's name, which no property may be called",
         Card("FN:A\r\nEND;:VCARD\r\nBEGIN;X=1:VEVENT\r\nNOTE:x\r\n"),
         R"(VCARD{FN="A",NOTE="x"})",
         {skipped + "3", skipped + "4"}},
        {"BEGIN with a long unknown word outside a card",
         Card("FN:A\r\n") + "BEGIN:" + std::string(40, 'x') + "\r\n",
         R"(VCARD{FN="A"})",
         {skipped + "4"}},
        {"no object", "FN:A\r\n", "(null)", {skipped + "1"}},
        {"binary noise", std::string("\x00\x01\xFF\x80", 4), "(null)", {skipped + "1"}},
        {"text after BEGIN:VCARD on its line",
         "BEGIN:VCARD junk\r\nFN:A\r\nEND:VCARD\r\n",
         R"(VCARD{FN="A"})",
         {skipped + "1"}},
        {"an END of an object that is not open",
         Card("FN:A\r\nEND:VEVENT\r\nTEL:1\r\n"),
         R"(VCARD{FN="A",TEL="1"})",
         {skipped + "3"}},
        {"an event outside a calendar", Card("BEGIN:VEVENT\r\nFN:A\r\n"), R"(VCARD{FN="A"})", {skipped + "2"}},

        // Objects left open.
        {"an unclosed card followed by a card",
         "BEGIN:VCARD\r\nFN:A\r\n" + Card("FN:B\r\n") + Card("FN:C\r\n"),
         R"(VCARD{FN="A"} | VCARD{FN="B"} | VCARD{FN="C"})",
         {"END:VCARD missing at line 3"}},
        {"an unclosed card, then a card whose END closes both",
         Card("FN:A\r\nBEGIN:VCARD\r\nFN:B\r\n"),
         R"(VCARD{FN="A"} | VCARD{FN="B"})",
         {"END:VCARD missing at line 3"}},
        {"an unclosed card at the end of input",
         "BEGIN:VCARD\r\nFN:A\r\nBEGIN:VCARD\r\nFN:B\r\n",
         R"(VCARD{FN="A"} | VCARD{FN="B"})",
         {"END:VCARD missing at line 3", "END:VCARD missing at line 5"}},
        {"a truncated last card keeps what is whole",
         Card("FN:A\r\n") + "BEGIN:VCARD\r\nFN:B\r\nTEL:12",
         R"(VCARD{FN="A"} | VCARD{FN="B",TEL="12"})",
         {"END:VCARD missing at line 6"}},
        {"a card closed inside an agent's card",
         Card("AGENT:\r\nBEGIN:VCARD\r\nFN:Assistant\r\n") + Card("FN:B\r\n"),
         R"(VCARD{AGENT=[VCARD{FN="Assistant"}]} | VCARD{FN="B"})",
         {"END:VCARD missing at line 6"}},
        {"an event without END",
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:a\r\nEND:VCALENDAR\r\n",
         R"(VCALENDAR{VEVENT{SUMMARY="a"}})",
         {"END:VEVENT missing at line 4"}},
        {"an event without END before the next event",
         "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:a\r\nBEGIN:VEVENT\r\nSUMMARY:b\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
         R"(VCALENDAR{VEVENT{SUMMARY="a"},VEVENT{SUMMARY="b"}})",
         {"END:VEVENT missing at line 4"}},
        {"a card inside an unclosed calendar",
         "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nSUMMARY:a\r\n" + Card("FN:B\r\n"),
         R"(VCALENDAR{VTODO{SUMMARY="a"}} | VCARD{FN="B"})",
         {"END:VTODO missing at line 4", "END:VCALENDAR missing at line 4"}},
        {"a value cut by the end of input",
         "BEGIN:VCARD\r\nNOTE;QUOTED-PRINTABLE:a=",
         R"(VCARD{NOTE="a="{QUOTED-PRINTABLE}})",
         {"END:VCARD missing at line 2"}},
        {"= right before END without a line break",
         Card("NOTE;QUOTED-PRINTABLE:a="),
         R"(VCARD{NOTE="a=END:VCARD"{QUOTED-PRINTABLE}})",
         {"END:VCARD missing at line 3"}},
        {"BASE64 cut by the end of input",
         "BEGIN:VCARD\r\nPHOTO;ENCODING=BASE64:R0lG",
         R"(VCARD{PHOTO=<3 bytes>{ENCODING="BASE64"}})",
         {"END:VCARD missing at line 2"}},

        // Bytes that cannot stand in a text.
        {"NUL bytes in values and names",
         Card(std::string("NOTE:a\0b\0c\r\nF\0N:x\r\nTEL:1\r\n", 25)),
         R"(VCARD{NOTE="abc",FN="x",TEL="1"})",
         {"NUL byte dropped at line 2", "NUL byte dropped at line 3"}},
        {"a NUL from a quoted-printable escape",
         Card("NOTE;QUOTED-PRINTABLE:a=00b\r\n"),
         R"(VCARD{NOTE="ab"{QUOTED-PRINTABLE}})",
         {"NUL byte dropped at line 2"}},
        {"bad BASE64 skips to the empty line",
         Card("PHOTO;ENCODING=BASE64:\r\n    R0l!G\r\n    xx\r\n\r\nFN:A\r\n"),
         R"(VCARD{PHOTO{ENCODING="BASE64"},FN="A"})",
         {"bad BASE64 data skipped at line 3"}},
        {"bad BASE64 without the empty line skips only its own text",
         Card("PHOTO;ENCODING=BASE64:\r\n    R0l!G\r\n    xx\r\nFN:A\r\n"),
         R"(VCARD{PHOTO{ENCODING="BASE64"},FN="A"})",
         {"bad BASE64 data skipped at line 3"}},
    };
    // A failed check does not end the loop, so the remaining kinds of damage are still tried after
    // one goes wrong.
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, messages of earlier cases would stay in the list and the comparison below
        // would fail for each later case.
        reports().clear();
        EXPECT_EQ(ParseText(c.input), c.tree);
        // Comparing the complete list catches a message too many, one that is missing and a wrong
        // order, as with the calendar case, where the inner VTODO must be reported before the
        // VCALENDAR around it.
        EXPECT_EQ(reports(), c.reports);
        // Error recovery throws away names and values that were already read, and this checks that
        // their uses in the string table are given back on those paths too.
        EXPECT_EQ(vobject::StrTblEntryCount(), 0u) << "uses not given back";
    }
}

// Sizes far beyond ordinary cards, to show that neither a value, a name nor BASE64 data is cut at
// some fixed buffer size.
TEST_F(VObjectParserTest, LongLinesAndTokens) {
    // 102400 characters on a single line without folds.
    const std::string value(100 * 1024, 'v');
    // 302 characters with the prefix. The property is looked up by this full name below, so a
    // shortened name would not be found.
    const std::string name = "X-" + std::string(300, 'N');
    // The pointer and the size come from two temporaries with equal contents, and both live until
    // the call returns. The tree is read after they are gone.
    VObject* list = Parse_MIME(Card("NOTE:" + value + "\r\n" + name + ":1\r\n").c_str(),
                               static_cast<ULONG>(Card("NOTE:" + value + "\r\n" + name + ":1\r\n").size()));
    ASSERT_NE(list, nullptr);
    // The comparison is with the whole text, so a value cut short or joined wrongly at a buffer
    // edge fails even if its start is right.
    EXPECT_EQ(Narrow(vObjectStringZValue(isAPropertyOf(list, VCNoteProp))), value);
    EXPECT_EQ(Narrow(vObjectStringZValue(isAPropertyOf(list, Widen(name).c_str()))), "1");
    cleanVObjects(list);

    // A BASE64 value larger than the first buffer grows it.
    std::string data;
    // 3000 groups of four letters are 12000 letters, and each group decodes to three bytes, which
    // gives the 9000 bytes expected below.
    for (int i = 0; i < 3000; ++i) data += "QUJD";  // "ABC" each
    EXPECT_EQ(ParseText(Card("PHOTO;BASE64:\r\n" + data + "\r\n\r\n")), R"(VCARD{PHOTO=<9000 bytes>{BASE64}})");
}

// The other BASE64 cases compare only sizes, so this one looks at the decoded bytes. The data is
// the numbers 0 to 100 in order: the first two lines have 64 letters each and give 48 bytes each,
// 0 to 47 and 48 to 95, and the last line gives the 5 bytes 96 to 100, with one padding sign.
TEST_F(VObjectParserTest, Base64BytesAreDecoded) {
    const std::string input = Card(
        "PHOTO;ENCODING=BASE64:\r\n    AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v\r\n"
        "    MDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5f\r\n"
        "    YGFiY2Q=\r\n\r\n");
    VObject* list = Parse_MIME(input.data(), static_cast<ULONG>(input.size()));
    ASSERT_NE(list, nullptr);
    VObject* photo = isAPropertyOf(list, VCPhotoProp);
    // The type is checked before the value is read as a byte pointer, since the same property
    // holds text when it is not BASE64.
    ASSERT_EQ(vObjectValueType(photo), static_cast<UINT>(VOBJ_ANY));
    // The size is kept in a property below PHOTO, not in the value itself. It must be known to be
    // 101 before the loop reads that many bytes.
    ASSERT_EQ(vObjectLongValue(isAPropertyOf(photo, VCDataSizeProp)), 101u);
    const BYTE* bytes = static_cast<const BYTE*>(vObjectAnyValue(photo));
    // Each byte equals its own index, so a lost, doubled or swapped byte shows up at the first
    // place where it matters, including the joins between the lines at 48 and 96.
    for (int i = 0; i < 101; ++i) ASSERT_EQ(bytes[i], i);
    cleanVObjects(list);
}

// Cards nested as agents, each with a context of its own, down to the line
// whose encodings fill the ten contexts.
std::string NestedAgents(int depth, const std::string& innermost) {
    // With a depth of 0 the loop does not run and the result is one plain card around these lines.
    std::string text = innermost;
    for (int i = 0; i < depth; ++i) text = "AGENT:\r\n" + Card(text);
    return Card(text);
}

TEST_F(VObjectParserTest, ContextStackOverflowIsReportedAndRecovered) {
    // Normal, the card, six agents' cards, QUOTED-PRINTABLE and UTF-8 fill
    // the ten contexts; the values context is dropped, so the line fails and
    // the card goes on.
    const std::string input = NestedAgents(6, "NOTE;QP;CHARSET=UTF-8:x\r\nFN:A\r\n");
    VObject* list = Parse_MIME(input.data(), static_cast<ULONG>(input.size()));
    ASSERT_NE(list, nullptr);
    VObject* card = list;
    // One step per level, from the AGENT property to the card it holds. Six steps lead to the
    // innermost card, where the failing line stood.
    for (int i = 0; i < 6; ++i) card = vObjectVObjectValue(isAPropertyOf(card, VCAgentProp));
    ASSERT_NE(card, nullptr);
    // FN follows the failing NOTE in the same card, so finding it shows that the contexts were put
    // back in order and that reading went on with the next line.
    EXPECT_EQ(Narrow(vObjectStringZValue(isAPropertyOf(card, VCFullNameProp))), "A");
    cleanVObjects(list);
    EXPECT_EQ(reports(), (std::vector<std::string>{"lexical context stack overflow at line 14"}));
}

TEST_F(VObjectParserTest, DeeplyNestedAgentsAreReadOrReported) {
    // Seven is the deepest that fits. Normal, the outer card and seven agents' cards take nine of
    // the ten contexts, which leaves one for the values of FN. With eight agents the ten are used
    // up before FN is read.
    for (int depth = 0; depth <= 7; ++depth) {
        SCOPED_TRACE(depth);
        const std::string input = NestedAgents(depth, "FN:A\r\n");
        VObject* list = Parse_MIME(input.data(), static_cast<ULONG>(input.size()));
        VObject* card = list;
        for (int i = 0; i < depth; ++i) card = vObjectVObjectValue(isAPropertyOf(card, VCAgentProp));
        // Only the innermost card is compared. Reaching it already shows that the AGENT links
        // above it are in place.
        EXPECT_EQ(TreeText(card), R"(VCARD{FN="A"})");
        cleanVObjects(list);
    }
    // Covers the eight depths above together, since the list is not cleared between them.
    EXPECT_TRUE(reports().empty());
    // Deeper cards run out of contexts, then of object stack entries: the
    // lines that cannot be read are reported and dropped.
    for (int depth = 8; depth <= 12; ++depth) {
        SCOPED_TRACE(depth);
        // Each depth has to raise a message of its own, and one left over from a shallower run
        // would hide a silent failure.
        reports().clear();
        // The tree is not compared, because what is left of it depends on which limit is reached
        // first. What counts is that the loss is reported.
        ParseText(NestedAgents(depth, "FN:A\r\n"));
        EXPECT_FALSE(reports().empty());
    }
}

// The opposite danger to the overflow tests: contexts that could not be entered must not be left
// again at the end of the line, or the stack would sink below its base.
TEST_F(VObjectParserTest, ManyEncodingParametersNeverUnderflowTheContexts) {
    std::string lines;
    // Eleven parameters name an encoding, more than the ten contexts can hold. Fifty such lines in
    // a row let a mistake of one context per line add up until it shows.
    for (int i = 0; i < 50; ++i) lines += "NOTE;QP;BASE64;CHARSET=UTF-8;QP;QP;QP;QP;QP;QP;QP;QP:x\r\n";
    // The last line tells which context is active: read plainly it stays "plain=41", while a
    // quoted-printable context left over from the lines above would turn =41 into A.
    lines += "FN:A\r\nNOTE:plain=41\r\n";
    VObject* list = Parse_MIME(Card(lines).data(), static_cast<ULONG>(Card(lines).size()));
    ASSERT_NE(list, nullptr);
    // After all that, a plain value is read plainly again.
    VObjectIterator it;
    initPropIterator(&it, list);
    // Ends up at the last property in file order, so the check does not depend on how many of the
    // fifty damaged lines were kept. Looking NOTE up by name could find one of those instead.
    VObject* last = nullptr;
    while (moreIteration(&it)) last = nextVObject(&it);
    EXPECT_EQ(TreeText(last), R"(NOTE="plain=41")");
    cleanVObjects(list);
}

// Finished objects pile up on the parser's stack until the input ends, so their number is limited.
// Going over the limit loses the whole result, and the user is told by a message box as well as
// the error handler.
TEST_F(VObjectParserTest, TooManyObjectsOverflowTheParserStack) {
    // Has to exist before the parse, since it records the boxes raised while it is in place.
    host_testing::MessageBoxScript boxes;
    std::string input;
    for (int i = 0; i < 2100; ++i) input += Card("FN:A\r\n");
    // The cards read before the overflow are not returned either: the caller gets nothing, not a
    // partial list.
    EXPECT_EQ(ParseText(input), "(null)");
    // Stops the test if the count is wrong, because the next line reads the first entry.
    ASSERT_EQ(reports().size(), 1u);
    // Tests only that the message starts with this text. The line number after it depends on the
    // exact size of the stack and is left open.
    EXPECT_EQ(reports()[0].rfind("yacc stack overflow at line ", 0), 0u) << reports()[0];
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const host_testing::RecordedBox box = boxes.boxes()[0];
    // The parser has no window of its own to name, so the box must come without an owner.
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(Narrow(box.text.c_str()),
              "Unable to process the large number of contacts received! Please ask the sender to send fewer "
              "contacts.");
    EXPECT_EQ(Narrow(box.caption.c_str()), "Norvane OBEX");
    // Without an owner, the topmost flag is what keeps the box from being hidden behind other
    // windows.
    EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONEXCLAMATION | MB_TOPMOST));

    // A value list longer than the stack fails the same way.
    EXPECT_EQ(ParseText(Card("N:" + std::string(3000, ';') + "\r\n")), "(null)");
    // The count includes the box from the cards above, so the long value list added exactly one.
    EXPECT_EQ(boxes.boxes().size(), 2u);

    // Below the limit everything comes back.
    input.clear();
    // Well under the 2100 that fail, so the test does not depend on the exact limit.
    for (int i = 0; i < 1500; ++i) input += Card("FN:A\r\n");
    VObject* list = Parse_MIME(input.data(), static_cast<ULONG>(input.size()));
    int count = 0;
    // Walks the list of top-level objects to its end, which shows that no card is lost and that
    // the links hold over the whole length.
    for (VObject* o = list; o; o = nextVObjectInList(o)) ++count;
    EXPECT_EQ(count, 1500);
    cleanVObjects(list);
}

TEST_F(VObjectParserTest, ErrorsGoNowhereWithoutAHandler) {
    // Takes out the handler that fills reports(), so the parser has nothing to call when it meets
    // an error.
    registerMimeErrorHandler(nullptr);
    // The same input as in the context overflow test, which is known to raise a message. The parse
    // must recover just as it does with a handler and still return the cards.
    EXPECT_NE(ParseText(NestedAgents(6, "NOTE;QP;CHARSET=UTF-8:x\r\nFN:A\r\n")), "(null)");
    EXPECT_TRUE(reports().empty());
}

TEST_F(VObjectParserTest, LineNumbersCountEveryLineEnd) {
    // Empty lines, a soft line break, BASE64 lines with and without the
    // closing empty line, an empty value and a folded one, then the line
    // whose values overflow the parser's stack.
    host_testing::MessageBoxScript boxes;
    const std::string input =
        "BEGIN:VCARD\r\nFN:A\r\n\r\nNOTE;QUOTED-PRINTABLE:a=\r\nb\r\n"
        "PHOTO;BASE64:\r\n QUJD\r\n\r\nLOGO;BASE64:\r\nQUJD\r\nTITLE:\r\nX-A:\r\n b\r\n"
        "N:" +
        std::string(3000, ';') + "\r\nEND:VCARD\r\n";
    cleanVObjects(Parse_MIME(input.data(), static_cast<ULONG>(input.size())));
    // Only the overflow is reported, so the lines before it were read without complaint and the
    // number rests on line counting alone.
    EXPECT_EQ(reports(), (std::vector<std::string>{"yacc stack overflow at line 14"}));
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

}  // namespace
}  // namespace vobject_test
