// RFCOMM primitives: the 53-class table, constructors and round trips.
#include <gtest/gtest.h>
#include <host_testing/text.h>

#include <memory>
#include <set>

#include "archive_helpers.h"
#include "parlex.h"

namespace {

using stack_test::Load;
using stack_test::Store;

// Checks RFCOMM messages against the library's table, which pairs a service and a primitive number
// with a class. The loops create messages with CRfcCommand::Create, fill them, store them, load
// the bytes into a fresh object of the same class and compare. A message carries only the fields
// named in its GetFields mask, and its bytes hold neither service nor primitive, so the reader
// must already know which class to create. Fixed byte lists then pin down the constructors, the
// copying of data and short input.
struct Row {
    const char16_t* name;
    DWORD service;
    DWORD primitive;
};

// The table has five columns, and the layout and base class are dropped here.
#define ROW(Class, Service, Primitive, Layout, Base) {u"" #Class, Service, Primitive},
constexpr Row kTable[] = {PARLEX_RFC_PRIMITIVES(ROW)};
#undef ROW

using host_testing::Narrow;

// Sets every field to a distinct value, whether the class carries it or not.
void FillAllFields(CRfcCommand& message) {
    const BYTE data[] = {0xDE, 0xAD, 0xBE, 0xEF};
    CRfcCommand* p = &message;
    p->SetChannel(5);
    p->SetAddress(CBdAddress(0x012345, 0x5B, 0x0002));
    p->SetAccept(TRUE);
    p->SetFrameSize(127);
    p->SetFlag(TRUE);
    p->SetPriority(7);
    // Even signals are on and odd ones off, so two neighbours that change places are noticed.
    for (DWORD i = 0; i < RFC_SIGNAL_COUNT; ++i) p->SetSignal(i, i % 2 == 0);
    // Data can be set only on the data classes; for the others the cast gives null and the step is
    // skipped.
    if (auto* d = dynamic_cast<CRfcData*>(p)) d->SetData(sizeof(data), data);
}

TEST(StackParlexRfc, TheTableHoldsFiftyThreeDistinctPairs) {
    std::set<std::pair<DWORD, DWORD>> pairs;
    // The set merges equal pairs, so the count below is of distinct pairs and not of rows.
    for (const Row& row : kTable) pairs.insert({row.service, row.primitive});
    EXPECT_EQ(pairs.size(), 53u);
}

TEST(StackParlexRfc, CreateBuildsTheClassOfEveryListedPairAndNothingElse) {
    // Walks 21 * 6 = 126 pairs, so pairs without a row are tried as well and must give no object.
    for (DWORD service = 0; service <= 20; ++service) {
        for (DWORD primitive = 1; primitive <= 6; ++primitive) {
            const Row* row = nullptr;
            for (const Row& r : kTable)
                if (r.service == service && r.primitive == primitive) row = &r;
            std::unique_ptr<CRfcCommand> message(CRfcCommand::Create(service, primitive));
            SCOPED_TRACE(testing::Message() << service << "/" << primitive);
            if (row == nullptr) {
                EXPECT_FALSE(message);
                continue;
            }
            ASSERT_TRUE(message);
            EXPECT_TRUE(message->IsA(row->name));
            EXPECT_EQ(message->GetServiceType(), service);
            EXPECT_EQ(message->GetPrimitive(), primitive);
        }
    }
    // The examples of the stack access driver's table.
    EXPECT_FALSE(std::unique_ptr<CRfcCommand>(CRfcCommand::Create(6, 2)));
    // Written as plain numbers, this pair also catches a change in the table itself, which the
    // loop above would simply follow.
    std::unique_ptr<CRfcCommand> lost(CRfcCommand::Create(16, 5));
    ASSERT_TRUE(lost);
    EXPECT_TRUE(lost->IsA(u"CRfcLostLinkIndication"));
}

TEST(StackParlexRfc, EveryClassRoundTripsItsFields) {
    for (const Row& row : kTable) {
        SCOPED_TRACE(Narrow(row.name));
        std::unique_ptr<CRfcCommand> message(CRfcCommand::Create(row.service, row.primitive));
        FillAllFields(*message);
        std::vector<BYTE> bytes = Store(*message);
        // The target starts with default fields, so what it holds after the load came from the
        // bytes.
        std::unique_ptr<CRfcCommand> back(CRfcCommand::Create(row.service, row.primitive));
        ASSERT_EQ(Load(*back, bytes), 0u);
        EXPECT_EQ(Store(*back), bytes);
        DWORD fields = message->GetFields();
        if (fields & RFC_FIELD_CHANNEL) {
            EXPECT_EQ(back->GetChannel(), 5);
        }
        if (fields & RFC_FIELD_ADDRESS) {
            EXPECT_EQ(back->GetAddress(), CBdAddress(0x012345, 0x5B, 0x0002));
        }
        if (fields & RFC_FIELD_ACCEPT) {
            EXPECT_TRUE(back->GetAccept());
        }
        if (fields & RFC_FIELD_FRAME_SIZE) {
            EXPECT_EQ(back->GetFrameSize(), 127);
        }
        if (fields & RFC_FIELD_SIGNALS) {
            EXPECT_TRUE(back->GetDtr() && !back->GetDsr() && back->GetRts());
        }
        if (fields & RFC_FIELD_DATA) {
            // The static cast is valid because the data bit in the mask marks a class derived from
            // CRfcData.
            EXPECT_EQ(static_cast<CRfcData*>(back.get())->GetLength(), 4);
        }
        // Fields the class does not carry do not travel.
        if (!(fields & RFC_FIELD_CHANNEL)) {
            // The sender had its channel set to 5 regardless, so a 0 here shows that the channel
            // was not stored.
            EXPECT_EQ(back->GetChannel(), 0);
        }
        std::unique_ptr<CRfcCommand> copy(message->Clone());
        ASSERT_TRUE(copy);
        EXPECT_TRUE(copy->IsA(row.name));
        EXPECT_EQ(Store(*copy), bytes);
    }
}

TEST(StackParlexRfc, ConstructorsTakeTheLayoutsFields) {
    CRfcStartRequest start(CBdAddress(0x012345, 0x5B, 0x0002));
    EXPECT_EQ(Store(start), (std::vector<BYTE>{0x45, 0x23, 0x01, 0x5B, 0x02, 0x00}));

    CRfcParameterNegotiationRequest negotiation(2, 2048, TRUE, 7);
    // The frame size is least significant byte first: 2048 is 0x0800, stored as 00 08.
    EXPECT_EQ(Store(negotiation), (std::vector<BYTE>{2, 0x00, 0x08, 1, 7}));
    // Accept is TRUE and the flag is FALSE, so mixing up these two neighbouring arguments would
    // fail a check below.
    CRfcParameterNegotiationResponse answer(2, 127, TRUE, FALSE, 7);
    EXPECT_EQ(answer.GetFrameSize(), 127);
    EXPECT_TRUE(answer.IsAccepted());
    EXPECT_FALSE(answer.GetFlag());

    CRfcControlParameterRequest client(1, TRUE, FALSE, TRUE, FALSE, FALSE, FALSE);
    EXPECT_EQ(Store(client), (std::vector<BYTE>{1, 1, 0, 1, 0, 0, 0}));
    CRfcControlParameterResponse server(1, FALSE, TRUE, FALSE, TRUE, FALSE, TRUE, TRUE);
    // The response has one byte more than the request, after the six signals.
    EXPECT_EQ(Store(server), (std::vector<BYTE>{1, 0, 1, 0, 1, 0, 1, 1}));

    CRfcPortEmulationResponse port(3, 115200, 8, 0, 0, 0, TRUE);
    EXPECT_EQ(port.GetPortSpeed(), 115200u);
    EXPECT_EQ(port.GetDataBits(), 8);

    CRfcServiceNegotiationResponse services(3, 0x01, 0x02, TRUE);
    EXPECT_EQ(services.GetServiceList(), 0x01);
    EXPECT_EQ(services.GetVoiceCodecList(), 0x02);
}

TEST(StackParlexRfc, DataIsCopiedIn) {
    BYTE buffer[] = {1, 2, 3};
    CRfcDataRequest request(1, 3, buffer);
    buffer[0] = 9;  // the caller reuses its buffer at once
    EXPECT_EQ(request.GetData()[0], 1);
    EXPECT_EQ(request.GetLength(), 3);
    // Channel, a two-byte length with the low byte first, then the data.
    EXPECT_EQ(Store(request), (std::vector<BYTE>{1, 3, 0, 1, 2, 3}));
    CRfcDataIndication empty;
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(Store(empty), (std::vector<BYTE>{0, 0, 0}));
}

TEST(StackParlexRfc, ShortDataFailsWithoutTakingIt) {
    CRfcDataIndication indication(1, 2, reinterpret_cast<const BYTE*>("ok"));
    // The length bytes FF 00 ask for 255 bytes and two are present; the old length of 2 has to
    // survive.
    EXPECT_EQ(Load(indication, {4, 0xFF, 0x00, 1, 2}), static_cast<DWORD>(ARC_ERR_END_OF_BUFFER));
    EXPECT_EQ(indication.GetLength(), 2);
    CRfcEstablishmentConfirm confirm;
    EXPECT_EQ(Load(confirm, {3}), static_cast<DWORD>(ARC_ERR_END_OF_BUFFER));
}

}  // namespace
