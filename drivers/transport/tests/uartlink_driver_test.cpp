// Uartlink end to end: loaded by the device manager, its port on a pipe or a
// pseudo-terminal, the radio model on the far end, the stack's stand-in on
// top.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <random>
#include <thread>

#include "host_testing/device_rig.h"
#include "host_testing/child_process.h"
#include "host_testing/transport_caller.h"
#include "serial_hooks.h"
#include "uartlink_rig.h"

namespace {

using host_testing::Bytes;
using host_testing::TransportCaller;
using uartlink_test::RigOptions;
using uartlink_test::UartlinkRig;

constexpr DWORD kWait = 10000;
// HCI Reset: opcode 0x0C03 with its low byte first, then a parameter length of zero.
const Bytes kReset = {0x03, 0x0C, 0x00};
// Command Complete with four parameter bytes: one command credit, the opcode 0x0C03 echoed low
// byte first, and status 0 for success.
const Bytes kResetComplete = {0x0E, 0x04, 0x01, 0x03, 0x0C, 0x00};

// Builds an ACL packet with a four-byte little-endian header. The handle must fit in 12 bits,
// because 0x20 puts the packet-boundary flag in the bits above it. Acl(0x002A, 300, 1) starts 2A
// 20 2C 01, since 300 is 0x012C; the payload then counts 1, 2, 3 and wraps from 255 to 0.
Bytes Acl(WORD handle, size_t length, BYTE seed) {
    Bytes p = {static_cast<BYTE>(handle), static_cast<BYTE>(0x20 | (handle >> 8)), static_cast<BYTE>(length),
               static_cast<BYTE>(length >> 8)};
    for (size_t i = 0; i < length; ++i) p.push_back(static_cast<BYTE>(seed + i));
    return p;
}

class RigTest : public ::testing::Test {
protected:
    // May be called twice in one test. The assignment destroys the previous rig, which unloads its
    // devices, before Start loads the new ones; constructing a rig only picks its pipe name.
    void StartRig(RigOptions options) {
        rig_ = std::make_unique<UartlinkRig>(options);
        std::string why;
        ASSERT_TRUE(rig_->Start(&why)) << why;
    }
    // Runs after the test body's locals are gone, so callers declared there have been destroyed
    // before the driver is unloaded.
    void TearDown() override { rig_.reset(); }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A caller comes
    // back even when a check failed.
    std::unique_ptr<TransportCaller> Connect() {
        auto caller = std::make_unique<TransportCaller>();
        EXPECT_TRUE(caller->opened());
        EXPECT_TRUE(caller->OpenLink());
        return caller;
    }
    std::unique_ptr<UartlinkRig> rig_;
};

class UartlinkEndToEnd : public RigTest, public ::testing::WithParamInterface<std::u16string> {
protected:
    // The parameter initialises the first member of RigOptions, the backend; the other options
    // keep their defaults.
    void SetUp() override { StartRig(RigOptions{GetParam()}); }
};

TEST_P(UartlinkEndToEnd, TheLinkComesUpAndACommandIsAnswered) {
    // Auto-reset and created unsignalled before the link opens. The zero-timeout wait after Close
    // then proves that the report was made before Close returned, not some time later.
    HANDLE deinit = CreateEventW(nullptr, FALSE, FALSE, u"Uartlink 0 DEINIT SUCCESS");
    auto caller = std::make_unique<TransportCaller>();
    ASSERT_TRUE(caller->opened());
    uint64_t start = host_testing::DeviceNowMs();
    ASSERT_TRUE(caller->OpenLink());
    // 11000 ms is how long an open waits for a radio that stays silent, so finishing below it
    // means the link came up and the wait did not run out.
    EXPECT_LT(host_testing::DeviceNowMs() - start, 11000u);
    EXPECT_TRUE(rig_->radio()->WaitLinkUp(5000));

    ASSERT_TRUE(caller->SendCommand(kReset));
    EXPECT_EQ(caller->ReadEvent(kWait), kResetComplete);
    // Read Local Version Information, opcode 0x1001. Its answer is 14 bytes: two of event header,
    // three of credit and opcode, one of status, then the version fields, with the manufacturer at
    // offsets 10 and 11. The size is asserted first because those offsets are indexed directly.
    ASSERT_TRUE(caller->SendCommand({0x01, 0x10, 0x00}));
    auto version = caller->ReadEvent(kWait);
    ASSERT_TRUE(version.has_value());
    ASSERT_EQ(version->size(), 14u);
    EXPECT_EQ((*version)[10] | ((*version)[11] << 8), 10) << "manufacturer";
    EXPECT_EQ(rig_->radio()->CommandLog(), (std::vector<uint16_t>{0x0C03, 0x1001}));

    caller->Close();
    EXPECT_EQ(WaitForSingleObject(deinit, 0), WAIT_OBJECT_0) << "the pump and event thread reported their end";
    CloseHandle(deinit);
}

TEST_P(UartlinkEndToEnd, AclTravelsBothWays) {
    auto caller = Connect();
    // A payload of 300 bytes needs both bytes of the length field, which a packet below 256 bytes
    // would leave untested.
    Bytes out = Acl(0x002A, 300, 1);
    ASSERT_TRUE(caller->SendAcl(out));
    // The echo has to be read before the radio sends its own packet, or the next ReadAcl would
    // return the echo instead.
    EXPECT_EQ(caller->ReadAcl(kWait), out) << "looped back by the radio";
    Bytes in = Acl(0x002A, 17, 99);
    rig_->radio()->SendAcl(in);
    EXPECT_EQ(caller->ReadAcl(kWait), in);
}

TEST_P(UartlinkEndToEnd, AVendorCommandGoesToBccmdAndComesBackAsAnEvent) {
    // Guards requests, which both the radio's hook and the test body touch.
    std::mutex lock;
    std::vector<Bytes> requests;
    rig_->radio()->SetVendorHook([&](const Bytes& request) {
        std::lock_guard<std::mutex> guard(lock);
        requests.push_back(request);
        return false;  // and the radio answers
    });
    auto caller = Connect();
    struct Case {
        WORD varid;
        BYTE code;
    } const kCases[] = {{0x481C, 0xFE}, {0x4826, 0xFF}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.varid);
        // Opcode 0xFC00, length, channel descriptor 0xC2, then a BCCMD GETREQ.
        Bytes bccmd = {
            0x00, 0x00, 0x08, 0x00, 0x01, 0x00, static_cast<BYTE>(c.varid), static_cast<BYTE>(c.varid >> 8), 0x00, 0x00,
            1,    2,    3,    4,    5,    6};
        // Four prefix bytes and 16 of BCCMD make 20. The length byte 0x11 is 17, the descriptor
        // plus those 16. Byte 0 stays zero from the vector's initialisation and is the low half of
        // opcode 0xFC00.
        Bytes command(4 + bccmd.size());
        command[1] = 0xFC;
        command[2] = 0x11;
        command[3] = 0xC2;
        std::copy(bccmd.begin(), bccmd.end(), command.begin() + 4);
        ASSERT_TRUE(caller->SendCommand(command));
        auto event = caller->ReadEvent(kWait);
        ASSERT_TRUE(event.has_value());
        // Two bytes of event header, one channel descriptor and the 16 BCCMD bytes make 19; the
        // event's own length byte leaves out the header and so reads 0x11.
        ASSERT_EQ(event->size(), 19u);
        EXPECT_EQ((*event)[0], c.code);
        EXPECT_EQ((*event)[1], 0x11);
        EXPECT_EQ((*event)[2], 0x02);
        EXPECT_EQ((*event)[3], 0x01) << "GETRESP";
        // Skips the event header, the descriptor and the two-byte message type. The type is the
        // one field that differs between request and answer, 0 against 1; the rest must match the
        // request byte for byte.
        EXPECT_EQ(Bytes(event->begin() + 5, event->end()), Bytes(bccmd.begin() + 2, bccmd.end()));
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(requests.back(), bccmd) << "the four prefix bytes stay behind";
    }
    EXPECT_TRUE(rig_->radio()->CommandLog().empty()) << "nothing went on the HCI channel";
    EXPECT_FALSE(caller->SendCommand({0x00, 0xFC, 0x00, 0xC2})) << "a vendor command with nothing after its prefix";
}

