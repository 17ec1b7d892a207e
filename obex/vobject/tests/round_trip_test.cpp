// Build, write, parse, compare: what the writer produces the parser reads
// back into the same tree, and writing that tree again gives the same bytes.
#include <cstdlib>

#include "line_builder.h"
#include "vobject_test_util.h"

namespace vobject_test {
namespace {

// Builds VObject trees in memory, writes them to vCard or vCalendar text, parses that text and
// compares the two trees as strings from TreeText. The parsed tree is then written again and must
// give the same bytes, which also covers what TreeText leaves out. Trees whose parameters already
// match the writer's output go through ExpectRoundTrip; the table of cases has its own loop, which
// ignores encoding parameters the writer may add. Each test frees both the tree it built and the
// one it parsed, because the fixture fails when string table entries remain.
std::string Write(VObject* object) {
    int length = 0;
    char* text = writeMemVObject(nullptr, &length, object);
    std::string out = text ? std::string(text, static_cast<size_t>(length)) : "(failed)";
    free(text);
    return out;
}

// Frees only the parsed tree; the built one stays with the caller. The ASSERT leaves just this
// helper when parsing fails, so the caller still reaches its own cleanup.
void ExpectRoundTrip(VObject* built) {
    const std::string text = Write(built);
    VObject* parsed = Parse_MIME(text.data(), static_cast<ULONG>(text.size()));
    ASSERT_NE(parsed, nullptr) << text;
    // TreeText describes a single root, so a second object in the parse result would go unnoticed
    // without this check.
    EXPECT_EQ(nextVObjectInList(parsed), nullptr);
    // The strict form of TreeText is used, with encoding parameters and property order included. A
    // tree passed in must therefore already carry the ENCODING parameter wherever the writer would
    // add one.
    EXPECT_EQ(TreeText(parsed), TreeText(built)) << text;
    // TreeText shows byte data only as a size, so this second writing is what compares the
    // contents of a photo.
    EXPECT_EQ(Write(parsed), text);
    cleanVObjects(parsed);
}

// Returns the property so that calls can be nested. It is applied before fields are added: the
// writer puts parameters ahead of the fields, and TreeText would show a different order after
// parsing.
VObject* QuotedPrintable(VObject* property) {
    addPropValue(property, VCEncodingProp, VCQuotedPrintableProp);
    return property;
}

class VObjectRoundTripTest : public VObjectTest {};

TEST_F(VObjectRoundTripTest, BusinessCard) {
    VObject* card = newVObject(VCCardProp);
    addPropValue(card, VCVersionProp, TEXT("2.1"));
    VObject* n = QuotedPrintable(addProp(card, VCNameProp));
    addPropValue(n, VCFamilyNameProp, TEXT("M\u00FCller"));
    addPropValue(n, VCGivenNameProp, TEXT("J\u00F6rg"));
    addPropValue(n, VCNamePrefixesProp, TEXT("Dr."));
    setVObjectStringZValue(QuotedPrintable(addProp(card, VCFullNameProp)), TEXT("J\u00F6rg M\u00FCller"));
    addPropValue(card, VCBirthDateProp, TEXT("19700115"));
    VObject* tel = addPropValue(card, VCTelephoneProp, TEXT("+49 30 1234567"));
    addProp(tel, VCWorkProp);
    addProp(tel, TEXT("VOICE"));
    VObject* cell = addPropValue(card, VCTelephoneProp, TEXT("+49 170 7654321"));
    addProp(cell, TEXT("CELL"));
    // Neither field has a character that needs an escape, so ORG is built without the encoding
    // parameter. The comma is plain text; only semicolons separate fields.
    VObject* org = addProp(card, VCOrgProp);
    addPropValue(org, VCOrgNameProp, TEXT("Acme, Inc"));
    addPropValue(org, VCOrgUnitProp, TEXT("Sales"));
    VObject* email = addPropValue(card, VCEmailAddressProp, TEXT("joerg@example.com"));
    addProp(email, VCPreferredProp);
    addProp(email, TEXT("INTERNET"));
    // One parameter covers the whole property, although only the street has a character outside
    // ASCII.
    VObject* adr = QuotedPrintable(addProp(card, VCAdrProp));
    addProp(adr, VCWorkProp);
    // The post office box and region are left unset. Their empty places between the semicolons
    // must not come back as extra properties.
    addPropValue(adr, VCExtAddressProp, TEXT("Room 5"));
    addPropValue(adr, VCStreetAddressProp, TEXT("Hauptstra\u00DFe 1"));
    addPropValue(adr, VCCityProp, TEXT("Berlin"));
    addPropValue(adr, VCPostalCodeProp, TEXT("10115"));
    addPropValue(adr, VCCountryNameProp, TEXT("Germany"));
    setVObjectStringZValue(addGroup(card, TEXT("item1.URL")), TEXT("http://example.com/a=b"));
    // Mixes CR LF, a lone LF and an equals sign. In quoted-printable the breaks become =0D=0A and
    // =0A, and the sign becomes =3D, so each must be restored exactly.
    setVObjectStringZValue(QuotedPrintable(addProp(card, VCNoteProp)), TEXT("Line one\r\nLine two = 2\nend"));
    BYTE jpeg[300];
    // The multiplier is odd, so the first 256 bytes take every value once: 7, 38, 69 and so on,
    // wrapping from 255 at i = 8 to 30 at i = 9.
    for (size_t i = 0; i < sizeof jpeg; ++i) jpeg[i] = static_cast<BYTE>(i * 31 + 7);
    VObject* photo = addProp(card, VCPhotoProp);
    // The writer emits byte data as BASE64 without adding this parameter itself, so the tree has
    // to name the encoding for the reader.
    addPropValue(photo, VCEncodingProp, VCBase64Prop);
    addProp(photo, TEXT("JPEG"));
    setValueWithSize(photo, jpeg, sizeof jpeg);
    // Follows the photo on purpose: the reader has to find the end of the BASE64 lines before it
    // can see this property. The leading zeros must survive as text.
    addPropValue(card, TEXT("X-IRMC-LUID"), TEXT("000001"));

    ExpectRoundTrip(card);
    cleanVObject(card);
}

TEST_F(VObjectRoundTripTest, Calendar) {
    VObject* cal = newVObject(VCCalProp);
    addPropValue(cal, VCVersionProp, TEXT("1.0"));
    addPropValue(cal, TEXT("PRODID"), TEXT("-//Norvane//Handheld//EN"));
    VObject* event = addProp(cal, VCEventProp);
    addPropValue(event, TEXT("DTSTART"), TEXT("20240102T090000Z"));
    addPropValue(event, TEXT("DTEND"), TEXT("20240102T100000Z"));
    setVObjectStringZValue(QuotedPrintable(addProp(event, TEXT("SUMMARY"))), TEXT("Caf\u00E9 meeting"));
    // vCalendar 1.0 orders a DALARM as run time, snooze time, repeat count and display string. No
    // snooze time is given here, so the later values must keep their places.
    VObject* alarm = addProp(event, TEXT("DALARM"));
    addPropValue(alarm, TEXT("RUNTIME"), TEXT("20240102T085000Z"));
    addPropValue(alarm, TEXT("REPEATCOUNT"), TEXT("2"));
    addPropValue(alarm, TEXT("DISPLAYSTRING"), TEXT("Soon"));
    VObject* todo = addProp(cal, VCTodoProp);
    addPropValue(todo, TEXT("SUMMARY"), TEXT("Call back"));
    addPropValue(todo, TEXT("PRIORITY"), TEXT("1"));
    // An event without properties, and a second VEVENT after the VTODO, so that siblings must keep
    // their order and an empty object must not vanish.
    addProp(cal, VCEventProp);

    ExpectRoundTrip(cal);
    cleanVObject(cal);
}

TEST_F(VObjectRoundTripTest, SemicolonsInValuesWithoutFields) {
    VObject* card = newVObject(VCCardProp);
    // NOTE has no fields, so its semicolons belong to the value, also in a row and after a line
    // break. The final blank must survive as well.
    setVObjectStringZValue(QuotedPrintable(addProp(card, VCNoteProp)), TEXT("Agenda;;1)\r\nm\u00FCsli;2) "));
    // Empty pieces at both ends would be lost if the reader split this value as it splits N or
    // ADR.
    addPropValue(card, VCTitleProp, TEXT(";Head;of;Sales;"));
    ExpectRoundTrip(card);
    cleanVObject(card);
}

// A received 8-bit value is written back escaped under the one encoding
// parameter that says so, and reads back the same.
TEST_F(VObjectRoundTripTest, ReceivedEightBitValueIsWrittenUnderOneEncoding) {
    // The bytes FC and DF are single-byte characters. The literal is split before the e because a
    // hex escape takes in all hex digits that follow it.
    const std::string received =
        "BEGIN:VCARD\r\nNOTE;ENCODING=8BIT:Gr\xFC\xDF"
        "e\r\nEND:VCARD\r\n";
    // ExpectRoundTrip does not fit here: the received tree says 8BIT while the rewritten one says
    // QUOTED-PRINTABLE, so their texts differ.
    VObject* card = Parse_MIME(received.data(), static_cast<ULONG>(received.size()));
    ASSERT_NE(card, nullptr);
    const std::string text = Write(card);
    EXPECT_EQ(text, "BEGIN:VCARD\r\nNOTE;ENCODING=QUOTED-PRINTABLE:Gr=FC=DFe\r\nEND:VCARD\r\n");
    VObject* parsed = Parse_MIME(text.data(), static_cast<ULONG>(text.size()));
    // TreeText gives UTF-8, so FC and DF appear as C3 BC and C3 9F. The ENCODING parameter must
    // occur once, with no trace of 8BIT.
    EXPECT_EQ(TreeText(parsed),
              "VCARD{NOTE=\"Gr\xC3\xBC\xC3\x9F"
              "e\"{ENCODING=\"QUOTED-PRINTABLE\"}}");
    cleanVObjects(parsed);
    cleanVObjects(card);
}

VObject* Utf8(VObject* property) {
    addPropValue(property, VCCharSetProp, TEXT("UTF-8"));
    return property;
}

// Joins count words with single blanks, starting over after the seventh, and leaves no blank at
// either end. Words(3) is "call Anna about"; Words(0) is empty.
std::u16string Words(size_t count) {
    static const char16_t* const kWords[] = {u"call", u"Anna", u"about", u"the", u"meeting,", u"then", u"write"};
    std::u16string text;
    for (size_t i = 0; i < count; ++i) text += std::u16string(i ? u" " : u"") + kWords[i % 7];
    return text;
}

// Each case builds properties of a VCARD; the writer's text must read back
// into the same values (the writer may add ENCODING=QUOTED-PRINTABLE), write
// again into the same text, and keep every line within the folding limit.
TEST_F(VObjectRoundTripTest, ValuesComeBackUnchanged) {
    struct Case {
        const char* name;
        // Only adds to the card it is given. The loop below creates and frees that card, so
        // anything a builder attaches must be released with it.
        void (*build)(VObject* card);
    };
    static const Case kCases[] = {
        {"printable ASCII with = ; and blanks",
         [](VObject* c) {
             addPropValue(c, VCNoteProp, TEXT("1+1=2; a;;b  c ;"));
             // The value holds two more colons after the one that ends the property name, so the
             // reader must split the line at the first only.
             addPropValue(c, VCURLProp, TEXT("http://example.com:8080/a?b=c&d=e"));
         }},
        {"Latin-1 without a charset",
         [](VObject* c) {
             VObject* n = addProp(c, VCNameProp);
             addPropValue(n, VCFamilyNameProp, TEXT("M\u00FCller"));
             addPropValue(n, VCGivenNameProp, TEXT("J\u00F6rg"));
             // The euro sign lies beyond 0xFF but has a byte in code page 1252, so this name can
             // stay in single bytes without a CHARSET.
             addPropValue(c, VCFullNameProp, TEXT("J\u00F6rg M\u00FCller \u20AC"));
         }},
        {"non-Latin scripts under CHARSET=UTF-8",
         [](VObject* c) {
             VObject* n = Utf8(addProp(c, VCNameProp));
             addPropValue(n, VCFamilyNameProp, TEXT("\u041F\u0435\u0442\u0440\u043E\u0432"));
             addPropValue(n, VCGivenNameProp, TEXT("\u738B\u5C0F\u660E"));
             VObject* adr = Utf8(addProp(c, VCAdrProp));
             addPropValue(adr, VCStreetAddressProp, TEXT("\u05E8\u05D7\u05D5\u05D1 \u05D4\u05E8\u05E6\u05DC 1"));
             addPropValue(adr, VCCityProp, TEXT("\u0391\u03B8\u03AE\u03BD\u03B1"));
             addPropValue(adr, VCCountryNameProp, TEXT("\u0645\u0635\u0631"));
         }},
        {"4-byte UTF-8",
         [](VObject* c) {
             Utf8(addPropValue(c, VCFullNameProp, TEXT("a\U0001F600b")));
             // Each of these symbols is a surrogate pair in UTF-16. Pairs stand at the start, side
             // by side and at the end of the value; U+1F600 is D83D DE00 and must become one
             // 4-byte sequence.
             Utf8(addPropValue(c, VCNoteProp, TEXT("\U0001D11E clef, \U0001F600\U0001F601 and \U00020BB7")));
         }},
        {"a long NOTE of words is folded", [](VObject* c) { addPropValue(c, VCNoteProp, Words(200).c_str()); }},
        {"a long value without blanks",
         [](VObject* c) { addPropValue(c, VCURLProp, (u"http://example.com/" + std::u16string(300, u'x')).c_str()); }},
        {"a long quoted-printable NOTE with line breaks",
         [](VObject* c) {
             std::u16string text;
             // The first round adds no words, so the value starts with a line break; the last
             // leaves it ending in one. Word counts grow by five, which moves the breaks to
             // different columns.
             for (int i = 0; i < 12; ++i) text += Words(i * 5) + u"\r\nM\u00FCller = 100%\t;\n";
             QuotedPrintable(addPropValue(c, VCNoteProp, text.c_str()));
         }},
        {"a long UTF-8 NOTE",
         [](VObject* c) {
             std::u16string text;
             // Characters of two, four and three bytes in turn. Escaped, one such line takes 36 +
             // 1 + 12 + 1 + 18 + 6 = 74 columns, close to the limit.
             for (int i = 0; i < 40; ++i) text += u"\u041F\u0440\u0438\u0432\u0435\u0442 \U0001F600 \u4E16\u754C\r\n";
             Utf8(addPropValue(c, VCNoteProp, text.c_str()));
         }},
        {"long fields",
         [](VObject* c) {
             VObject* adr = addProp(c, VCAdrProp);
             addPropValue(adr, VCExtAddressProp, Words(9).c_str());
             addPropValue(adr, VCStreetAddressProp, Words(17).c_str());
             // Ninety units without a blank offer no place for a plain fold, unlike the two fields
             // before it.
             addPropValue(adr, VCCityProp, std::u16string(90, u'c').c_str());
         }},
        {"blanks readers drop, tabs and control characters",
         [](VObject* c) {
             addPropValue(c, VCNoteProp, TEXT("  two blanks first; and after;  "));
             // The literal is split after \x01 because the c would otherwise be read as another
             // hex digit.
             addPropValue(c, VCTitleProp,
                          TEXT("a\tb\x01"
                               "c\x7F"));
             addPropValue(c, TEXT("X-FINAL"), TEXT("ends in a blank "));
         }},
        {"an agent's card",
         [](VObject* c) {
             VObject* agent = newVObject(VCCardProp);
             addPropValue(agent, VCFullNameProp, TEXT("Assistant"));
             Utf8(addPropValue(agent, VCNoteProp, (Words(30) + u" \u263A").c_str()));
             // The agent becomes the value of a property of the outer card and is not freed
             // separately. Freeing that card has to release both, or the fixture reports leftover
             // strings.
             setVObjectVObjectValue(addProp(c, VCAgentProp), agent);
             // Must come back as a property of the outer card, which shows that the reader returns
             // to it after the agent's END:VCARD.
             addPropValue(c, VCTelephoneProp, TEXT("2"));
         }},
        {"empty values and a value beyond the fields",
         [](VObject* c) {
             addProp(addProp(c, VCTelephoneProp), VCHomeProp);
             addProp(c, VCNameProp);
             // A value beside fields is written after all five name fields: N:a;;;;;f;g. Its own
             // semicolon stays as it is.
             VObject* n = addPropValue(c, VCNameProp, TEXT("f;g"));
             addPropValue(n, VCFamilyNameProp, TEXT("a"));
         }},
        {"semicolons and backslashes in compound fields",
         [](VObject* c) {
             VObject* adr = addProp(c, VCAdrProp);
             addPropValue(adr, VCStreetAddressProp, TEXT("Main St; Apt 4"));
             // A field that ends in a backslash stands directly before a separator. Left single,
             // the backslash would seem to escape that semicolon and join two fields.
             addPropValue(adr, VCCityProp, TEXT("C:\\"));
             addPropValue(adr, VCCountryNameProp, TEXT("a\\\\b\\;c;"));
             VObject* n = addProp(c, VCNameProp);
             addPropValue(n, VCFamilyNameProp, TEXT("O;Brien"));
             // A field that is nothing but a semicolon must not come back as two empty fields.
             addPropValue(n, VCGivenNameProp, TEXT(";"));
             VObject* org = QuotedPrintable(addProp(c, VCOrgProp));
             addPropValue(org, VCOrgNameProp, (u"Caf\u00E9; " + Words(20) + u"; \\;").c_str());
         }},
        {"semicolons and blanks in values that are not compound",
         [](VObject* c) {
             addPropValue(c, VCNoteProp, TEXT("a; b;  c"));
             addPropValue(c, VCTitleProp, TEXT("Lead; Engineer"));
             // The semicolon after the line break becomes the first character of a new output
             // line, with a blank behind it.
             QuotedPrintable(addPropValue(c, TEXT("X-QP"), TEXT("x; y\r\n; z")));
         }},
        {"characters beyond code page 1252 without a charset",
         [](VObject* c) {
             addPropValue(c, VCFullNameProp, TEXT("Zo\u00EB \u20AC \u0418"));
             VObject* n = addProp(c, VCNameProp);
             addPropValue(n, VCFamilyNameProp, TEXT("\u041F\u0435\u0442\u0440\u043E\u0432; \u00E9"));
             addPropValue(c, VCNoteProp, TEXT("\U0001F600 \u4E16\u754C"));
         }},
        {"BASE64 data beside text",
         [](VObject* c) {
             BYTE bytes[200];
             for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<BYTE>(i * 7);
             VObject* photo = addProp(c, VCPhotoProp);
             addPropValue(photo, VCEncodingProp, VCBase64Prop);
             setValueWithSize(photo, bytes, sizeof bytes);
             // Folded text continues on lines that start with a blank, and BASE64 lines are
             // indented too, so the reader must keep the two apart.
             addPropValue(c, VCNoteProp, Words(40).c_str());
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        VObject* card = newVObject(VCCardProp);
        c.build(card);
        const std::string text = Write(card);
        for (const std::string& line : Lines(text))
            EXPECT_LE(line.size(), vobject::LineBuilder::kMaxLineLength) << line;
        // A failed parse does not stop the loop: TreeText turns null into "(null)", the comparison
        // reports it and the remaining cases still run.
        VObject* parsed = Parse_MIME(text.data(), static_cast<ULONG>(text.size()));
        // With true, ENCODING=QUOTED-PRINTABLE and CHARSET=UTF-8 are left out on both sides. A
        // wrongly chosen encoding would still show, as damaged values.
        EXPECT_EQ(TreeText(parsed, true), TreeText(card, true)) << text;
        EXPECT_EQ(Write(parsed), text);
        cleanVObjects(parsed);
        cleanVObject(card);
    }
}

TEST_F(VObjectRoundTripTest, SeveralObjectsInOneText) {
    VObject* list = nullptr;
    for (int i = 0; i < 3; ++i) {
        VObject* card = newVObject(VCCardProp);
        // The sum is an int, which braces would not narrow to WCHAR without the cast. The names
        // are C0, C1 and C2, so a changed order shows in ListText.
        WCHAR name[8] = {u'C', static_cast<WCHAR>(u'0' + i), 0};
        addPropValue(card, VCFullNameProp, name);
        addList(&list, card);
    }
    int length = 0;
    char* text = writeMemVObjects(nullptr, &length, list);
    ASSERT_NE(text, nullptr);
    VObject* parsed = Parse_MIME(text, static_cast<ULONG>(length));
    EXPECT_EQ(ListText(parsed), ListText(list));
    free(text);
    cleanVObjects(parsed);
    cleanVObjects(list);
}

}  // namespace
}  // namespace vobject_test
