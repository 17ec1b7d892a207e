// The file forms: writing to and parsing from files of the device, and the
// debug printer.
#include <cstdlib>
#include <vector>

#include <host_testing/device.h>

#include "parse_file.h"
#include "vobject_test_util.h"

namespace vobject_test {
namespace {

// Checks that trees written to device files hold the same bytes as the in-memory writer gives,
// that such files parse back, and that the debug printer lays a tree out by level. The tests work
// in the \vobj folder that SetUp makes: they put or write a file by device path, call the function
// under test, then compare the raw bytes or the parsed list. Unopenable paths and a failed parse
// are covered too, with the messages collected in reports().
class VObjectFileTest : public VObjectReportingTest {
protected:
    void SetUp() override {
        VObjectReportingTest::SetUp();
        ASSERT_TRUE(CreateDirectoryW(TEXT("\\vobj"), nullptr));
    }

    // Opens in binary so that "\r\n" from the writer and bare "\n" from the debug printer stay
    // distinguishable. A file that cannot be opened gives "(missing)", which an empty file, giving
    // "", does not.
    static std::string ReadFile(const WCHAR* path) {
        FILE* f = _wfopen(path, TEXT("rb"));
        if (!f) return "(missing)";
        std::string out;
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        fclose(f);
        return out;
    }
    // A failed ASSERT_NE returns from this helper alone, so the calling test goes on.
    static void PutFile(const WCHAR* path, const std::string& bytes) {
        FILE* f = _wfopen(path, TEXT("wb"));
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }

    host_testing::TempDeviceRoot root_;
};

VObject* SampleCard() {
    VObject* card = newVObject(VCCardProp);
    VObject* n = addProp(card, VCNameProp);
    addPropValue(n, VCFamilyNameProp, TEXT("Doe"));
    VObject* note = addPropValue(card, VCNoteProp, TEXT("a\nb"));
    addPropValue(note, VCEncodingProp, VCQuotedPrintableProp);
    // The writer makes these three bytes one full BASE64 group, "YWJj", without padding, on a line
    // of its own followed by an empty line.
    addPropSizedValue(card, VCPhotoProp, "abc", 3);
    setVObjectIntegerValue(addProp(card, TEXT("X-INT")), 7);
    return card;
}

TEST_F(VObjectFileTest, WrittenFileHoldsTheWriterBytesAndParsesBack) {
    VObject* card = SampleCard();
    writeVObjectToFile(TEXT("\\vobj\\card.vcf"), card);
    int length = 0;
    char* text = writeMemVObject(nullptr, &length, card);
    ASSERT_NE(text, nullptr);
    // The string is built from the returned length, so the comparison does not depend on a
    // terminator.
    EXPECT_EQ(ReadFile(TEXT("\\vobj\\card.vcf")), std::string(text, static_cast<size_t>(length)));
    free(text);

    VObject* list = nullptr;
    addList(&list, newVObject(VCCalProp));
    addList(&list, newVObject(VCCardProp));
    // Follows the next links and writes both objects; writeVObjectToFile would stop after the
    // first.
    writeVObjectsToFile(TEXT("\\vobj\\two.vcf"), list);
    EXPECT_EQ(ReadFile(TEXT("\\vobj\\two.vcf")), "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\nBEGIN:VCARD\r\nEND:VCARD\r\n");
    VObject* parsed = Parse_MIME_FromFileName(TEXT("\\vobj\\two.vcf"));
    EXPECT_EQ(ListText(parsed), "VCALENDAR | VCARD");
    cleanVObjects(parsed);
    cleanVObjects(list);
    cleanVObject(card);
}

TEST_F(VObjectFileTest, ParseFromFileName) {
    PutFile(TEXT("\\vobj\\in.vcf"), "BEGIN:VCARD\r\nN:Doe;John\r\nTEL;HOME;VOICE:1\r\nEND:VCARD\r\n");
    VObject* list = Parse_MIME_FromFileName(TEXT("\\vobj\\in.vcf"));
    // N is split at ";" into its fields F and G, while HOME and VOICE become properties of TEL
    // that have no value.
    EXPECT_EQ(ListText(list), R"(VCARD{N{F="Doe",G="John"},TEL="1"{HOME,VOICE}})");
    cleanVObjects(list);
    EXPECT_TRUE(reports().empty());
}

TEST_F(VObjectFileTest, UnopenableFilesAreReportedOrIgnored) {
    EXPECT_EQ(Parse_MIME_FromFileName(TEXT("\\vobj\\missing.vcf")), nullptr);
    EXPECT_EQ(reports(), (std::vector<std::string>{"can't open file '\\vobj\\missing.vcf' for reading\n"}));
    VObject* card = SampleCard();
    writeVObjectToFile(TEXT("\\no such folder\\x.vcf"), card);  // nothing happens
    printVObjectToFile(TEXT("\\no such folder\\x.txt"), card);
    // The writer tests the path before opening it, so null ends the call as quietly as a folder
    // that does not exist.
    writeVObjectToFile(nullptr, card);
    EXPECT_EQ(ReadFile(TEXT("\\no such folder\\x.vcf")), "(missing)");
    cleanVObject(card);
}

TEST_F(VObjectFileTest, FailedFileParseRestoresThePosition) {
    PutFile(TEXT("\\vobj\\junk.vcf"), "HEADER\r\n1 no card here\r\n");
    FILE* f = _wfopen(TEXT("\\vobj\\junk.vcf"), TEXT("r"));
    ASSERT_NE(f, nullptr);
    // Two reads put the start at offset 2, so a parser that merely rewound the file to 0 would
    // fail the check below.
    fgetc(f);
    fgetc(f);
    EXPECT_EQ(vobject::ParseFile(f), nullptr);
    EXPECT_EQ(ftell(f), 2);
    fclose(f);
}

TEST_F(VObjectFileTest, DebugPrinterIndentsByLevel) {
    VObject* card = SampleCard();
    VObject* agent = addProp(card, TEXT("AGENT"));
    VObject* inner = newVObject(VCCardProp);
    addPropValue(inner, VCFullNameProp, TEXT("In"));
    // The card owns inner from here on, so cleaning the card is enough.
    setVObjectVObjectValue(agent, inner);
    printVObjectToFile(TEXT("\\vobj\\dump.txt"), card);
    EXPECT_EQ(ReadFile(TEXT("\\vobj\\dump.txt")),
              "VCARD\n"
              "    N\n"
              "        F=\"Doe\"\n"
              "    NOTE=\"a\n"
              "            b\"\n"
              "        ENCODING=\"QUOTED-PRINTABLE\"\n"
              "    PHOTO=[raw data]\n"
              "        DATASIZE=3\n"
              "    X-INT=7\n"
              "    AGENT=[vobject]\n"
              "        VCARD\n"
              "            FN=\"In\"\n"
              "\n");
    printVObjectToFile(TEXT("\\vobj\\null.txt"), nullptr);
    EXPECT_EQ(ReadFile(TEXT("\\vobj\\null.txt")), "[NULL]\n");

    VObject* list = nullptr;
    addList(&list, newVObject(VCCardProp));
    addList(&list, newVObject(VCCalProp));
    printVObjectsToFile(TEXT("\\vobj\\list.txt"), list);
    EXPECT_EQ(ReadFile(TEXT("\\vobj\\list.txt")), "VCARD\nVCALENDAR\n");
    cleanVObjects(list);
    cleanVObject(card);
}

}  // namespace
}  // namespace vobject_test
