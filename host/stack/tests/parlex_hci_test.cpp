// HCI packets: the standard packet layout, the factories and round trips.
#include <gtest/gtest.h>
#include <host_testing/text.h>

#include <memory>

#include "archive_helpers.h"
#include "parlex.h"

namespace {

using stack_test::Load;
using stack_test::Store;

// Checks HCI packets in two ways: loops over the library's own class tables, and fixed packets
// compared byte by byte with the standard layout. The tables expand into name, code and parameter
// length; the loops create a packet by code, fill it with a pattern, store it, and read it back
// through the archive factory. The remaining tests cover unknown codes, truncated input, typed
// fields, grouped inquiry results, names, data packets, small values and clones. Multi-byte
// numbers are least significant byte first on the wire.
struct TypedClass {
    const char16_t* name;
    WORD code;
    DWORD length;
};

// The empty u"" in front of the stringised class name turns the joined literal into a char16_t
// string, which is what IsA takes. The trailing comma separates the array entries.
#define ROW(Class, Code, Length) {u"" #Class, Code, Length},
constexpr TypedClass kCommands[] = {PARLEX_HCI_COMMANDS(ROW)};
constexpr TypedClass kEvents[] = {PARLEX_HCI_EVENTS(ROW)};
#undef ROW

using host_testing::Narrow;

// Byte i is seed + 7 * i modulo 256, so seed 0x03 gives 03 0A 11. Neighbouring bytes differ, and a
// value comes back only after 256 bytes, so a shifted or swapped parameter shows up in the
// comparisons.
std::vector<BYTE> Pattern(DWORD length, BYTE seed) {
    std::vector<BYTE> bytes(length);
    for (DWORD i = 0; i < length; ++i) bytes[i] = static_cast<BYTE>(seed + 7 * i);
    return bytes;
}

TEST(StackParlexHci, CommandFactoryBuildsTheClassOfEachOpcodeAndRoundTrips) {
    for (const TypedClass& row : kCommands) {
        SCOPED_TRACE(Narrow(row.name));
        std::unique_ptr<CHciCommand> command(CHciCommand::CreateForOpCode(row.code));
        ASSERT_TRUE(command);
        EXPECT_TRUE(command->IsA(row.name));
        EXPECT_EQ(command->GetParameterLength(), row.length);
        // The low byte of the opcode seeds the pattern, so commands with different low bytes carry
        // different parameters.
        std::vector<BYTE> parameters = Pattern(row.length, static_cast<BYTE>(row.code));
        ASSERT_TRUE(command->SetParameters(parameters.data(), row.length));
        std::vector<BYTE> bytes = Store(*command);
        // The header takes three bytes: two for the opcode and one for the parameter length.
        ASSERT_EQ(bytes.size(), 3 + row.length);
        // Opcode 0x0401 is stored as 01 04 and put together again as 0x01 | 0x0400.
        EXPECT_EQ(bytes[0] | (bytes[1] << 8), row.code);
        EXPECT_EQ(bytes[2], row.length);

        SArchive in(bytes.data(), ARC_MODE_LOAD, static_cast<DWORD>(bytes.size()));
        CHciCommand* read = nullptr;
        ASSERT_EQ(CHciCommand::CreateCommandFromArchive(in, &read), 0u);
        // The factory hands over a new object, so it gets an owner before the checks that follow.
        std::unique_ptr<CHciCommand> owned(read);
        EXPECT_TRUE(read->IsA(row.name));
        EXPECT_EQ(Store(*read), bytes);
        std::unique_ptr<CHciBase> copy(read->Clone());
        ASSERT_TRUE(copy);
        // Clone returns the base type; the name check shows that the copy is still the specific
        // class and not a plain packet.
        EXPECT_TRUE(copy->IsA(row.name));
    }
}

TEST(StackParlexHci, EventFactoryBuildsTheClassOfEachCodeAndRoundTrips) {
    for (const TypedClass& row : kEvents) {
        SCOPED_TRACE(Narrow(row.name));
        // Both tables share one row type with a 16-bit code, but an event code is a single byte,
        // hence the cast.
        std::unique_ptr<CHciEvent> event(CHciEvent::CreateForEventCode(static_cast<BYTE>(row.code)));
        ASSERT_TRUE(event);
        EXPECT_TRUE(event->IsA(row.name));
        std::vector<BYTE> parameters = Pattern(row.length, static_cast<BYTE>(row.code));
        ASSERT_TRUE(event->SetParameters(parameters.data(), row.length));
        std::vector<BYTE> bytes = Store(*event);
        // An event header is one byte shorter than a command header: one byte of code and one of
        // length.
        ASSERT_EQ(bytes.size(), 2 + row.length);
        EXPECT_EQ(bytes[0], row.code);

        SArchive in(bytes.data(), ARC_MODE_LOAD, static_cast<DWORD>(bytes.size()));
        CHciEvent* read = nullptr;
        ASSERT_EQ(CHciEvent::CreateEventFromArchive(in, &read), 0u);
        std::unique_ptr<CHciEvent> owned(read);
        EXPECT_TRUE(read->IsA(row.name));
        EXPECT_EQ(Store(*read), bytes);
    }
}

TEST(StackParlexHci, UnknownCodesGiveThePlainClasses) {
    // The opcode bytes 34 12 read as 0x1234. The group is the top six bits, 0x1234 >> 10 = 0x04,
    // and the command is the low ten bits, 0x1234 & 0x3FF = 0x234.
    std::vector<BYTE> command = {0x34, 0x12, 0x02, 0xAA, 0xBB};
    SArchive in(command.data(), ARC_MODE_LOAD, static_cast<DWORD>(command.size()));
    CHciCommand* read = nullptr;
    ASSERT_EQ(CHciCommand::CreateCommandFromArchive(in, &read), 0u);
    std::unique_ptr<CHciCommand> owned(read);
    EXPECT_TRUE(read->IsA(u"CHciCommand"));
    EXPECT_EQ(read->GetOpCode().GetOpCode(), 0x1234);
    EXPECT_EQ(read->GetOpCode().GetOgf(), 0x04);
    EXPECT_EQ(read->GetOpCode().GetOcf(), 0x234);

    std::vector<BYTE> event = {0xFF, 0x01, 0x42};
    SArchive eventIn(event.data(), ARC_MODE_LOAD, static_cast<DWORD>(event.size()));
    CHciEvent* readEvent = nullptr;
    ASSERT_EQ(CHciEvent::CreateEventFromArchive(eventIn, &readEvent), 0u);
    std::unique_ptr<CHciEvent> ownedEvent(readEvent);
    EXPECT_TRUE(readEvent->IsA(u"CHciEvent"));
    EXPECT_EQ(readEvent->GetEventCode(), 0xFF);
}

TEST(StackParlexHci, FactoriesGiveNoObjectForAShortPacket) {
    // In order: nothing at all, half an opcode, an opcode without its length, and a length of 5
    // with only two parameter bytes behind it.
    const std::vector<BYTE> cases[] = {{}, {0x01}, {0x01, 0x04}, {0x01, 0x04, 0x05, 0x33, 0x8B}};
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        std::vector<BYTE> copy = bytes;
        SArchive in(copy.data(), ARC_MODE_LOAD, static_cast<DWORD>(copy.size()));
        // The pointer starts out as a non-null marker that is never dereferenced, so the null
        // check proves that the factory itself clears the output on failure.
        CHciCommand* command = reinterpret_cast<CHciCommand*>(1);
        EXPECT_NE(CHciCommand::CreateCommandFromArchive(in, &command), 0u);
        EXPECT_EQ(command, nullptr);
    }
    // The length byte promises four parameter bytes and one is present.
    std::vector<BYTE> event = {0x0E, 0x04, 0x01};
    SArchive in(event.data(), ARC_MODE_LOAD, static_cast<DWORD>(event.size()));
    CHciEvent* read = reinterpret_cast<CHciEvent*>(1);
    EXPECT_EQ(CHciEvent::CreateEventFromArchive(in, &read), static_cast<DWORD>(ARC_ERR_END_OF_BUFFER));
    EXPECT_EQ(read, nullptr);
}