TEST_P(UartlinkEndToEnd, ScoBlocksPassTheSegmentationThread) {
    std::mutex lock;
    std::vector<Bytes> packets;
    rig_->radio()->SetScoHook([&](const Bytes& packet) {
        std::lock_guard<std::mutex> guard(lock);
        packets.push_back(packet);
        return true;
    });
    auto caller = Connect();
    Bytes block = {0x06, 0x00, 0xE0, 0x01};  // handle 6, 480 bytes
    for (int i = 0; i < 480; ++i) block.push_back(static_cast<BYTE>(i * 5));
    ASSERT_TRUE(caller->SendScoBlock(block));
    // Segmentation happens on another thread, so the packets may arrive after SendScoBlock has
    // returned. 480 bytes at 60 a packet make eight.
    ASSERT_TRUE(host_testing::WaitUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return packets.size() == 8;
    }));
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(packets[i].size(), 63u);
        // Each packet has a three-byte header before its 60 bytes of audio. Packet 7 must hold
        // block bytes 424 up to 484, the end of the block after its own four-byte header.
        EXPECT_EQ(Bytes(packets[i].begin() + 3, packets[i].end()),
                  Bytes(block.begin() + 4 + static_cast<std::ptrdiff_t>(60 * i),
                        block.begin() + 4 + static_cast<std::ptrdiff_t>(60 * (i + 1))));
    }

    // 34 packets of 60 bytes fill the 2040 bytes of one block; the 35th goes beyond it and must
    // not show up as a second block. Only the first packet carries handle 6, so the block's header
    // reveals which packet named it.
    for (int i = 0; i < 35; ++i) {
        Bytes packet = {static_cast<BYTE>(i == 0 ? 0x06 : 0x09), 0x00, 60};
        for (int k = 0; k < 60; ++k) packet.push_back(static_cast<BYTE>(i + k));
        rig_->radio()->SendSco(packet);
    }
    auto blocks = caller->ReadScoBlocks(kWait);
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].size(), 2044u);
    EXPECT_EQ(blocks[0][0], 0x06) << "the handle of the block's first packet";
    EXPECT_EQ(blocks[0][2] | (blocks[0][3] << 8), 2040);
}

