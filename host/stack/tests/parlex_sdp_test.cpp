// SDP data elements in the standard encoding, attributes and services.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "archive_helpers.h"
#include "parlex.h"
#include "sdp_records.h"

namespace {

using namespace stack_test;

// Checks SDP data elements, attributes and service records against the standard encoding, and the
// rules for copying and ownership around them. Read turns bytes into an element through the
// library's factory and can pass back the result code, so tests can look at a decoded object or at
// the reason for a refusal. Elements nest into sequences, an attribute is an ID element followed
// by a value element, and a service is a fixed head, a list of attribute IDs and the record.
// Numbers inside elements are most significant byte first, but those in the service head are least
// significant first.
std::unique_ptr<CSdpDataElement> Read(std::vector<BYTE> bytes, DWORD* result = nullptr) {
    // The byte copy ends with this function while the returned element lives on, so the element
    // must not point into it.
    SArchive in(bytes.data(), ARC_MODE_LOAD, static_cast<DWORD>(bytes.size()));
    CSdpDataElement* element = nullptr;
    DWORD r = CSdpDataElement::CreateFromArchive(in, &element);
    // The code is passed on for failures as well, which lets a caller compare it after getting no
    // element.
    if (result != nullptr) *result = r;
    return std::unique_ptr<CSdpDataElement>(element);
}

struct ElementCase {
    const char* name;
    // Returns a new object that the caller has to delete; the loop below puts it into a unique_ptr
    // at once.
    std::function<CSdpDataElement*()> make;
    std::vector<BYTE> bytes;
    const char16_t* className;
};

TEST(StackParlexSdp, ElementsUseTheStandardEncoding) {
    const BYTE custom[16] = {0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x9A};
    // A header byte holds the type in its top five bits and a size index in its low three. Thus
    // 0x09 is type 1 with index 1, a two-byte unsigned integer, and 0x35 is type 6 with index 5, a
    // sequence whose length follows in one byte.
    const ElementCase cases[] = {
        {"nil", [] { return new CSdpDataElementNil; }, {0x00}, u"CSdpDataElementNil"},
        {"uint8", [] { return UInt8(0x02); }, {0x08, 0x02}, u"CSdpDataElementUnsignedInteger"},
        {"uint16", [] { return UInt16(0x0064); }, {0x09, 0x00, 0x64}, u"CSdpDataElementUnsignedInteger"},
        {"uint32",
         [] {
             auto* e = new CSdpDataElementUnsignedInteger;
             // The setter fixes the width at four bytes, which gives size index 2 and the header
             // 0x0A.
             e->SetByte4(0x00010000);
             return e;
         },
         {0x0A, 0x00, 0x01, 0x00, 0x00},
         u"CSdpDataElementUnsignedInteger"},
        {"int8",
         [] {
             auto* e = new CSdpDataElementSignedInteger;
             // The second argument is the width in bytes, so -1 becomes the single byte FF.
             e->SetSigned(-1, 1);
             return e;
         },
         {0x10, 0xFF},
         u"CSdpDataElementSignedInteger"},
        {"uuid16", [] { return Uuid16(0x1105); }, {0x19, 0x11, 0x05}, u"CSdpDataElementUuid"},
        {"uuid32",
         [] { return new CSdpDataElementUuid(CUuid::FromUuid32(0x00011105)); },
         {0x1A, 0x00, 0x01, 0x11, 0x05},
         u"CSdpDataElementUuid"},
        {"uuid128",
         [&custom] {
             // The value does not end in the base UUID, so it has no short form and needs all 16
             // bytes.
             CUuid uuid;
             uuid.SetUuid128(custom);
             return new CSdpDataElementUuid(uuid);
         },
         {0x1C, 0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x9A},
         u"CSdpDataElementUuid"},
        {"text",
         [] { return new CSdpDataElementText(u"OBEX"); },
         {0x25, 0x04, 'O', 'B', 'E', 'X'},
         u"CSdpDataElementText"},
        {"boolean", [] { return new CSdpDataElementBoolean(TRUE); }, {0x28, 0x01}, u"CSdpDataElementBoolean"},
        {"sequence",
         [] { return Sequence({Uuid16(0x1106)}).Clone(); },
         {0x35, 0x03, 0x19, 0x11, 0x06},
         u"CSdpDataElementSequence"},
        {"alternative",
         [] {
             auto* e = new CSdpDataElementAlternative;
             CSdpDataElementUuid uuid(CUuid::FromUuid16(0x0100));
             // The appended element is a local that is gone when the lambda returns, so the
             // container has to keep a copy of its own.
             e->AppendElement(&uuid);
             return e;
         },
         {0x3D, 0x03, 0x19, 0x01, 0x00},
         u"CSdpDataElementAlternative"},
        {"url",
         [] { return new CSdpDataElementUrl(u"http://x"); },
         {0x45, 0x08, 'h', 't', 't', 'p', ':', '/', '/', 'x'},
         u"CSdpDataElementUrl"},
    };
    for (const ElementCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CSdpDataElement> element(c.make());
        EXPECT_EQ(Store(*element), c.bytes);
        // The encoded size counts the header and length bytes as well as the content.
        EXPECT_EQ(element->GetEncodedSize(), c.bytes.size());
        EXPECT_EQ(element->GetHeader(), c.bytes[0]);
        // Reads the expected bytes and not the stored ones, so a mistake shared by writer and
        // reader cannot hide.
        std::unique_ptr<CSdpDataElement> back = Read(c.bytes);
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->IsA(c.className));
        EXPECT_EQ(Store(*back), c.bytes);
        std::unique_ptr<CSdpDataElement> copy(element->Clone());
        EXPECT_EQ(Store(*copy), c.bytes);
    }
}