TEST(StackParlexHci, InquiryCommandHasTheStandardLayout) {
    CHciInquiryCommand inquiry;
    CHciLap lap;
    lap.GetLap()[0] = 0x9E;  // the general inquiry access code, most significant byte first
    lap.GetLap()[1] = 0x8B;
    lap.GetLap()[2] = 0x33;
    // The byte array runs most significant first, the reverse of the wire order checked further
    // down.
    EXPECT_EQ(lap.GetValue(), 0x9E8B33u);
    inquiry.SetLap(lap);
    inquiry.SetInquiryLength(8);
    // Opcode 0x0401 (link control, inquiry), 5 parameter bytes, LAP least
    // significant byte first, length, no response limit.
    EXPECT_EQ(Store(inquiry), (std::vector<BYTE>{0x01, 0x04, 0x05, 0x33, 0x8B, 0x9E, 0x08, 0x00}));
    EXPECT_EQ(inquiry.GetLap().GetValue(), 0x9E8B33u);
}

TEST(StackParlexHci, TypedFieldsSitAtTheirOffsets) {
    CHciWriteAuthenticationEnableCommand enable;
    enable.SetAuthenticationEnable(1);
    // Opcode 0x0C20 goes out as 20 0C, followed by a length of 1 and the value.
    EXPECT_EQ(Store(enable), (std::vector<BYTE>{0x20, 0x0C, 0x01, 0x01}));

    CHciCommandCompleteEvent complete;
    complete.SetNumHciCommandPackets(1);
    complete.SetCommandOpCode(0x1009);
    const BYTE returned[] = {0x00, 0x45, 0x23, 0x01, 0x5B, 0x02, 0x00};
    // The return parameters follow the packet count and the opcode, so the total length is 1 + 2 +
    // 7 = 10, the 0x0A in the expected bytes.
    ASSERT_TRUE(complete.SetReturnParameters(returned, sizeof(returned)));
    EXPECT_EQ(Store(complete),
              (std::vector<BYTE>{0x0E, 0x0A, 0x01, 0x09, 0x10, 0x00, 0x45, 0x23, 0x01, 0x5B, 0x02, 0x00}));

    CHciConnectionRequestEvent request;
    request.SetAddress(CBdAddress(0x012345, 0x5B, 0x0002));
    request.SetClassOfDevice(CHciClassOfDevice(0x5A020C));
    request.SetLinkType(1);
    EXPECT_EQ(Store(request),
              (std::vector<BYTE>{0x04, 0x0A, 0x45, 0x23, 0x01, 0x5B, 0x02, 0x00, 0x0C, 0x02, 0x5A, 0x01}));
    EXPECT_EQ(request.GetClassOfDevice().GetClass()[0], 0x5A);  // most significant first
    // For 0x5A020C the major class is bits 8 to 12, which gives 2, and the minor class is bits 2
    // to 7, so 0x0C >> 2 = 3.
    EXPECT_EQ(request.GetClassOfDevice().GetMajorClass(), 2u);  // phone
    EXPECT_EQ(request.GetClassOfDevice().GetMinorClass(), 3u);  // smartphone
}

