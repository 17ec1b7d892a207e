// The writer: vCard 2.1 / vCalendar 1.0 bytes, compared byte for byte.
#include <cstdlib>
#include <vector>

#include "vobject_test_util.h"

namespace vobject_test {
namespace {

// Writes through a growing memory sink and frees the buffer.
std::string Written(VObject* object) {
    // Starts at a value no successful call may leave, so that a length that was never set cannot
    // pass for an empty text.
    int length = -1;
    char* text = writeMemVObject(nullptr, &length, object);
    if (!text) return "(failed)";
    std::string out(text, static_cast<size_t>(length));
    // The length excludes the terminating NUL, which must still be there for callers that treat
    // the buffer as a C string.
    EXPECT_EQ(text[length], '\0');
    free(text);
    return out;
}

// Hands back two nodes: the card, which the caller writes and frees, and through the pointer its
// one property, which belongs to the card and is not freed on its own.
VObject* CardWith(VObject** property, const WCHAR* name) {
    VObject* card = newVObject(VCCardProp);
    *property = addProp(card, name);
    return card;
}

class VObjectWriterTest : public VObjectTest {};

TEST_F(VObjectWriterTest, CardWithFieldsParametersAndValue) {
    VObject* card = newVObject(VCCardProp);
    VObject* n = addProp(card, VCNameProp);
    addPropValue(n, VCFamilyNameProp, TEXT("Doe"));
    addPropValue(n, VCGivenNameProp, TEXT("John"));
    VObject* tel = addPropValue(card, VCTelephoneProp, TEXT("123"));
    addProp(tel, VCHomeProp);
    // HOME was added after the value but is written before the colon. Known field names go behind
    // the colon as fields; other properties become parameters.
    EXPECT_EQ(Written(card), "BEGIN:VCARD\r\nN:Doe;John\r\nTEL;HOME:123\r\nEND:VCARD\r\n");
    cleanVObject(card);
}

TEST_F(VObjectWriterTest, PropertyLines) {
    // Each case builds one property of a VCARD; the expected text is the
    // line(s) between BEGIN:VCARD and END:VCARD.
    struct Case {
        const char* name;
        void (*build)(VObject* card);
        // Holds only the lines of the property itself; the loop adds the BEGIN and END lines
        // around them.
        const char* lines;
    };
    static const Case kCases[] = {
        {"separators follow the last present field",
         [](VObject* c) { addPropValue(addProp(c, VCNameProp), VCGivenNameProp, TEXT("John")); }, "N:;John\r\n"},
        {"a structured property without fields still has its colon", [](VObject* c) { addProp(c, VCNameProp); },
         "N:\r\n"},
        {"fields in list order whatever the order added",
         [](VObject* c) {
             VObject* adr = addProp(c, VCAdrProp);
             // Country is added before street, yet the street is written as the third field and
             // the country as the seventh. The unset fields between them leave four semicolons in
             // a row.
             addPropValue(adr, VCCountryNameProp, TEXT("Land"));
             addPropValue(adr, VCStreetAddressProp, TEXT("Main St 1"));
             addProp(adr, VCWorkProp);
         },
         "ADR;WORK:;;Main St 1;;;;Land\r\n"},
        // A value that needs escapes gets the quoted-printable parameter.
        {"a line break ends the output line with a soft break",
         [](VObject* c) { addPropValue(c, VCNoteProp, TEXT("a\nb")); },
         "NOTE;ENCODING=QUOTED-PRINTABLE:a=0A=\r\nb\r\n"},
        {"CR LF in a value", [](VObject* c) { addPropValue(c, VCNoteProp, TEXT("a\r\nb")); },
         "NOTE;ENCODING=QUOTED-PRINTABLE:a=0D=0A=\r\nb\r\n"},
        {"a final line break has no soft break", [](VObject* c) { addPropValue(c, VCNoteProp, TEXT("a\n")); },
         "NOTE;ENCODING=QUOTED-PRINTABLE:a=0A\r\n"},
        {"equals sign and control unit", [](VObject* c) { addPropValue(c, VCNoteProp, TEXT("x=y\x07")); },
         "NOTE;ENCODING=QUOTED-PRINTABLE:x=3Dy=07\r\n"},
        {"Latin-1 units as hex", [](VObject* c) { addPropValue(c, VCNoteProp, TEXT("caf\u00E9 \u00FF")); },
         "NOTE;ENCODING=QUOTED-PRINTABLE:caf=E9 =FF\r\n"},
        {"units beyond 0xFF in code page 1252 are its bytes",
         [](VObject* c) { addPropValue(c, VCNoteProp, TEXT("\u20AC5!")); }, "NOTE;ENCODING=QUOTED-PRINTABLE:=805!\r\n"},
        {"characters that code page 1252 lacks make the property UTF-8",
         [](VObject* c) {
             // The euro sign alone would be the single byte 80. The Chinese character forces the
             // whole value into UTF-8, so the euro sign becomes E2 82 AC.
             addPropValue(c, VCNoteProp, TEXT("\u20AC5\u4E2D!"));
             addPropValue(c, VCFullNameProp, TEXT("Zo\u00EB \u20AC \u0418"));
             VObject* n = addProp(c, VCNameProp);
             // This field would fit code page 1252, but the given name does not. A property has
             // one charset, so the accented letter is written as C3 A9 here and not as E9.
             addPropValue(n, VCFamilyNameProp, TEXT("Caf\u00E9"));
             addPropValue(n, VCGivenNameProp, TEXT("\u0418"));
         },
         "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E2=82=AC5=E4=B8=AD!\r\n"
         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Zo=C3=AB =E2=82=AC =D0=98\r\n"
         "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Caf=C3=A9;=D0=98\r\n"},
        {"a code-page CHARSET gives way to UTF-8 where its code page lacks a character",
         [](VObject* c) {
             // addPropValue returns the new property, so the outer call adds the parameter to it.
             // The Cyrillic letter does not exist in ISO-8859-1, and the parameter is replaced,
             // not joined by a second CHARSET.
             addPropValue(addPropValue(c, VCNoteProp, TEXT("\u0418")), VCCharSetProp, TEXT("ISO-8859-1"));
             // The same charset can hold this letter, so it stays and the byte is E9.
             addPropValue(addPropValue(c, VCTitleProp, TEXT("\u00E9")), VCCharSetProp, TEXT("ISO-8859-1"));
         },
         "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=D0=98\r\n"
         "TITLE;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:=E9\r\n"},
        {"semicolons and backslashes in compound fields are escaped",
         [](VObject* c) {
             VObject* adr = addProp(c, VCAdrProp);
             // Two rules meet: the semicolon becomes \; and the blank behind it becomes =20, since
             // a reader would drop it there. That one blank makes the whole ADR quoted-printable.
             addPropValue(adr, VCStreetAddressProp, TEXT("Main St; Apt 4"));
             addPropValue(adr, VCCityProp, TEXT("C:\\"));
             // The value is a\b\;c. A backslash before an ordinary letter stays single; the one
             // before the semicolon is doubled and the semicolon gets its own, which gives
             // a\b\\\;c.
             addPropValue(adr, VCCountryNameProp, TEXT("a\\b\\;c"));
             VObject* n = addProp(c, VCNameProp);
             // An escaped semicolon needs no transfer encoding, so N stays a plain line.
             addPropValue(n, VCFamilyNameProp, TEXT("O;Brien"));
             addPropValue(n, VCGivenNameProp, TEXT("Pat"));
             // NOTE is not divided into fields, so neither its semicolon nor its final backslash
             // is escaped.
             addPropValue(c, VCNoteProp, TEXT("a;b\\"));
         },
         "ADR;ENCODING=QUOTED-PRINTABLE:;;Main St\\;=20Apt 4;C:\\\\;;;a\\b\\\\\\;c\r\n"
         "N:O\\;Brien;Pat\r\nNOTE:a;b\\\r\n"},
        {"blanks a reader would drop are escaped",
         [](VObject* c) {
             // The blanks at the start, after the semicolon and at the end are all escaped, which
             // gives =20a;=20b=20.
             addPropValue(c, VCNoteProp, TEXT(" a; b "));
             addPropValue(c, VCTitleProp, TEXT("\tx"));
         },
         "NOTE;ENCODING=QUOTED-PRINTABLE:=20a;=20b=20\r\nTITLE;ENCODING=QUOTED-PRINTABLE:=09x\r\n"},
        {"quoted-printable takes the place of another transfer encoding",
         [](VObject* c) {
             addPropValue(addPropValue(c, VCNoteProp, TEXT("Gr\u00FC\u00DFe")), VCEncodingProp, TEXT("8BIT"));
             // Here the old encoding is a bare parameter name without a value. It has to give way
             // just like ENCODING=8BIT, or the line would name two encodings.
             addProp(addPropValue(c, VCTitleProp, TEXT("a\nb")), TEXT("7BIT"));
             // Nothing in this value needs an escape, so the existing encoding parameter is left
             // alone.
             addPropValue(addPropValue(c, VCFullNameProp, TEXT("plain")), VCEncodingProp, TEXT("8BIT"));
         },
         "NOTE;ENCODING=QUOTED-PRINTABLE:Gr=FC=DFe\r\nTITLE;ENCODING=QUOTED-PRINTABLE:a=0A=\r\nb\r\n"
         "FN;ENCODING=8BIT:plain\r\n"},
        {"printable text stays plain, = and blanks inside included",
         [](VObject* c) { addPropValue(c, VCNoteProp, TEXT("1+1=2, a;b c ")); }, "NOTE:1+1=2, a;b c \r\n"},
        {"a field that needs escapes marks the whole property",
         [](VObject* c) {
             VObject* n = addProp(c, VCNameProp);
             addPropValue(n, VCFamilyNameProp, TEXT("M\u00FCller"));
             addPropValue(n, VCGivenNameProp, TEXT("Hans"));
             // HOME is added after the fields but still precedes ENCODING, which the writer
             // appends behind the parameters already present.
             addProp(n, VCHomeProp);
         },
         "N;HOME;ENCODING=QUOTED-PRINTABLE:M=FCller;Hans\r\n"},
        {"CHARSET=UTF-8 values are written in UTF-8",
         [](VObject* c) {
             // Under this charset the accented letter takes two bytes, C3 A9, and the surrogate
             // pair at the end becomes one sequence, F0 9F 98 80.
             VObject* fn = addPropValue(c, VCFullNameProp, TEXT("\u738B \u00E9 a\U0001F600"));
             addPropValue(fn, VCCharSetProp, TEXT("UTF-8"));
             VObject* n = addProp(c, VCNameProp);
             // The charset name is matched whatever its case and written back as it was given.
             // ENCODING is already there, so none is added.
             addPropValue(n, VCCharSetProp, TEXT("utf-8"));
             addPropValue(n, VCEncodingProp, VCQuotedPrintableProp);
             addPropValue(n, VCFamilyNameProp, TEXT("\u0418\u0432"));
         },
         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E7=8E=8B =C3=A9 a=F0=9F=98=80\r\n"
         "N;CHARSET=utf-8;ENCODING=QUOTED-PRINTABLE:=D0=98=D0=B2\r\n"},
        {"one parameter names one encoding, quoted-printable before UTF-8",
         [](VObject* c) {
             // The parameter's name says quoted-printable and its value says UTF-8. Only the name
             // counts, so the letter is written as =E9 and not as =C3=A9.
             addPropValue(addPropValue(c, VCNoteProp, TEXT("\u00E9")), VCQuotedPrintableProp, TEXT("UTF-8"));
         },
         "NOTE;QUOTED-PRINTABLE=UTF-8:=E9\r\n"},
        {"ASCII under CHARSET=UTF-8 stays plain",
         [](VObject* c) { addPropValue(addPropValue(c, VCNoteProp, TEXT("plain")), VCCharSetProp, TEXT("UTF-8")); },
         "NOTE;CHARSET=UTF-8:plain\r\n"},
        {"parameter values hold no escapes and no line breaks",
         [](VObject* c) { addPropValue(addPropValue(c, VCNoteProp, TEXT("x")), TEXT("X-P"), TEXT("a\nb\u00E9c")); },
         "NOTE;X-P=ab\xE9"
         "c:x\r\n"},
        {"equals signs are escaped in a quoted-printable value",
         [](VObject* c) {
             // The equals sign turns into =3D only because the property is quoted-printable; in a
             // plain value it would stay.
             VObject* note = addPropValue(c, VCNoteProp, TEXT("1+1=2 M\u00FCller"));
             addPropValue(note, VCEncodingProp, VCQuotedPrintableProp);
         },
         "NOTE;ENCODING=QUOTED-PRINTABLE:1+1=3D2 M=FCller\r\n"},
        {"a final blank is escaped in a quoted-printable value only",
         [](VObject* c) {
             VObject* n = addProp(c, VCNameProp);
             // The whole "name=value" text is the name of a single property without a value. It
             // counts as the quoted-printable parameter, so the writer adds no second one.
             addProp(n, TEXT("ENCODING=QUOTED-PRINTABLE"));
             addPropValue(n, VCFamilyNameProp, TEXT("M\u00FCller "));
             // The final blank of a field is escaped even though another field or the line end
             // follows; the blank inside stays as it is.
             addPropValue(n, VCGivenNameProp, TEXT("J \u00F6 "));
             addPropValue(c, VCTitleProp, TEXT("Boss "));
         },
         "N;ENCODING=QUOTED-PRINTABLE:M=FCller=20;J =F6=20\r\nTITLE:Boss \r\n"},
        {"the one-name quoted-printable parameter",
         [](VObject* c) {
             VObject* n = addProp(c, VCNameProp);
             addProp(n, TEXT("ENCODING=QUOTED-PRINTABLE"));
             // All characters are printable, but a reader would take a bare = for the start of an
             // escape, so the given parameter alone is reason enough for =3D.
             addPropValue(n, VCFamilyNameProp, TEXT("A=B"));
         },
         "N;ENCODING=QUOTED-PRINTABLE:A=3DB\r\n"},
        {"CHARSET parameter",
         [](VObject* c) {
             VObject* fn = addPropValue(c, VCFullNameProp, TEXT("Jos\u00E9"));
             addPropValue(fn, VCCharSetProp, TEXT("ISO-8859-1"));
         },
         "FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:Jos=E9\r\n"},
        {"groups come first, outermost first", [](VObject* c) { addGroup(c, TEXT("a.b.TEL")); }, "a.b.TEL:\r\n"},
        {"numbers",
         [](VObject* c) {
             setVObjectIntegerValue(addProp(c, TEXT("X-INT")), 7);
             // The number is above 2147483647, so it would come out negative if it were printed as
             // a signed 32-bit value.
             setVObjectLongValue(addProp(c, TEXT("X-LONG")), 4000000000u);
         },
         "X-INT:7\r\nX-LONG:4000000000\r\n"},
        // Readers skip a line without ":", so an empty value still has it.
        {"a property with neither fields nor value",
         [](VObject* c) {
             VObject* tel = addProp(c, VCTelephoneProp);
             addProp(tel, VCHomeProp);
             // A semicolon inside a parameter value would start a new parameter, so it is dropped:
             // x;y becomes xy.
             addPropValue(tel, TEXT("TYPE"), TEXT("x;y"));
         },
         "TEL;HOME;TYPE=xy:\r\n"},
        {"names and parameter values never hold what would end their word",
         [](VObject* c) {
             VObject* tel = addPropValue(c, VCTelephoneProp, TEXT("1"));
             // Semicolon, colon, equals sign, blank, quotes and tab are all dropped, which leaves
             // abcde.
             addPropValue(tel, TEXT("X-P"), TEXT("a;b:c= \"d\"\te"));
             addPropValue(tel, TEXT("X;Q:R"), TEXT("v"));
             // The first equals sign in a bare parameter name is kept, as it divides name from
             // value; the second is dropped, which gives X-S=tu.
             addProp(tel, TEXT("X-S=t=u"));
             addPropValue(c, TEXT("X-A:B"), TEXT("2"));
         },
         "TEL;X-P=abcde;XQR=v;X-S=tu:1\r\nX-AB:2\r\n"},
        {"a value beside fields follows all of them",
         [](VObject* c) {
             // The value follows all five name fields, empty ones included. Its semicolon is not
             // escaped, so the text ends in f;g.
             VObject* n = addPropValue(c, VCNameProp, TEXT("f;g"));
             addPropValue(n, VCGivenNameProp, TEXT("b"));
         },
         "N:;b;;;;f;g\r\n"},
        {"nested object property", [](VObject* c) { addPropValue(addProp(c, VCCardProp), VCNoteProp, TEXT("in")); },
         "BEGIN:VCARD\r\nNOTE:in\r\nEND:VCARD\r\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        VObject* card = newVObject(VCCardProp);
        c.build(card);
        // Compares the whole text, so stray bytes before, between or after the property lines fail
        // too.
        EXPECT_EQ(Written(card), std::string("BEGIN:VCARD\r\n") + c.lines + "END:VCARD\r\n");
        cleanVObject(card);
    }
}

// Goes on searching behind the inserted text, so a replacement is not replaced again, even where
// it contains the searched text. With an empty replacement, occurrences that follow each other
// directly are still found. The searched text must not be empty.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Counts characters without the CR LF, which Lines has already removed.
constexpr size_t kLineLimit = 76;

TEST_F(VObjectWriterTest, PlainTextIsFoldedBeforeBlanks) {
    std::u16string words;
    for (int i = 0; i < 60; ++i)
        words += (i ? u" word" : u"word") + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
    // Double blanks near a fold show that the writer neither drops a blank nor adds one.
    words += u"  two  blanks";
    VObject* card = newVObject(VCCardProp);
    addPropValue(card, VCNoteProp, words.c_str());
    const std::string text = Written(card);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GT(lines.size(), 4u) << text;
    // Skips the BEGIN and END lines at both ends.
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), kLineLimit) << lines[i];
        // The first value line starts with the property name; only the lines after it begin with
        // the blank they were folded at.
        if (i > 1) {
            EXPECT_EQ(lines[i][0], ' ') << lines[i];
        }
        // A fold is made only when the next word would not fit.
        if (i + 2 < lines.size()) {
            // The search starts at 1 to pass the fold's own blank, so it gives the length of that
            // blank plus the next word. For a 72-column line and " word4" that is 72 + 6 = 78,
            // which is over the limit.
            const std::string& next = lines[i + 1];
            EXPECT_GT(lines[i].size() + next.find(' ', 1), kLineLimit) << lines[i];
        }
    }
    // Unfolding (a line end before a blank goes away) gives the one line back.
    EXPECT_EQ(Replaced(text, "\r\n ", " "), "BEGIN:VCARD\r\nNOTE:" + Narrow(words.c_str()) + "\r\nEND:VCARD\r\n");
    cleanVObject(card);
}