TEST_P(UartlinkEndToEnd, ARadioThatGoesAwayMidTransfer) {
    auto caller = Connect();
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(caller->SendAcl(Acl(1, 200, static_cast<BYTE>(i))));
    // Waits for a few packets to arrive, so that the radio disappears while the transfer is under
    // way and not before it began.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return rig_->radio()->Counts().acl_in >= 5; }));
    rig_->DropRadio();
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(caller->SendAcl(Acl(1, 200, 7))) << "queued for a link that is gone";
    caller->Close();  // every queued request is completed and freed

    std::string why;
    // The driver stays loaded throughout. DropRadio has freed the far end of the line, so a new
    // radio can attach there, and a fresh open has to establish the link from the beginning.
    ASSERT_TRUE(rig_->StartRadio(&why)) << why;
    auto again = Connect();
    ASSERT_TRUE(again->SendCommand(kReset));
    EXPECT_EQ(again->ReadEvent(kWait), kResetComplete);
}

// Runs each end-to-end test once per kind of line. The lambda supplies readable suffixes, giving
// names such as Line/UartlinkEndToEnd.AclTravelsBothWays/Pipe.
INSTANTIATE_TEST_SUITE_P(Line, UartlinkEndToEnd, ::testing::Values(u"pipe", u"pty"),
                         [](const ::testing::TestParamInfo<std::u16string>& info) {
                             return info.param == u"pipe" ? std::string("Pipe") : std::string("Pty");
                         });