TEST(StackParlexHci, InquiryResultsAreGroupedByParameter) {
    // The two entries differ in the fields set here, so a value filed under the wrong response is
    // noticed.
    HcmInquiryResult results[2] = {};
    results[0].Address = CBdAddress(0x000001, 0x02, 0x0003).GetAddress();
    results[0].PageScanRepetitionMode = 1;
    results[0].ClassOfDevice.SetValue(0x5A020C);
    results[0].ClockOffset = 0x1234;
    results[1].Address = CBdAddress(0x000004, 0x05, 0x0006).GetAddress();
    results[1].PageScanRepetitionMode = 2;
    results[1].ClassOfDevice.SetValue(0x100114);
    results[1].ClockOffset = 0x5678;
    CHciInquiryResultEvent event;
    ASSERT_TRUE(event.SetResponses(results, 2));
    std::vector<BYTE> bytes = Store(event);
    // Two header bytes, one response count, then 14 bytes for each response: 2 + 1 + 28 = 31.
    ASSERT_EQ(bytes.size(), 2u + 1 + 2 * 14);
    EXPECT_EQ(bytes[2], 2);  // responses
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 3, bytes.begin() + 9),
              (std::vector<BYTE>{0x01, 0x00, 0x00, 0x02, 0x03, 0x00}));  // first address
    // The two six-byte addresses fill bytes 3 to 14, which puts the first repetition mode at 15.
    EXPECT_EQ(bytes[15], 1);                                             // repetition modes after both addresses
    EXPECT_EQ(bytes[16], 2);
    HcmInquiryResult back{};
    ASSERT_TRUE(event.GetResponse(1, &back));
    EXPECT_EQ(CBdAddress(back.Address), CBdAddress(0x000004, 0x05, 0x0006));
    EXPECT_EQ(back.ClassOfDevice.GetValue(), 0x100114u);
    EXPECT_EQ(back.ClockOffset, 0x5678);
    // Indexes start at zero, so 2 is just past the last response.
    EXPECT_FALSE(event.GetResponse(2, &back));
    // Nineteen responses need 1 + 19 * 14 = 267 bytes, more than the one-byte length can express;
    // eighteen need 253.
    std::vector<HcmInquiryResult> tooMany(19);
    EXPECT_FALSE(event.SetResponses(tooMany.data(), 19));
}

