// Build, write, parse, compare: what the writer produces the parser reads
// back into the same tree, and writing that tree again gives the same bytes.
#include <cstdlib>

#include "vobject_test_util.h"

namespace vobject_test {
namespace {

std::string Write(VObject* object) {
    int length = 0;
    char* text = writeMemVObject(nullptr, &length, object);
    std::string out = text ? std::string(text, static_cast<size_t>(length)) : "(failed)";
    free(text);
    return out;
}

void ExpectRoundTrip(VObject* built) {
    const std::string text = Write(built);
    VObject* parsed = Parse_MIME(text.data(), static_cast<ULONG>(text.size()));
    ASSERT_NE(parsed, nullptr) << text;
    EXPECT_EQ(nextVObjectInList(parsed), nullptr);
    EXPECT_EQ(TreeText(parsed), TreeText(built)) << text;
    EXPECT_EQ(Write(parsed), text);
    cleanVObjects(parsed);
}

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
    VObject* org = addProp(card, VCOrgProp);
    addPropValue(org, VCOrgNameProp, TEXT("Acme, Inc"));
    addPropValue(org, VCOrgUnitProp, TEXT("Sales"));
    VObject* email = addPropValue(card, VCEmailAddressProp, TEXT("joerg@example.com"));
    addProp(email, VCPreferredProp);
    addProp(email, TEXT("INTERNET"));
    VObject* adr = QuotedPrintable(addProp(card, VCAdrProp));
    addProp(adr, VCWorkProp);
    addPropValue(adr, VCExtAddressProp, TEXT("Room 5"));
    addPropValue(adr, VCStreetAddressProp, TEXT("Hauptstra\u00DFe 1"));
    addPropValue(adr, VCCityProp, TEXT("Berlin"));
    addPropValue(adr, VCPostalCodeProp, TEXT("10115"));
    addPropValue(adr, VCCountryNameProp, TEXT("Germany"));
    setVObjectStringZValue(addGroup(card, TEXT("item1.URL")), TEXT("http://example.com/a=b"));
    setVObjectStringZValue(QuotedPrintable(addProp(card, VCNoteProp)), TEXT("Line one\r\nLine two = 2\nend"));
    BYTE jpeg[300];
    for (size_t i = 0; i < sizeof jpeg; ++i) jpeg[i] = static_cast<BYTE>(i * 31 + 7);
    VObject* photo = addProp(card, VCPhotoProp);
    addPropValue(photo, VCEncodingProp, VCBase64Prop);
    addProp(photo, TEXT("JPEG"));
    setValueWithSize(photo, jpeg, sizeof jpeg);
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
    VObject* alarm = addProp(event, TEXT("DALARM"));
    addPropValue(alarm, TEXT("RUNTIME"), TEXT("20240102T085000Z"));
    addPropValue(alarm, TEXT("REPEATCOUNT"), TEXT("2"));
    addPropValue(alarm, TEXT("DISPLAYSTRING"), TEXT("Soon"));
    VObject* todo = addProp(cal, VCTodoProp);
    addPropValue(todo, TEXT("SUMMARY"), TEXT("Call back"));
    addPropValue(todo, TEXT("PRIORITY"), TEXT("1"));
    addProp(cal, VCEventProp);

    ExpectRoundTrip(cal);
    cleanVObject(cal);
}

TEST_F(VObjectRoundTripTest, SemicolonsInValuesWithoutFields) {
    VObject* card = newVObject(VCCardProp);
    setVObjectStringZValue(QuotedPrintable(addProp(card, VCNoteProp)), TEXT("Agenda;;1)\r\nm\u00FCsli;2) "));
    addPropValue(card, VCTitleProp, TEXT(";Head;of;Sales;"));
    ExpectRoundTrip(card);
    cleanVObject(card);
}

TEST_F(VObjectRoundTripTest, SeveralObjectsInOneText) {
    VObject* list = nullptr;
    for (int i = 0; i < 3; ++i) {
        VObject* card = newVObject(VCCardProp);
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
