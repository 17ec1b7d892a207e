// What the writer writes, read back by python3-vobject (an independent
// reader): every property comes back with the text it was built with.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "vobject_test_util.h"

namespace vobject_test {
namespace {

// NAME=text per property, as read_back.py prints it: fields of a compound
// value joined by "|" (empty ones at the end left out).
std::string Expected(VObject* card) {
    // Built from the tree in memory and not from the written card, so that a mistake of the writer
    // cannot appear on both sides of the comparison.
    std::string out;
    VObjectIterator it;
    initPropIterator(&it, card);
    while (moreIteration(&it)) {
        VObject* p = nextVObject(&it);
        std::string text;
        // Only properties with a field list in the table are compound. Others, known or not, are
        // compared by their own value.
        if (const vobject::PropNameRow* row = vobject::FindPropRow(vObjectName(p)); row && row->fields) {
            std::vector<std::string> fields;
            for (vobject::PropFieldList f = row->fields; *f; ++f) {
                VObject* field = isAPropertyOf(p, *f);
                // A missing field is kept as an empty string, so the ones after it stay in their
                // places. For N with only a family and a given name the three empty fields at the
                // end are dropped again, which leaves "O;Brien|Pat".
                fields.push_back(field ? Narrow(vObjectStringZValue(field)) : "");
            }
            while (!fields.empty() && fields.back().empty()) fields.pop_back();
            for (size_t i = 0; i < fields.size(); ++i) text += (i ? "|" : "") + fields[i];
        } else {
            text = Narrow(vObjectStringZValue(p));
        }
        std::string escaped;
        // Line breaks are spelled out so that each property stays on one line of the result.
        // Backslashes in the text are not doubled.
        for (char c : text) escaped += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
        out += Narrow(vObjectName(p)) + "=" + escaped + "\n";
    }
    return out;
}

std::string ReadBack(const std::string& card) {
    // The process id keeps test processes that run at the same time out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vobject_read_back_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so the card is written out and closed before the script starts.
    // Binary mode keeps the line ends as they are.
    std::ofstream(dir / "card.vcf", std::ios::binary) << card;
    const std::string command = std::string("/usr/bin/python3 ") + VOBJECT_READ_BACK + " " +
                                (dir / "card.vcf").string() + " " + (dir / "read.txt").string();
    // A failure does not end the function, so the directory is still removed below.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::stringstream read;
    read << std::ifstream(dir / "read.txt", std::ios::binary).rdbuf();
    std::filesystem::remove_all(dir);
    return read.str();
}

class VObjectReadBackTest : public VObjectTest {};

TEST_F(VObjectReadBackTest, PythonVobjectReadsEveryTextBack) {
    struct Case {
        const char* name;
        // The lambdas below capture nothing, which lets them convert to this plain function
        // pointer.
        void (*build)(VObject* card);
    };
    static const Case kCases[] = {
        {"semicolons and backslashes in compound fields",
         [](VObject* c) {
             VObject* adr = addProp(c, VCAdrProp);
             addPropValue(adr, VCStreetAddressProp, TEXT("Main St; Apt 4"));
             addPropValue(adr, VCCityProp, TEXT("C:\\"));
             addPropValue(adr, VCCountryNameProp, TEXT("a\\\\b\\;c"));
             VObject* n = addProp(c, VCNameProp);
             addPropValue(n, VCFamilyNameProp, TEXT("O;Brien"));
             addPropValue(n, VCGivenNameProp, TEXT("Pat"));
             VObject* org = addProp(c, VCOrgProp);
             addPropValue(org, VCOrgNameProp, TEXT("Smith; Sons \u0418"));
             addPropValue(org, VCOrgUnitProp, TEXT("R&D"));
         }},
        {"semicolons and blanks in values that are not compound",
         [](VObject* c) {
             addPropValue(c, VCNoteProp, TEXT("a; b;;  c"));
             addPropValue(c, VCTitleProp, TEXT("Lead; Engineer"));
         }},
        {"characters beyond code page 1252",
         [](VObject* c) {
             addPropValue(c, VCFullNameProp, TEXT("Zo\u00EB \u20AC \u0418"));
             addPropValue(c, VCNoteProp, TEXT("\U0001F600 \u4E16\u754C\r\nline two"));
         }},
        {"a parameter value that would end its word",
         [](VObject* c) { addPropValue(addPropValue(c, VCTelephoneProp, TEXT("1")), TEXT("X-P"), TEXT("a;b:c")); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        VObject* card = newVObject(VCCardProp);
        c.build(card);
        int length = 0;
        // With no buffer passed in, the writer allocates one, which is released with free() below.
        // The text is taken by the returned length.
        char* text = writeMemVObject(nullptr, &length, card);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(ReadBack(std::string(text, static_cast<size_t>(length))), Expected(card)) << text;
        free(text);
        cleanVObject(card);
    }
}

}  // namespace
}  // namespace vobject_test