TEST_F(VObjectWriterTest, QuotedPrintableLinesEndInSoftBreaks) {
    // 298 bytes of UTF-8 text with blanks where lines break.
    std::u16string value;
    while (value.size() < 140) value += u"\u041C\u0438\u0440 a ";
    VObject* card = newVObject(VCCardProp);
    addPropValue(addPropValue(card, VCNoteProp, value.c_str()), VCCharSetProp, TEXT("UTF-8"));
    const std::string text = Written(card);
    const std::vector<std::string> lines = Lines(text);
    ASSERT_GT(lines.size(), 6u) << text;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), kLineLimit) << lines[i];
        // The last value line is left out, because it ends the property and must not carry a soft
        // break.
        if (i + 2 < lines.size()) {
            EXPECT_EQ(lines[i].back(), '=') << lines[i];
        }
        if (i > 1) {
            EXPECT_NE(lines[i][0], ' ') << "a reader could take it for a fold: " << lines[i];
            // UTF-8 continuation bytes run from 80 to BF, so an escape whose first digit is 8, 9,
            // A or B at the start of a line would mean that a character was cut in two.
            EXPECT_EQ(std::string("89AB").find(lines[i][1]), std::string::npos)
                << "a character was split: " << lines[i];
        }
    }
    // Without the soft breaks the text is the value's UTF-8 bytes, escaped
    // (a blank that starts a line too).
    std::string escaped;
    const std::string bytes = Narrow(value.c_str());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Room for exactly three characters and the NUL.
        char hex[4];
        snprintf(hex, sizeof hex, "=%02X", b);
        // Escapes the bytes of non-ASCII letters and the very last blank; other blanks stay plain.
        // The value has no equals sign, so =3D need not be handled.
        escaped += b >= 0x80 || (b == ' ' && i + 1 == bytes.size()) ? std::string(hex) : std::string(1, char(b));
    }
    // The inner replacement must come first: it turns an =20 that starts a line back into a blank
    // while the soft break still marks the place. Afterwards it could not be told from the =20
    // that ends the value.
    EXPECT_EQ(Replaced(Replaced(text, "=\r\n=20", "=\r\n "), "=\r\n", ""),
              "BEGIN:VCARD\r\nNOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:" + escaped + "\r\nEND:VCARD\r\n");
    cleanVObject(card);
}