TEST(StackParlexHci, NamesTravelAsPaddedUtf8) {
    CHciRemoteNameRequestCompleteEvent event;
    event.SetRemoteName(u"Caf\u00e9");
    // One status byte, six address bytes and a name field of 248 bytes, which is why the name
    // starts at offset 7.
    EXPECT_EQ(event.GetParameterLength(), 255u);
    EXPECT_EQ(std::vector<BYTE>(event.GetParameters() + 7, event.GetParameters() + 13),
              (std::vector<BYTE>{'C', 'a', 'f', 0xC3, 0xA9, 0}));
    WCHAR name[8];
    // The result counts UTF-16 units and not bytes: the name takes five bytes in UTF-8 but four
    // units.
    EXPECT_EQ(event.GetRemoteName(name, 8), 4u);
    EXPECT_EQ(std::u16string(name), u"Caf\u00e9");
    // A name longer than the field is cut on a character boundary.
    std::u16string longName(247, u'x');
    // The 247 one-byte characters leave one byte of the 248, too little for the two bytes of the
    // next character, so the name ends at 247.
    longName += u"\u00e9\u00e9";
    event.SetRemoteName(longName.c_str());
    WCHAR back[300];
    EXPECT_EQ(event.GetRemoteName(back, 300), 247u);
}