TEST(StackParlexSdp, LongSequencesTakeAWiderLengthAndReadBytesKeepTheirForm) {
    CSdpDataElementSequence sequence;
    // 300 characters are more than a one-byte length can express, which forces the 16-bit form on
    // the text and on the sequence around it.
    CSdpDataElementText text(std::u16string(300, u'a').c_str());
    sequence.AppendElement(&text);
    std::vector<BYTE> bytes = Store(sequence);
    EXPECT_EQ(bytes[0], 0x36);  // sequence, 16-bit length
    // The content is the whole text element: one header byte, two length bytes and 300 characters
    // make 303.
    EXPECT_EQ((bytes[1] << 8) | bytes[2], 303);
    EXPECT_EQ(bytes[3], 0x26);  // text, 16-bit length
    // A sender may use a wider length than needed; it survives a round trip.
    std::vector<BYTE> wide = {0x37, 0x00, 0x00, 0x00, 0x02, 0x08, 0x01};
    std::unique_ptr<CSdpDataElement> element = Read(wide);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->GetSizeIndex(), 7);
    EXPECT_EQ(Store(*element), wide);
}

TEST(StackParlexSdp, MalformedElementsAreRefused) {
    std::vector<BYTE> deep = {0x35, 0x00};
    for (int i = 0; i < SDP_MAX_NESTING + 1; ++i) {
        // Wraps the bytes so far in another sequence: 35 00 becomes 35 02 35 00, and so on. The
        // length is taken before the insertion, so it covers only the content. It has to fit in
        // one byte, which limits how large SDP_MAX_NESTING may grow before this test needs a wider
        // header.
        deep.insert(deep.begin(), {0x35, static_cast<BYTE>(deep.size())});
    }
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        DWORD result;
    };
    // Two kinds of failure are kept apart. Bytes that contradict the encoding give invalid data,
    // while bytes that merely stop too early give end of buffer. The child that overruns its
    // sequence belongs to the first kind: its three bytes are present, but the sequence around it
    // declares only two.
    const Case cases[] = {
        {"unknown type", {0x48, 0x00}, PARLEX_ERR_INVALID_DATA},
        {"uint with a length", {0x0D, 0x01, 0x00}, PARLEX_ERR_INVALID_DATA},
        {"uuid of one byte", {0x18, 0x01}, PARLEX_ERR_INVALID_DATA},
        {"boolean of two bytes", {0x29, 0x00, 0x01}, PARLEX_ERR_INVALID_DATA},
        {"text without a length", {0x20, 'a'}, PARLEX_ERR_INVALID_DATA},
        {"child runs past its sequence", {0x35, 0x02, 0x09, 0x00, 0x01}, PARLEX_ERR_INVALID_DATA},
        {"length beyond the bytes", {0x25, 0x05, 'a'}, ARC_ERR_END_OF_BUFFER},
        {"truncated value", {0x0A, 0x00, 0x01}, ARC_ERR_END_OF_BUFFER},
        {"nested too deep", deep, PARLEX_ERR_INVALID_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD result = 0;
        // A refused element must also come back as null, so no half-built object reaches the
        // caller.
        EXPECT_FALSE(Read(c.bytes, &result));
        EXPECT_EQ(result, c.result);
    }
    // A typed element reads only its own type.
    CSdpDataElementUuid uuid;
    // The bytes are a well-formed 16-bit unsigned integer, so only the type is wrong.
    EXPECT_EQ(Load(uuid, {0x09, 0x11, 0x05}), static_cast<DWORD>(PARLEX_ERR_INVALID_DATA));
}

