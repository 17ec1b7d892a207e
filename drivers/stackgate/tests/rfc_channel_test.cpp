// The RFCOMM channel: primitives rebuilt from requests, and primitives
// serialised back into replies.
#include <corvex.h>
#include <sarchive.h>

#include <memory>
#include <set>

#include "stackgate_harness.h"

namespace sgtest {
namespace {

// Tests the RFCOMM requests of IOCTL_HGW_RFC in both directions between flat frames and primitive
// objects. A send carries a service, a primitive number and serialised fields, from which the
// driver builds an object for the stack; a receive takes a queued object and serialises it into
// the reply. The tests use the same SArchive serialisation to write requests and read replies, so
// the layouts are compared through the classes themselves. Registration comes first, and its
// handle travels in the payload at 20, not in the header's handle field.
class StackgateRfc : public StackgateTest {
protected:
    static DWORD Register(HANDLE h, BYTE channel = 3) {
        Frame f(HGW_RFC_REGISTER);
        f.U8(20, channel);
        DWORD returned = 0;
        EXPECT_TRUE(f.Call(h, IOCTL_HGW_RFC, &returned));
        EXPECT_EQ(f.Message(), 101u);
        EXPECT_EQ(f.Status(), 0u);
        EXPECT_EQ(f.Length(), 4u);
        EXPECT_EQ(returned, 24u);
        return f.D(20);
    }
    // A 104 request carrying a primitive's head and serialised fields.
    static Frame SendRequest(DWORD handle, DWORD service, DWORD primitive, CRfcCommand* fields) {
        Frame f(HGW_RFC_SEND);
        f.U32(20, handle).U32(24, service).U32(28, primitive);
        if (fields != nullptr) {
            // The archive writes into a fixed 2992-byte buffer, which is then cut to the length
            // really used, so the request carries no padding after the fields.
            Bytes body(2992);
            SArchive ar(body.data(), ARC_MODE_STORE, 2992);
            EXPECT_EQ(fields->Serialize(ar), 0u);
            body.resize(ar.GetLength());
            f.Put(32, body);
        }
        return f;
    }
};

struct Pair {
    DWORD service;
    DWORD primitive;
    const char16_t* name;
};
// Expands the shared list of primitives into table rows, keeping service, primitive and class name
// as a UTF-16 string, and dropping layout and base. An entry added to that list is tested without
// changes here.
#define SG_RFC_PAIR(Class, Service, Primitive, Layout, Base) {Service, Primitive, u"" #Class},
const Pair kTable[] = {PARLEX_RFC_PRIMITIVES(SG_RFC_PAIR)};
#undef SG_RFC_PAIR

TEST_F(StackgateRfc, RegisterListensOnTheChannel) {
    HANDLE h = Open();
    DWORD handle = Register(h, 5);
    EXPECT_EQ(Stack().RfcHandleForChannel(5), handle);
    Frame un(HGW_RFC_UNREGISTER);
    un.U32(20, handle);
    DWORD returned = 0;
    ASSERT_TRUE(un.Call(h, IOCTL_HGW_RFC, &returned));
    EXPECT_EQ(un.Message(), 103u);
    EXPECT_EQ(un.Status(), 0u);
    EXPECT_EQ(returned, 20u);
    // 0 means that no handle listens on the channel any more.
    EXPECT_EQ(Stack().RfcHandleForChannel(5), 0u);
    EXPECT_EQ(CountCalls("ReleaseRfcInterface"), 1u);
}

TEST_F(StackgateRfc, RegisterWhenTheInterfaceCannotBeGot) {
    HANDLE h = Open();
    // The failure is planned for one call only, which lets the register at the end succeed.
    Stack().FailCall("GetRfcInterface", CORVEX_ERR_STACK_DOWN, 1);
    Frame f(HGW_RFC_REGISTER, 0x5555);
    f.U8(20, 3);
    ASSERT_TRUE(f.Call(h, IOCTL_HGW_RFC));
    EXPECT_EQ(f.Status(), static_cast<DWORD>(CORVEX_ERR_STACK_DOWN));
    EXPECT_EQ(f.D(20), 0x5555u) << "the frame's handle field, repeated";
    EXPECT_EQ(f.Length(), 4u);
    // Nothing is held: a later register gets the interface.
    Register(h);
}

TEST_F(StackgateRfc, EveryPairOfTheTableBuildsItsClassAndNoOtherDoes) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    // The ranges go through 21 × 6 = 126 combinations, so they also take in pairs that the table
    // does not list.
    for (DWORD service = 0; service <= 20; ++service) {
        for (DWORD primitive = 1; primitive <= 6; ++primitive) {
            const Pair* pair = nullptr;
            for (const Pair& p : kTable)
                if (p.service == service && p.primitive == primitive) pair = &p;
            SCOPED_TRACE(testing::Message() << service << "/" << primitive);
            Stack().ClearCalls();
            // No fields are sent, only the 12 bytes of handle, service and primitive: the class
            // must be chosen from the pair alone.
            Frame f = SendRequest(handle, service, primitive, nullptr);
            ASSERT_TRUE(f.Call(h, IOCTL_HGW_RFC));
            EXPECT_EQ(f.Message(), 105u);
            auto calls = Stack().Calls();
            if (pair == nullptr) {
                // An unknown pair is an answer, not a failed call: DeviceIoControl succeeds and
                // the status carries the refusal.
                EXPECT_EQ(f.Status(), static_cast<DWORD>(HGW_RFC_BAD_MESSAGE));
                EXPECT_TRUE(calls.empty()) << "no call into the stack";
                continue;
            }
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].op, "IRfc::Send");
            ASSERT_NE(calls[0].object, nullptr);
            EXPECT_TRUE(calls[0].object->IsA(pair->name));
        }
    }
}