TEST(StackParlexHci, DataPacketsHaveTheStandardLayout) {
    const BYTE data[] = {1, 2, 3};
    CHciAcl acl(0x0042, 2, 0, data, 3);
    // The boundary flag sits above the 12-bit handle: 0x0042 | (2 << 12) = 0x2042, stored as 42
    // 20. The data length takes two bytes.
    EXPECT_EQ(Store(acl), (std::vector<BYTE>{0x42, 0x20, 0x03, 0x00, 1, 2, 3}));
    CHciAcl aclBack;
    ASSERT_EQ(Load(aclBack, {0x42, 0x20, 0x03, 0x00, 1, 2, 3}), 0u);
    EXPECT_EQ(aclBack.GetConnectionHandle(), 0x0042);
    EXPECT_EQ(aclBack.GetPacketBoundaryFlag(), 2);
    EXPECT_EQ(aclBack.GetDataLength(), 3);

    CHciSco sco(0x0005, data, 1);
    // A SCO packet has a one-byte length, unlike the two bytes of an ACL packet.
    EXPECT_EQ(Store(sco), (std::vector<BYTE>{0x05, 0x00, 0x01, 1}));
    CHciSco scoBack;
    // The first two bytes read as 0x1005: handle 0x005 with the status flag 1 above it.
    ASSERT_EQ(Load(scoBack, {0x05, 0x10, 0x01, 9}), 0u);
    EXPECT_EQ(scoBack.GetPacketStatusFlag(), 1);
    EXPECT_EQ(scoBack.GetData()[0], 9);

    // A length beyond the bytes present fails before anything is taken.
    CHciAcl shortAcl(7, 0, 0, data, 3);
    // The length field reads 65535 with a single byte behind it.
    EXPECT_EQ(Load(shortAcl, {0x42, 0x20, 0xFF, 0xFF, 1}), static_cast<DWORD>(ARC_ERR_END_OF_BUFFER));
    EXPECT_EQ(shortAcl.GetConnectionHandle(), 7);
    EXPECT_EQ(shortAcl.GetDataLength(), 3);
}

TEST(StackParlexHci, SmallValuesRoundTripInWireOrder) {
    COpCode opCode(0x03, 0x0003);
    // Group 3 shifted up by ten bits is 0x0C00, and command 3 is added below it.
    EXPECT_EQ(opCode.GetOpCode(), 0x0C03);
    EXPECT_EQ(Store(opCode), (std::vector<BYTE>{0x03, 0x0C}));
    COpCode opBack;
    ASSERT_EQ(Load(opBack, {0x03, 0x0C}), 0u);
    EXPECT_EQ(opBack.GetOpCode(), 0x0C03);

    CHciLap lap(0x9E8B00);
    EXPECT_EQ(Store(lap), (std::vector<BYTE>{0x00, 0x8B, 0x9E}));
    CHciLap lapBack;
    ASSERT_EQ(Load(lapBack, {0x33, 0x8B, 0x9E}), 0u);
    EXPECT_EQ(lapBack.GetValue(), 0x9E8B33u);

    CHciClassOfDevice cod(0x5A020C);
    EXPECT_EQ(Store(cod), (std::vector<BYTE>{0x0C, 0x02, 0x5A}));
    CHciClassOfDevice codBack;
    ASSERT_EQ(Load(codBack, {0x14, 0x01, 0x10}), 0u);
    EXPECT_EQ(codBack.GetValue(), 0x100114u);
    EXPECT_EQ(codBack.GetMajorClass(), 1u);
    EXPECT_EQ(codBack.GetMinorClass(), 5u);
    // The service bits start at bit 13, so 0x100114 >> 13 = 0x80.
    EXPECT_EQ(codBack.GetServiceClasses(), 0x80u);  // object transfer
}

TEST(StackParlexHci, ClonesKeepKindAndBytes) {
    const BYTE data[] = {5, 6};
    std::unique_ptr<CHciBase> packets[] = {
        std::make_unique<CHciResetCommand>(), std::make_unique<CHciInquiryCompleteEvent>(),
        std::make_unique<CHciAcl>(1, 2, 0, data, 2), std::make_unique<CHciSco>(3, data, 2)};
    for (auto& packet : packets) {
        std::unique_ptr<CHciBase> copy(packet->Clone());
        ASSERT_TRUE(copy);
        // The stored bytes don't say which kind of packet they are, so the kind is compared on its
        // own.
        EXPECT_EQ(copy->GetPacketKind(), packet->GetPacketKind());
        EXPECT_EQ(Store(*copy), Store(*packet));
    }
}

}  // namespace