TEST(StackParlexSdp, SetSequenceCopiesTheElements) {
    auto* first = Uuid16(0x0003);
    auto* second = UInt8(2);
    // The list holds plain pointers, and the elements stay the caller's to delete.
    SListToPointer<CSdpDataElement> list;
    list.AddTail(first);
    list.AddTail(second);
    CSdpDataElementSequence sequence;
    ASSERT_EQ(sequence.SetSequence(list), 0u);
    // The originals are deleted before the sequence is looked at, so the checks below can pass
    // reliably only if it made copies.
    delete first;
    delete second;
    ASSERT_EQ(sequence.GetCount(), 2u);
    auto* head = sequence.GetSequence().GetHead();
    EXPECT_EQ(head->value->GetHeader(), 0x19);
    EXPECT_EQ(head->next->value->GetHeader(), 0x08);
    EXPECT_EQ(head->next->next, nullptr);
    // GetAt returns the stored element itself and not a copy, so the caller must not delete it.
    EXPECT_EQ(sequence.GetAt(1), head->next->value);
    // An index past the end gives null.
    EXPECT_EQ(sequence.GetAt(2), nullptr);
}

TEST(StackParlexSdp, AnObexRecordIsAStandardAttributeList) {
    // The arguments are the service class, the RFCOMM channel and the service name, which reappear
    // in the expected bytes below.
    std::unique_ptr<CSdpService> service = ObexRecord(0x1106, 2, u"ObexFileTransfer");
    std::vector<BYTE> bytes = Store(*service);
    // Request head (no search), an empty attribute ID list, then the record.
    const std::vector<BYTE> head = {0, 0, 0, 0, 0, 0, 0, 0x35, 0x00};
    // Guards the iterator arithmetic below, which would run past the end of a shorter result.
    ASSERT_GT(bytes.size(), head.size() + 2);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 9), head);
    // The record length 0x48 is the sum of its five attributes: 8 for the class list, 22 for the
    // protocols, 21 for the name, 8 for the browse groups and 13 for the profile make 72. A change
    // to one attribute changes this byte too.
    const std::vector<BYTE> record = {
        0x35, 0x48,                                      // the record
        0x09, 0x00, 0x01, 0x35, 0x03, 0x19, 0x11, 0x06,  // service class ID list
        0x09, 0x00, 0x04, 0x35, 0x11,                    // protocol descriptor list
        0x35, 0x03, 0x19, 0x01, 0x00,                    //   L2CAP
        0x35, 0x05, 0x19, 0x00, 0x03, 0x08, 0x02,        //   RFCOMM channel 2
        0x35, 0x03, 0x19, 0x00, 0x08,                    //   OBEX
        0x09, 0x01, 0x00, 0x25, 0x10, 'O',  'b',  'e',  'x',  'F',  'i',  'l',  'e',  'T',  'r',
        'a',  'n',  's',  'f',  'e',  'r',  0x09, 0x00, 0x05, 0x35, 0x03, 0x19, 0x10, 0x02,  // browse group list
        0x09, 0x00, 0x09, 0x35, 0x08, 0x35, 0x06, 0x19, 0x11, 0x06, 0x09, 0x00, 0x64,        // profile
    };
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 9, bytes.end()), record);

    CSdpService back;
    ASSERT_EQ(Load(back, bytes), 0u);
    // The service class ID list is kept apart from the other attributes, which is why 0x0001 is
    // missing from the IDs collected next.
    ASSERT_NE(back.GetServiceClassIDList(), nullptr);
    std::vector<WORD> ids;
    for (auto* node = back.GetAttributeList().GetHead(); node != nullptr; node = node->next)
        ids.push_back(node->value->GetAttributeID());
    // The order is that of the record and is not sorted by number: 0x0100 stays ahead of 0x0005.
    EXPECT_EQ(ids, (std::vector<WORD>{0x0004, 0x0100, 0x0005, 0x0009}));
    // FindAttribute returns the general attribute type; the name check on the next line confirms
    // the cast before a typed getter is used.
    auto* name = static_cast<CSdpServiceName*>(back.FindAttribute(0x0100));
    ASSERT_TRUE(name->IsA(u"CSdpServiceName"));
    EXPECT_EQ(std::u16string(name->GetServiceName()), u"ObexFileTransfer");
    auto* protocols = static_cast<CSdpProtocolDescriptorList*>(back.FindAttribute(0x0004));
    ASSERT_TRUE(protocols->IsA(u"CSdpProtocolDescriptorList"));
    CSdpDataElementSequence* list = protocols->GetSdpProtocolDescriptorList();
    ASSERT_NE(list, nullptr);
    // Entry 0 is L2CAP and entry 1 is RFCOMM. Within the RFCOMM entry the UUID comes first and the
    // channel second, so index 1 is used twice.
    auto* rfcomm = static_cast<CSdpDataElementSequence*>(list->GetAt(1));
    EXPECT_EQ(rfcomm->GetSizeIndex(), 5);
    EXPECT_EQ(static_cast<CSdpDataElementUnsignedInteger*>(rfcomm->GetAt(1))->GetByte(), 2);
    std::unique_ptr<CSdpService> copy(back.Clone());
    ASSERT_TRUE(copy);
    // The copy is made from the loaded service, so this covers the fields set by loading as well
    // as those set by hand.
    EXPECT_EQ(Store(*copy), bytes);
}