// Has no SetUp of its own: each test calls StartRig itself, because several need options other
// than the defaults.
class UartlinkDriver : public RigTest {};

TEST_F(UartlinkDriver, ReceptionResumesAfterTheEventQueueFilled) {
    StartRig(RigOptions{});
    auto caller = Connect();
    // Forty events go out before anything is read, more than the 17 the queue holds. The rest can
    // arrive only if reads that free room set reception going again. Byte 4 carries the event's
    // number, so a loss, a repeat or a swap shows.
    for (BYTE i = 0; i < 40; ++i) rig_->radio()->SendEvent({0x0F, 0x04, 0x00, 0x01, i, 0x00});
    for (BYTE i = 0; i < 40; ++i) {
        SCOPED_TRACE(int(i));
        auto event = caller->ReadEvent(kWait);
        ASSERT_TRUE(event.has_value());
        EXPECT_EQ((*event)[4], i) << "every event, once, in order";
    }
}

TEST_F(UartlinkDriver, AVendorReplyStaysBehindTheEventsBeforeIt) {
    StartRig(RigOptions{});
    auto caller = Connect();
    // Seventeen events fill the queue; the eighteenth and the vendor reply
    // after it both wait for room, in that order.
    const BYTE kQueued = 17;
    // The inclusive bound sends 18 events, numbered 0 to 17; number 17 is the one that finds the
    // queue full.
    for (BYTE i = 0; i <= kQueued; ++i) rig_->radio()->SendEvent({0x0F, 0x04, 0x00, 0x01, i, 0x00});
    const Bytes reply = {0x01, 0x00, 0x08, 0x00, 0x01, 0x00, 0x26, 0x48, 0x00, 0x00, 9};
    rig_->radio()->SendVendor(reply);
    // Delivery keeps arrival order over all channels: once this ACL packet is
    // queued, both waiting packets have reached the driver.
    rig_->radio()->SendAcl(Acl(0x0001, 8, 0x40));
    ASSERT_TRUE(caller->ReadAcl(kWait).has_value());
    for (BYTE i = 0; i <= kQueued; ++i) {
        SCOPED_TRACE(int(i));
        auto event = caller->ReadEvent(kWait);
        ASSERT_TRUE(event.has_value());
        // A vendor reply that overtook the waiting event would show up here with code 0xFF.
        ASSERT_EQ((*event)[0], 0x0F);
        EXPECT_EQ((*event)[4], i);
    }
    auto vendor = caller->ReadEvent(kWait);
    ASSERT_TRUE(vendor.has_value());
    EXPECT_EQ((*vendor)[0], 0xFF);
    EXPECT_EQ(Bytes(vendor->begin() + 3, vendor->end()), reply);
}

TEST_F(UartlinkDriver, ASilentRadioMakesTheOpenFailCleanly) {
    StartRig(RigOptions{});
    rig_->radio()->SetSilent(true);
    {
        // Device time is scaled within this block so that the long wait costs less real time. The
        // elapsed time is read from the device clock as well, so the bound below still applies.
        // The block also ends the failed caller before the next one connects.
        host_testing::ScaledClock fast(25);
        TransportCaller caller;
        ASSERT_TRUE(caller.opened());
        uint64_t start = host_testing::DeviceNowMs();
        EXPECT_FALSE(caller.OpenLink());
        EXPECT_GE(host_testing::DeviceNowMs() - start, 11000u);
        EXPECT_FALSE(caller.SendCommand(kReset)) << "no link, no sends";
    }
    rig_->radio()->SetSilent(false);
    // A failed open must leave the driver able to open again once the radio answers.
    auto caller = Connect();
    ASSERT_TRUE(caller->SendCommand(kReset));
    EXPECT_EQ(caller->ReadEvent(kWait), kResetComplete);
}