// The ";" of fields after a quoted-printable value that ends near the limit
// leaves room for a soft break's "=", whichever column the value ends at.
TEST_F(VObjectWriterTest, FieldSeparatorsNearTheLimitKeepLinesWithinIt) {
    // The property name, its parameter and two separators take 32 columns and the escaped letter 3
    // more. The value therefore ends between column 71 and column 82, on both sides of the limit.
    for (size_t length = 36; length < 48; ++length) {
        SCOPED_TRACE(length);
        VObject* adr = nullptr;
        VObject* card = CardWith(&adr, VCAdrProp);
        // The accented letter makes the property quoted-printable, so that lines are broken by
        // soft breaks.
        addPropValue(adr, VCStreetAddressProp, (u"\u00E9" + std::u16string(length, u'x')).c_str());
        addPropValue(adr, VCCountryNameProp, TEXT("Land"));
        const std::string text = Written(card);
        for (const std::string& line : Lines(text)) EXPECT_LE(line.size(), kLineLimit) << line;
        // Besides the soft breaks nothing may be added or lost: the four separators between street
        // and country must all be there.
        EXPECT_EQ(Replaced(text, "=\r\n", ""), "BEGIN:VCARD\r\nADR;ENCODING=QUOTED-PRINTABLE:;;=E9" +
                                                   std::string(length, 'x') + ";;;;Land\r\nEND:VCARD\r\n");
        cleanVObject(card);
    }
}