TEST(StackParlexSdp, RequestsCarryTheirSearch) {
    CSdpService request;
    request.SetServiceClassIDList(CSdpServiceClassIDList(Sequence({Uuid16(0x1101)})));
    request.SetSearchType(SDP_SEARCH_SERVICE);
    request.SetMaxRecordCount(64);
    request.SetRecordHandle(0x00010002);
    auto* range = new CSdpDataElementUnsignedInteger;
    // In an attribute ID list a 16-bit integer names one ID, while a 32-bit integer is a range
    // with the first ID in its upper half and the last in its lower half.
    range->SetByte4(0x01000102);  // 0x0100 to 0x0102
    SListToPointer<CSdpDataElement> ids;
    ids.AddTail(UInt16(0x0004));
    ids.AddTail(range);
    ASSERT_EQ(request.SetAttributeIDListForSearch(ids), 0u);
    // Only the elements are deleted and the nodes stay, so following next remains valid. The
    // request is stored after this, so it must hold copies.
    for (auto* node = ids.GetHead(); node != nullptr; node = node->next) delete node->value;
    std::vector<BYTE> bytes = Store(request);
    // The head is the search type in one byte, the record handle 0x00010002 in four and the record
    // limit 64 in two, the numbers with their low byte first.
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 7), (std::vector<BYTE>{1, 0x02, 0, 1, 0, 64, 0}));
    CSdpService back;
    ASSERT_EQ(Load(back, bytes), 0u);
    EXPECT_EQ(back.GetSearchType(), 1u);
    EXPECT_EQ(back.GetMaxRecordCount(), 64);
    EXPECT_EQ(back.GetRecordHandle(), 0x00010002u);
    EXPECT_TRUE(back.WantsAttribute(0x0004));
    // 0x0101 lies inside the range and is not listed by itself; 0x0103 below is one past its end.
    EXPECT_TRUE(back.WantsAttribute(0x0101));
    EXPECT_FALSE(back.WantsAttribute(0x0005));
    EXPECT_FALSE(back.WantsAttribute(0x0103));
    EXPECT_TRUE(CSdpService().WantsAttribute(0x1234));  // no list: every attribute
}