TEST_F(UartlinkDriver, WithoutTheSerialNameNoPortIsOpened) {
    RigOptions options;
    options.serial_name = false;
    StartRig(options);
    TransportCaller caller;
    ASSERT_TRUE(caller.opened());
    EXPECT_FALSE(caller.OpenLink());
    // The open must fail before it reaches the port; a count of zero tells that apart from a port
    // that was opened and then gave no link.
    EXPECT_EQ(host::serial::RecordOf(u"COM4:")->opens, 0u);

    // Here the name exists but its port value is empty, which must be refused in the same way as a
    // missing name.
    RigOptions empty;
    empty.port_value = u"";
    StartRig(empty);
    TransportCaller second;
    EXPECT_FALSE(second.OpenLink());
    EXPECT_EQ(host::serial::RecordOf(u"COM4:")->opens, 0u);
}

TEST_F(UartlinkDriver, CloseDuringTraffic) {
    StartRig(RigOptions{});
    auto traffic = Connect();
    TransportCaller closer;
    ASSERT_TRUE(closer.opened()) << "the same instance, from the same process";
    std::atomic<int> rounds{0};
    // Sends and polls with a zero timeout until a send is refused. The limit of 5000 rounds ends
    // the thread even if the close never stops the traffic.
    std::thread worker([&] {
        for (int i = 0; i < 5000; ++i) {
            if (!traffic->SendAcl(Acl(3, 100, static_cast<BYTE>(i)))) break;
            traffic->Read(host_testing::btd::kReadAcl, 0);
            ++rounds;
        }
    });
    // Fifty finished rounds show that the worker is in full flow before the other handle closes.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return rounds >= 50; }));
    closer.Close();  // shuts the transport down while the worker's calls run
    worker.join();
    // Fewer than 5000 rounds means that the loop left through a refused send and did not run to
    // its limit.
    EXPECT_LT(rounds.load(), 5000);
    EXPECT_FALSE(traffic->SendAcl(Acl(3, 10, 0)));
}