TEST_F(VObjectWriterTest, TextThatCannotBeFoldedGoesQuotedPrintable) {
    VObject* card = newVObject(VCCardProp);
    // There is no blank to fold at, so the writer falls back to soft breaks. The first line holds
    // 30 columns of name and parameter, 19 of address, 26 x and the =, which makes 76; the other
    // 74 x follow on the next line.
    addPropValue(card, VCURLProp, (u"http://example.com/" + std::u16string(100, u'x')).c_str());
    addPropValue(card, VCTelephoneProp, std::u16string(70, u'1').c_str());  // fits on its line
    EXPECT_EQ(Written(card),
              "BEGIN:VCARD\r\n"
              "URL;ENCODING=QUOTED-PRINTABLE:http://example.com/" +
                  std::string(26, 'x') + "=\r\n" + std::string(74, 'x') +
                  "\r\n"
                  "TEL:" +
                  std::string(70, '1') +
                  "\r\n"
                  "END:VCARD\r\n");
    cleanVObject(card);
}

TEST_F(VObjectWriterTest, Base64LinesOf16GroupsClosedByAnEmptyLine) {
    // 101 bytes fill two lines of 48 and leave 5 for the third, whose last group has only two
    // bytes and is padded with one =.
    std::vector<BYTE> bytes(101);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i);
    VObject* photo = nullptr;
    VObject* card = CardWith(&photo, VCPhotoProp);
    addPropValue(photo, VCEncodingProp, VCBase64Prop);
    setValueWithSize(photo, bytes.data(), static_cast<UINT>(bytes.size()));
    EXPECT_EQ(Written(card),
              "BEGIN:VCARD\r\n"
              "PHOTO;ENCODING=BASE64:\r\n"
              "    AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v\r\n"
              "    MDEyMzQ1Njc4OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5f\r\n"
              "    YGFiY2Q=\r\n"
              "\r\n"
              "\r\n"
              "END:VCARD\r\n");
    cleanVObject(card);
}