TEST(StackParlexSdp, AttributesTakeTheClassOfTheirId) {
// Creates an attribute from the table's ID and expects the class of the same row; the variadic
// part drops the columns that are not needed.
#define CHECK_CLASS(Class, Id, ...)                                                             \
    {                                                                                           \
        std::unique_ptr<CSdpServiceAttribute> attribute(CSdpServiceAttribute::CreateForID(Id)); \
        EXPECT_TRUE(attribute->IsA(u"" #Class));                                                \
        EXPECT_EQ(attribute->GetAttributeID(), Id);                                             \
    }
    PARLEX_SDP_ATTRIBUTES(CHECK_CLASS)
#undef CHECK_CLASS
    std::unique_ptr<CSdpServiceAttribute> other(CSdpServiceAttribute::CreateForID(0x0200));
    // An ID without a class of its own still gives a usable plain attribute and not null.
    EXPECT_TRUE(other->IsA(u"CSdpServiceAttribute"));
    // A plain attribute reads any ID; a typed one only its own.
    CSdpServiceAttribute plain;
    // The first three bytes are the ID 0x0200 as a 16-bit integer element, and 08 05 is the value,
    // a one-byte integer.
    ASSERT_EQ(Load(plain, {0x09, 0x02, 0x00, 0x08, 0x05}), 0u);
    EXPECT_EQ(plain.GetAttributeID(), 0x0200);
    EXPECT_EQ(plain.GetNumberValue(), 5u);
    CSdpServiceName name;
    EXPECT_EQ(Load(name, {0x09, 0x02, 0x00, 0x08, 0x05}), static_cast<DWORD>(PARLEX_ERR_INVALID_DATA));
    CSdpServiceRecordHandle handle(0x00010003);
    // The ID is 0x0000, and the handle is a four-byte integer with its most significant byte
    // first.
    EXPECT_EQ(Store(handle), (std::vector<BYTE>{0x09, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x03}));
}

TEST(StackParlexSdp, EveryAttributeClassRoundTrips){
// Gives the attribute a sequence whose first entry is its own ID as a UUID, so the stored bytes
// differ from class to class. Byte 0 is the header of the ID element, which puts the ID itself in
// bytes 1 and 2. Reading goes through the general factory, so the class has to be found from the
// ID alone.
#define ROUND_TRIP(Class, Id, ...)                                                                \
    {                                                                                             \
        SCOPED_TRACE(#Class);                                                                     \
        Class attribute;                                                                          \
        ASSERT_EQ(attribute.SetValue(Sequence({Uuid16(Id), new CSdpDataElementText(u"v")})), 0u); \
        std::vector<BYTE> bytes = Store(attribute);                                               \
        EXPECT_EQ(bytes[1] << 8 | bytes[2], Id);                                                  \
        std::vector<BYTE> copy = bytes;                                                           \
        SArchive in(copy.data(), ARC_MODE_LOAD, static_cast<DWORD>(copy.size()));                 \
        CSdpServiceAttribute* read = nullptr;                                                     \
        ASSERT_EQ(CSdpServiceAttribute::CreateFromArchive(in, &read), 0u);                        \
        std::unique_ptr<CSdpServiceAttribute> owned(read);                                        \
        EXPECT_TRUE(read->IsA(u"" #Class));                                                       \
        EXPECT_EQ(Store(*read), bytes);                                                           \
        std::unique_ptr<CSdpServiceAttribute> clone(attribute.Clone());                           \
        EXPECT_TRUE(clone->IsA(u"" #Class));                                                      \
        EXPECT_EQ(Store(*clone), bytes);                                                          \
    }
    PARLEX_SDP_ATTRIBUTES(ROUND_TRIP)
#undef ROUND_TRIP
}

TEST(StackParlexSdp, TypedAttributesReadTheirValues) {
    // The string is copied within the same statement, while the temporary attribute that owns the
    // text still exists.
    EXPECT_EQ(std::u16string(CSdpServiceDescription(u"Serial").GetServiceDescription()), u"Serial");
    EXPECT_EQ(CSdpServiceInfoTimeToLive(3600).GetTimeToLive(), 3600u);
    EXPECT_EQ(CSdpServiceAvailability(0xFF).GetAvailability(), 0xFF);
    EXPECT_EQ(CSdpServiceID(CUuid::FromUuid16(0x1234)).GetServiceID(), CUuid::FromUuid16(0x1234));
    EXPECT_EQ(std::u16string(CSdpDocumentationURL(u"http://d").GetDocumentationURL()), u"http://d");
    CSdpOPSupportedFormatsList formats(Sequence({UInt8(0x01), UInt8(0xFF)}));
    ASSERT_NE(formats.GetSupportedFormatsList(), nullptr);
    EXPECT_EQ(formats.GetSupportedFormatsList()->GetCount(), 2u);
    // A value of another kind reads as nothing.
    CSdpServiceName number;
    // The unique_ptr is a temporary that frees the integer at the end of this statement, so the
    // attribute has to keep its own copy.
    number.SetValue(*std::unique_ptr<CSdpDataElement>(UInt8(1)));
    // The text getter gives an empty string and not null, since a null pointer could not be turned
    // into a u16string. The sequence getter does give null, so its callers have to check.
    EXPECT_EQ(std::u16string(number.GetServiceName()), u"");
    EXPECT_EQ(number.GetSequence(), nullptr);
}

TEST(StackParlexSdp, RemoteErrorsCarryTheirCodeBigEndian) {
    CSdpErrorFromRemoteDevice error(SDP_ERROR_INVALID_RECORD_HANDLE);
    // The code is sent as two plain bytes without an element header, so code 2 becomes 00 02.
    EXPECT_EQ(Store(error), (std::vector<BYTE>{0x00, 0x02}));
    CSdpErrorFromRemoteDevice back;
    ASSERT_EQ(Load(back, {0x00, 0x06}), 0u);
    EXPECT_EQ(back.GetErrorCode(), SDP_ERROR_INSUFFICIENT_RESOURCES);
}

}  // namespace
