// Helpers for the vObject tests: trees as compact text, UTF-16 <-> UTF-8 for
// readable expectations, and a fixture that starts with an empty string
// table and checks that nothing is left interned afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host_testing/text.h"
#include "vobject.h"
#include "vobject_node.h"

namespace vobject_test {

// UTF-16 as UTF-8 (host_testing: a surrogate pair as one 4-byte sequence), and back.
using host_testing::Narrow;

inline std::u16string Widen(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += b;
            i += 1;
        } else if (b < 0xE0) {
            out += static_cast<char16_t>(((b & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
        } else if (b >= 0xF0) {
            const unsigned code =
                ((b & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
            i += 4;
        } else {
            out += static_cast<char16_t>(((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
            i += 3;
        }
    }
    return out;
}

// One node as text: NAME, then ="string", =#number, =<n bytes> or
// =[nested], then its properties in braces. Lists are joined by " | ".
// without_qp leaves out ENCODING=QUOTED-PRINTABLE and CHARSET=UTF-8
// parameters (which the writer adds where a value needs them).
inline std::string TreeText(VObject* node, bool without_qp = false) {
    if (!node) return "(null)";
    std::string out = Narrow(vObjectName(node));
    switch (vObjectValueType(node)) {
        case VOBJ_STRINGZ:
            out += "=\"" + Narrow(vObjectStringZValue(node)) + "\"";
            break;
        case VOBJ_INTEGER:
            out += "=#" + std::to_string(vObjectIntegerValue(node));
            break;
        case VOBJ_LONG:
            out += "=#" + std::to_string(vObjectLongValue(node));
            break;
        case VOBJ_ANY: {
            VObject* size = isAPropertyOf(node, VCDataSizeProp);
            out += "=<" + std::to_string(size ? vObjectLongValue(size) : 0) + " bytes>";
            break;
        }
        case VOBJ_VOBJECT:
            out += "=[" + TreeText(vObjectVObjectValue(node), without_qp) + "]";
            break;
        default:
            break;
    }
    VObjectIterator it;
    initPropIterator(&it, node);
    std::string props;
    while (moreIteration(&it)) {
        VObject* p = nextVObject(&it);
        if (vObjectValueType(node) == VOBJ_ANY && vobject::SameName(vObjectName(p), VCDataSizeProp)) continue;
        const bool added =
            (vobject::SameName(vObjectName(p), VCEncodingProp) || vobject::SameName(vObjectName(p), VCCharSetProp)) &&
            vObjectValueType(p) == VOBJ_STRINGZ &&
            (vobject::SameName(vObjectStringZValue(p), VCQuotedPrintableProp) ||
             vobject::SameName(vObjectStringZValue(p), TEXT("UTF-8")));
        if (without_qp && added) continue;
        if (!props.empty()) props += ",";
        props += TreeText(p, without_qp);
    }
    if (!props.empty()) out += "{" + props + "}";
    return out;
}

inline std::string ListText(VObject* list) {
    if (!list) return "(null)";
    std::string out;
    for (VObject* o = list; o; o = nextVObjectInList(o)) {
        if (!out.empty()) out += " | ";
        out += TreeText(o);
    }
    return out;
}

// The lines of a text with CR LF line ends (without them).
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Parses bytes and gives the result as text; frees the result.
inline std::string ParseText(const std::string& input) {
    // An exact-size copy, so that a read past the end is caught.
    std::unique_ptr<char[]> bytes(new char[input.size()]);
    if (!input.empty()) memcpy(bytes.get(), input.data(), input.size());
    VObject* list = Parse_MIME(bytes.get(), static_cast<ULONG>(input.size()));
    std::string text = ListText(list);
    cleanVObjects(list);
    return text;
}

// Starts from an empty string table; every test must leave it empty again
// (all uses given back), which proves the model balances its uses.
class VObjectTest : public ::testing::Test {
protected:
    void SetUp() override { cleanStrTbl(); }
    void TearDown() override {
        EXPECT_EQ(vobject::StrTblEntryCount(), 0u) << "string table uses were not given back";
        cleanStrTbl();
    }
};

// Also collects what the parser sends to the error handler.
class VObjectReportingTest : public VObjectTest {
protected:
    void SetUp() override {
        VObjectTest::SetUp();
        reports().clear();
        registerMimeErrorHandler(Collect);
    }
    void TearDown() override {
        registerMimeErrorHandler(nullptr);
        VObjectTest::TearDown();
    }
    static std::vector<std::string>& reports() {
        static std::vector<std::string> texts;
        return texts;
    }

private:
    static void Collect(const WCHAR* text) { reports().push_back(Narrow(text)); }
};

}  // namespace vobject_test