TEST_F(VObjectWriterTest, Base64EdgeSizes) {
    struct Case {
        // Sizes 1 and 2 leave an incomplete last group, padded with two and one =. Size 48 fills
        // one line exactly and must not start another; size 0 has no data line at all.
        UINT size;
        const char* value;  // what follows "X:" up to END:VCARD
    };
    constexpr Case kCases[] = {
        {0, "\r\n\r\n\r\n"},
        {1, "\r\n    AA==\r\n\r\n\r\n"},
        {2, "\r\n    AAE=\r\n\r\n\r\n"},
        {48, "\r\n    AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v\r\n\r\n\r\n"},
    };
    // One buffer serves all cases; each writes just its first c.size bytes.
    std::vector<BYTE> bytes(48);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>(i);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.size);
        VObject* x = nullptr;
        VObject* card = CardWith(&x, TEXT("X"));
        // The cases give no ENCODING parameter, and the expected text shows that the writer does
        // not add one for byte data.
        setValueWithSize(x, bytes.data(), c.size);
        EXPECT_EQ(Written(card), std::string("BEGIN:VCARD\r\nX:") + c.value + "END:VCARD\r\n");
        cleanVObject(card);
    }
}

TEST_F(VObjectWriterTest, HiddenAndStructuralPropertiesAreNotParameters) {
    VObject* x = nullptr;
    VObject* card = CardWith(&x, TEXT("X-DATA"));
    // The size of the data is kept as a property of the same node. It must not turn up as a
    // parameter beside PREF.
    setValueWithSize(x, "abc", 3);
    addProp(x, VCPreferredProp);
    // The group is written as a prefix of the name and not as a parameter, and the value goes to
    // the innermost property that addGroup returns.
    VObject* grouped = addGroup(card, TEXT("item1.EMAIL"));
    setVObjectStringZValue(grouped, TEXT("a@b.c"));
    EXPECT_EQ(Written(card), "BEGIN:VCARD\r\nX-DATA;PREF:\r\n    YWJj\r\n\r\n\r\nitem1.EMAIL:a@b.c\r\nEND:VCARD\r\n");
    cleanVObject(card);
}

