// The root of the message classes: class names and the is-a test.
#include <gtest/gtest.h>

#include "parlex.h"

namespace {

// Checks how message objects report their class: GetName copies the name into a caller's buffer
// and returns its length without the terminator, and IsA compares a given name with it. The last
// test applies the IsA check to the classes in the library's tables and to a list written out by
// hand.
TEST(StackParlexObject, PlainObjectNamesItselfSObject) {
    SObject object;
    WCHAR name[PARLEX_CLASS_NAME_MAX];
    EXPECT_EQ(object.GetName(name, PARLEX_CLASS_NAME_MAX), 7u);
    EXPECT_EQ(std::u16string(name), u"SObject");
    EXPECT_EQ(object.GetKind(), 0u);
    EXPECT_TRUE(object.IsA(u"SObject"));
}

TEST(StackParlexObject, NameIsCutToTheBufferAndTerminated) {
    CRfcParameterNegotiationResponse message;
    WCHAR name[8];
    // The fill leaves no zero in the buffer, so the terminator after the seven characters has to
    // come from the call.
    wmemset(name, u'#', 8);
    EXPECT_EQ(message.GetClassNameW(name, 8), 7u);
    EXPECT_EQ(std::u16string(name), u"CRfcPar");
    // A null buffer or a size of zero gives a length of 0 and writes nothing.
    EXPECT_EQ(message.GetName(nullptr, 8), 0u);
    EXPECT_EQ(message.GetName(name, 0), 0u);
}

TEST(StackParlexObject, IsAComparesTheExactName) {
    CRfcStartRequest request;
    EXPECT_TRUE(request.IsA(u"CRfcStartRequest"));
    EXPECT_FALSE(request.IsA(u"crfcstartrequest"));
    // The base class name is refused too, so IsA cannot be used to ask whether an object derives
    // from a class.
    EXPECT_FALSE(request.IsA(u"CRfcCommand"));
    EXPECT_FALSE(request.IsA(u"CRfcStart"));
    EXPECT_FALSE(request.IsA(nullptr));
}

// Every class of the library names itself after its class.
template <typename T>
void ExpectNamed(const char16_t* expected) {
    // Needs a default constructor, so a class without one cannot be listed below.
    T object;
    SCOPED_TRACE(std::string(expected, expected + std::char_traits<char16_t>::length(expected)));
    EXPECT_TRUE(object.IsA(expected));
}

TEST(StackParlexObject, EveryClassNamesItself) {
// The variadic part swallows the remaining columns, because the tables have different numbers of
// them.
#define NAMED(Class, ...) ExpectNamed<Class>(u"" #Class);
    PARLEX_HCI_COMMANDS(NAMED)
    PARLEX_HCI_EVENTS(NAMED)
    PARLEX_RFC_PRIMITIVES(NAMED)
    PARLEX_SDP_ATTRIBUTES(NAMED)
#undef NAMED
    ExpectNamed<CBdAddress>(u"CBdAddress");
    // These classes are written out by hand, so a new class outside the tables is checked only
    // once it gets a line here.
    ExpectNamed<CUuid>(u"CUuid");
    ExpectNamed<COpCode>(u"COpCode");
    ExpectNamed<CHciLap>(u"CHciLap");
    ExpectNamed<CHciClassOfDevice>(u"CHciClassOfDevice");
    ExpectNamed<CHciCommand>(u"CHciCommand");
    ExpectNamed<CHciEvent>(u"CHciEvent");
    ExpectNamed<CHciAcl>(u"CHciAcl");
    ExpectNamed<CHciSco>(u"CHciSco");
    ExpectNamed<CRfcCommand>(u"CRfcCommand");
    ExpectNamed<CSdpService>(u"CSdpService");
    ExpectNamed<CSdpServiceAttribute>(u"CSdpServiceAttribute");
    ExpectNamed<CSdpErrorFromRemoteDevice>(u"CSdpErrorFromRemoteDevice");
    ExpectNamed<CSdpDataElementNil>(u"CSdpDataElementNil");
    ExpectNamed<CSdpDataElementUnsignedInteger>(u"CSdpDataElementUnsignedInteger");
    ExpectNamed<CSdpDataElementSignedInteger>(u"CSdpDataElementSignedInteger");
    ExpectNamed<CSdpDataElementUuid>(u"CSdpDataElementUuid");
    ExpectNamed<CSdpDataElementText>(u"CSdpDataElementText");
    ExpectNamed<CSdpDataElementBoolean>(u"CSdpDataElementBoolean");
    ExpectNamed<CSdpDataElementSequence>(u"CSdpDataElementSequence");
    ExpectNamed<CSdpDataElementAlternative>(u"CSdpDataElementAlternative");
    ExpectNamed<CSdpDataElementUrl>(u"CSdpDataElementUrl");
}

}  // namespace