TEST_F(UartlinkDriver, ASecondProcessIsRefusedWhileTheFirstRuns) {
    StartRig(RigOptions{});
    host_testing::TestProcess stack(u"stack.exe");
    // Declared outside the lambda so that the owner's handle stays open after Run returns, through
    // all the attempts that follow.
    std::unique_ptr<TransportCaller> owner;
    stack.Run([&] { owner = Connect(); });
    ASSERT_TRUE(owner->SendCommand(kReset));

    host_testing::TestProcess other(u"intruder.exe");
    other.Run([] {
        TransportCaller caller;
        EXPECT_FALSE(caller.opened()) << "ProcessId names the stack, which runs";
    });
    HANDLE extra = INVALID_HANDLE_VALUE;
    stack.Run([&] {
        HANDLE again = CreateFileW(u"BTD1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(again, INVALID_HANDLE_VALUE) << "the same process gets the same instance";
        // Kept open: a close would shut the link down.
        extra = again;
    });
    // The process ends while its handles are still open, so nothing has closed the instance; the
    // next open has to notice that the recorded owner is gone.
    stack.Exit(0);
    other.Run([] {
        TransportCaller caller;
        EXPECT_TRUE(caller.opened()) << "a ProcessId of a process that ended counts as free";
    });
    CloseHandle(extra);
}

// The radio model as its own program (handheld radio --tty) on the slave of
// the port's pseudo-terminal: the same link, across a process boundary.
TEST_F(UartlinkDriver, TheRadioProgramServesAPseudoTerminal) {
    auto tool = host_testing::ExecutableFolder() / "handheld";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "the handheld tool is not built";
    RigOptions options;
    options.backend = u"pty";
    // Leaves the far end of the pseudo-terminal free for the external program.
    options.radio = false;
    StartRig(options);
    std::u16string tty;
    // The port publishes its terminal path under its active key, which is known only once the
    // device manager has loaded it.
    for (const auto& d : host_testing::ListActiveDevices())
        if (d.name == u"COM4:")
            tty = host_testing::RegistryString(HKEY_LOCAL_MACHINE, d.active_key, u"TtyPath").value_or(u"");
    ASSERT_FALSE(tty.empty());
    // The tool gets a device root of its own in the temporary folder: its
    // default is in the user's home.
    auto scratch =
        std::filesystem::temp_directory_path() / ("uartlink-radio-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(scratch / "root");
    auto log = scratch / "radio.log";
    {
        host_testing::ChildProcess radio(tool,
                                         {"--root", (scratch / "root").string(), "radio", "--tty",
                                          std::string(tty.begin(), tty.end()), "--seconds", "60"},
                                         log);
        // Checked with EXPECT, not ASSERT, so that the temporary folder is still removed when the
        // program fails to start.
        EXPECT_TRUE(radio.started());
        if (radio.started()) {
            auto caller = Connect();
            EXPECT_TRUE(caller->SendCommand(kReset));
            EXPECT_EQ(caller->ReadEvent(kWait), kResetComplete);
            caller->Close();
            EXPECT_EQ(radio.Stop(), 0);
        }
    }
    std::error_code ec;
    // The error_code overload does not throw, so a folder that cannot be removed does not fail the
    // test.
    std::filesystem::remove_all(scratch, ec);
}

TEST_F(UartlinkDriver, EntryPointsRefuseOtherContexts) {
    StartRig(RigOptions{});
    // The rig has the driver loaded already, so this adds a reference to the same module, and the
    // calls below meet its running instance. FreeLibrary gives that reference back.
    HMODULE module = LoadLibraryW(u"Uartlink.dll");
    ASSERT_NE(module, nullptr);
    using Init = DWORD_PTR (*)(LPCWSTR, LPCVOID);
    using Context = BOOL (*)(DWORD_PTR);
    using Open = DWORD_PTR (*)(DWORD_PTR, DWORD, DWORD);
    auto init = reinterpret_cast<Init>(GetProcAddressW(module, u"BTD_Init"));
    auto deinit = reinterpret_cast<Context>(GetProcAddressW(module, u"BTD_Deinit"));
    auto close = reinterpret_cast<Context>(GetProcAddressW(module, u"BTD_Close"));
    auto open = reinterpret_cast<Open>(GetProcAddressW(module, u"BTD_Open"));
    ASSERT_TRUE(init && deinit && close && open);
    EXPECT_EQ(init(rig_->driver_active_key().c_str(), nullptr), 0u) << "one instance";
    const DWORD_PTR bogus = 0x1234;
    // Cleared before each call so that an error code left by an earlier one cannot satisfy the
    // check.
    SetLastError(0);
    EXPECT_FALSE(deinit(bogus));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_EQ(open(bogus, 0, 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(close(bogus));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    FreeLibrary(module);

    TransportCaller caller;
    BYTE buffer[8];
    // Starts at a value other than zero, so that the zero checked below must have been written by
    // ReadFile.
    DWORD n = 99;
    SetLastError(0);
    EXPECT_TRUE(ReadFile(caller.handle(), buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(n, 0u) << "no data through ReadFile";
    EXPECT_EQ(SetFilePointer(caller.handle(), 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    DWORD returned;
    EXPECT_FALSE(caller.Control(host_testing::btd::kReadEvent, nullptr, 0, buffer, sizeof buffer, &returned))
        << "reads before IOCTL_BTD_OPEN find no queue";
}

}  // namespace