TEST_F(VObjectWriterTest, GroupedNamesAreCutAt255Units) {
    std::u16string group(300, u'g');
    VObject* card = newVObject(VCCardProp);
    // The full name has 300 + 1 + 3 = 304 units. The cut at 255 falls inside the group, so the dot
    // and TEL are lost and only g remains.
    setVObjectStringZValue(addGroup(card, (group + u".TEL").c_str()), TEXT("1"));
    EXPECT_EQ(Written(card), "BEGIN:VCARD\r\n" + std::string(255, 'g') + ":1\r\nEND:VCARD\r\n");
    cleanVObject(card);

    card = newVObject(VCCardProp);
    // The limit holds without a group too: X- takes two units, which leaves 253 for the rest.
    addPropValue(card, (u"X-" + group).c_str(), TEXT("1"));
    EXPECT_EQ(Written(card), "BEGIN:VCARD\r\nX-" + std::string(253, 'g') + ":1\r\nEND:VCARD\r\n");
    cleanVObject(card);
}

TEST_F(VObjectWriterTest, CalendarWithNestedEventAndTodo) {
    VObject* cal = newVObject(VCCalProp);
    addPropValue(cal, VCVersionProp, TEXT("1.0"));
    // A property with an object type name is written as its own BEGIN and END block inside the
    // parent, in the order it was added.
    VObject* event = addProp(cal, VCEventProp);
    addPropValue(event, TEXT("SUMMARY"), TEXT("Meeting"));
    addPropValue(event, TEXT("DTSTART"), TEXT("20240102T090000Z"));
    VObject* todo = addProp(cal, VCTodoProp);
    addPropValue(todo, TEXT("SUMMARY"), TEXT("Call"));
    EXPECT_EQ(Written(cal),
              "BEGIN:VCALENDAR\r\nVERSION:1.0\r\n"
              "BEGIN:VEVENT\r\nSUMMARY:Meeting\r\nDTSTART:20240102T090000Z\r\nEND:VEVENT\r\n"
              "BEGIN:VTODO\r\nSUMMARY:Call\r\nEND:VTODO\r\n"
              "END:VCALENDAR\r\n");
    cleanVObject(cal);
}