TEST_F(StackgateRfc, ALostLinkIndicationIsBuiltFromItsFields) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    CRfcLostLinkIndication fields(CBdAddress(0x012345, 0x5B, 0x0002), 0x13);
    Stack().ClearCalls();
    // Service 16 with primitive 5 selects CRfcLostLinkIndication; the archive holds only the field
    // values.
    Frame f = SendRequest(handle, 16, 5, &fields);
    ASSERT_TRUE(f.Call(h, IOCTL_HGW_RFC));
    auto calls = Stack().Calls();
    ASSERT_EQ(calls.size(), 1u);
    // sent points at the object held by calls, so calls has to stay in scope while sent is used.
    auto* sent = dynamic_cast<CRfcCommand*>(calls[0].object.get());
    ASSERT_NE(sent, nullptr);
    EXPECT_TRUE(sent->IsA(u"CRfcLostLinkIndication"));
    EXPECT_EQ(sent->GetAddress(), CBdAddress(0x012345, 0x5B, 0x0002));
    EXPECT_EQ(sent->GetReason(), 0x13);
}

TEST_F(StackgateRfc, ReceiveSerialisesTheQueuedPrimitive) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    const BYTE data[5] = {'h', 'e', 'l', 'l', 'o'};
    ASSERT_EQ(Stack().QueueRfc(handle, new CRfcDataIndication(3, 5, data)), 0u);
    Frame f(HGW_RFC_RECEIVE);
    f.U32(20, handle);
    DWORD returned = 0;
    ASSERT_TRUE(f.Call(h, IOCTL_HGW_RFC, &returned));
    EXPECT_EQ(f.Message(), 107u);
    EXPECT_EQ(f.Status(), 0u);
    EXPECT_EQ(f.D(20), 7u) << "service type: Data";
    EXPECT_EQ(f.D(24), 5u) << "primitive: Indication";
    EXPECT_EQ(returned, 20 + f.Length());
    CRfcDataIndication back;
    // Service and primitive take the first 8 payload bytes, at 20 and 24. The object starts at 28
    // and has the remaining Length() - 8.
    SArchive ar(f.data() + 28, ARC_MODE_LOAD, f.Length() - 8);
    ASSERT_EQ(back.Serialize(ar), 0u);
    EXPECT_EQ(ar.GetLength(), f.Length() - 8) << "the length covers the object exactly";
    EXPECT_EQ(back.GetChannel(), 3);
    ASSERT_EQ(back.GetLength(), 5);
    EXPECT_EQ(Bytes(back.GetData(), back.GetData() + 5), Bytes(data, data + 5));

    // The first receive took the only primitive off the queue, so a second one reports that there
    // is no message and returns just the header.
    Frame none(HGW_RFC_RECEIVE);
    none.U32(20, handle);
    ASSERT_TRUE(none.Call(h, IOCTL_HGW_RFC, &returned));
    EXPECT_EQ(none.Status(), static_cast<DWORD>(CORVEX_ERR_NO_MESSAGE));
    EXPECT_EQ(none.Length(), 0u);
    EXPECT_EQ(returned, 20u);
}

TEST_F(StackgateRfc, APrimitiveTooBigForTheReplyIsNotReportedAsSuccess) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    // 4000 data bytes do not fit in a reply. The archive's error must come through as the status,
    // and the length must stay within the payload limit even then.
    Bytes data(4000, 0x42);
    ASSERT_EQ(Stack().QueueRfc(handle, new CRfcDataIndication(3, 4000, data.data())), 0u);
    Frame f(HGW_RFC_RECEIVE);
    f.U32(20, handle);
    ASSERT_TRUE(f.Call(h, IOCTL_HGW_RFC));
    EXPECT_EQ(f.Status(), static_cast<DWORD>(ARC_ERR_END_OF_BUFFER));
    EXPECT_LE(f.Length(), static_cast<DWORD>(HGW_MAX_PAYLOAD));
}

TEST_F(StackgateRfc, UnregisterReportsTheStacksFailureFirst) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    // The unregister and the release are separate steps: the stack's failure becomes the status,
    // but must not keep the interface from being released, or it would leak.
    Stack().FailCall("IRfc::Unregister", CORVEX_ERR_INVALID_HANDLE, 1);
    Frame un(HGW_RFC_UNREGISTER);
    un.U32(20, handle);
    ASSERT_TRUE(un.Call(h, IOCTL_HGW_RFC));
    EXPECT_EQ(un.Status(), static_cast<DWORD>(CORVEX_ERR_INVALID_HANDLE));
    EXPECT_EQ(CountCalls("ReleaseRfcInterface"), 1u) << "released all the same";
}

TEST_F(StackgateRfc, Op5PassesItsWords) {
    HANDLE h = Open();
    DWORD handle = Register(h);
    Stack().ClearCalls();
    Frame f(HGW_RFC_OP5);
    f.U32(20, handle).U32(24, 0).U32(28, 0);
    ASSERT_TRUE(f.Call(h, IOCTL_HGW_RFC));
    EXPECT_EQ(f.Message(), 109u);
    EXPECT_EQ(f.Length(), 0u);
    auto calls = Stack().Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<ULONG_PTR>{handle, 0, 0}));
    // Compared with the recorded result instead of a fixed number, so the test holds whatever the
    // stack answers to these words.
    EXPECT_EQ(f.Status(), calls[0].result);
}

}  // namespace
}  // namespace sgtest