TEST_F(VObjectWriterTest, OnlyObjectTypesAreWritten) {
    VObject* foo = newVObject(TEXT("FOO"));
    addPropValue(foo, VCNoteProp, TEXT("x"));
    int length = -1;
    // An object of another type is no failure: the result is an empty, terminated text that still
    // has to be freed. Null is kept for real failures.
    char* text = writeMemVObject(nullptr, &length, foo);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(text[0], '\0');
    free(text);
    cleanVObject(foo);
}

TEST_F(VObjectWriterTest, MemoryOutputGrowsAndFailsCleanly) {
    VObject* card = newVObject(VCCardProp);
    std::string expected = "BEGIN:VCARD\r\n";
    for (int i = 0; i < 60; ++i) {
        addPropValue(card, VCTelephoneProp, TEXT("+1 555 0100"));
        // Each line has 17 bytes, so the text comes to 13 + 60 * 17 + 11 = 1044 bytes.
        expected += "TEL:+1 555 0100\r\n";
    }
    expected += "END:VCARD\r\n";
    EXPECT_EQ(Written(card), expected);  // several 256-byte steps

    char small[10];
    // The length works both ways: it passes in the room of the buffer and comes back as the number
    // of bytes stored.
    int length = sizeof small;
    EXPECT_EQ(writeMemVObject(small, &length, card), nullptr);
    EXPECT_EQ(length, 9);  // what was stored before the room ran out

    // One byte more than the text, for the NUL.
    std::vector<char> exact(expected.size() + 1);
    length = static_cast<int>(exact.size());
    // On success the caller's own buffer is returned, so there is nothing to free here.
    EXPECT_EQ(writeMemVObject(exact.data(), &length, card), exact.data());
    EXPECT_EQ(length, static_cast<int>(expected.size()));
    EXPECT_EQ(std::string(exact.data()), expected);

    // The 1044 bytes of text would fit exactly, but a result without its terminator counts as a
    // failure.
    length = static_cast<int>(expected.size());  // no room for the NUL
    EXPECT_EQ(writeMemVObject(exact.data(), &length, card), nullptr);
    cleanVObject(card);
}

TEST_F(VObjectWriterTest, ListsAreWrittenInOrder) {
    VObject* list = nullptr;
    addList(&list, newVObject(VCCardProp));
    // Stands between two writable objects to show that an unknown type is skipped without ending
    // the list.
    addList(&list, newVObject(TEXT("FOO")));
    addList(&list, newVObject(VCCalProp));
    int length = 0;
    char* text = writeMemVObjects(nullptr, &length, list);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "BEGIN:VCARD\r\nEND:VCARD\r\nBEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    free(text);
    // Without a length pointer the text is still written and terminated.
    text = writeMemVObjects(nullptr, nullptr, list);
    ASSERT_NE(text, nullptr);
    free(text);
    cleanVObjects(list);
}

}  // namespace
}  // namespace vobject_test
