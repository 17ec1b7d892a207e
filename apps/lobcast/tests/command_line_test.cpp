// The command-line check, the push arguments, the idle routines, the
// animation's frame order and the push target from the service cache.
#include <gtest/gtest.h>

#include <string>

#include <host_testing/device.h>

#include "animation.h"
#include "command_line.h"
#include "idle_service.h"
#include "lobcast_test_support.h"
#include "push_target.h"

namespace {

// `error` is the whole text expected in the buffer, so a line that passes must leave it empty.
struct LineCase {
    const char16_t* line;
    bool passes;
    const char16_t* error;
};

TEST(LobcastCommandLine, CheckTable) {
    // Comes to 247 characters in all, still within the limit of 255; the line of 256 spaces below
    // is one over it.
    const std::u16string longPath = u"-f:\"\\" + std::u16string(230, u'a') + u"\" -bd:\"none\"";
    const std::u16string tooLong(256, u' ');
    // Passing means only that the syntax is known. The empty line and "-x -p" pass here, yet the
    // program entry turns away the first and PostMode finds no mode in the second. Switch letters
    // keep their case in the error text.
    const LineCase cases[] = {
        {u"", true, u""},
        {u"-x", true, u""},
        {u"/x", true, u""},
        {u"-x -p", true, u""},
        {u"  -p  ", true, u""},
        {u"-f:\"\\My Documents\\a.txt\" -bd:\"00.AE.48.00.B0.02\"", true, u""},
        {u"-q", false, u"Unrecognized command line switch 'q'"},
        {u"-x -Q", false, u"Unrecognized command line switch 'Q'"},
        {u"x", false, u"Unrecognized command line option x"},
        {u"-x nope", false, u"Unrecognized command line option nope"},
        {longPath.c_str(), true, u""},
        {tooLong.c_str(), false, u"Command line longer than 255 characters."},
        {u"-f:\"\\a.txt\" -bd:\"00.AE.48.00.B0.02.00.00.00\"", false, u"Device address longer than 23 characters."},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line)));
        // Starts with a '?' so that a check that passes without clearing the buffer is noticed.
        WCHAR error[300] = {u'?'};
        EXPECT_EQ(LcParseCommandLine(c.line, error, 300) != FALSE, c.passes);
        EXPECT_EQ(std::u16string(error), c.error);
    }
}

TEST(LobcastCommandLine, ErrorTextIsBoundedByItsBuffer) {
    WCHAR error[12];
    EXPECT_FALSE(LcParseCommandLine(u"a-very-long-unknown-option", error, 12));
    // Eleven characters and the terminator fill the 12 units.
    EXPECT_EQ(std::u16string(error), u"Unrecognize");
}

struct PushArgsCase {
    const char16_t* line;
    const char16_t* path;
    const char16_t* address;
};

TEST(LobcastPushArgs, PathAndAddressTable) {
    // The path runs to the next quote whether or not it began with one, so the unquoted \bare
    // takes in " -bd:" too. The address also ends at a comma or a space: "12 34" gives 12.
    const PushArgsCase cases[] = {
        {u"-f:\"\\My Documents\\a b.txt\" -bd:\"00.AE.48.00.B0.02\"", u"\\My Documents\\a b.txt", u"00.AE.48.00.B0.02"},
        {u"-bd:\"none\" -f:\"\\x.txt\"", u"\\x.txt", u"none"},
        {u"-f:\"\\x.txt\" -bd:none,more", u"\\x.txt", u"none"},
        {u"-f:\"\\x.txt\" -bd:\"12 34\"", u"\\x.txt", u"12"},
        {u"-f:\"\\no closing quote", u"\\no closing quote", u""},  // runs to the end; no address
        {u"-f:\\bare -bd:\"00.11.22.33.44.55", u"\\bare -bd:", u"00.11.22.33.44.55"},
    };
    for (const PushArgsCase& c : cases) {
        // The '?' shows whether an absent address is really written as empty.
        WCHAR path[kPathUnits] = {u'?'}, address[kAddressUnits] = {u'?'};
        ASSERT_TRUE(LcParsePushArgs(c.line, path, kPathUnits, address, kAddressUnits));
        EXPECT_EQ(std::u16string(path), c.path);
        EXPECT_EQ(std::u16string(address), c.address);
    }
}

TEST(LobcastPushArgs, AnAddressTooLongIsRefusedNotCut) {
    WCHAR path[kPathUnits], address[kAddressUnits];
    EXPECT_FALSE(
        LcParsePushArgs(u"-f:\"\\a\" -bd:\"000000000000000000000000\"", path, kPathUnits, address, kAddressUnits));
    // One part that is too long empties both outputs, even the path "\a" that would fit, so no
    // half-parsed line is left to act on.
    EXPECT_EQ(path[0], 0);
    EXPECT_EQ(address[0], 0);
    // 23 characters still fit.
    EXPECT_TRUE(LcParsePushArgs(u"-bd:\"00000000000000000000000\"", path, kPathUnits, address, kAddressUnits));
    EXPECT_EQ(std::u16string(address).size(), 23u);
}

int g_first = 0, g_second = 0;
void First() { ++g_first; }
void Second() { ++g_second; }

TEST(LobcastIdle, TenSlotsRunInOrderAndUnregisterEmptiesEveryCopy) {
    ASSERT_TRUE(LcIdleStart());
    // The counters are globals and keep their values between runs, so they start from zero here.
    g_first = g_second = 0;
    EXPECT_TRUE(LcIdleRegister(First));
    EXPECT_TRUE(LcIdleRegister(Second));
    // The same routine again takes a third slot, which is why one run calls First twice and Second
    // once.
    EXPECT_TRUE(LcIdleRegister(First));
    LcIdleRun();
    EXPECT_EQ(g_first, 2);
    EXPECT_EQ(g_second, 1);
    // Empties slots 0 and 2 and leaves Second in slot 1, so the next run raises only g_second.
    LcIdleUnregister(First);
    LcIdleRun();
    EXPECT_EQ(g_first, 2);
    EXPECT_EQ(g_second, 2);
    // Second still holds one of the ten slots, so nine more registrations fit and the tenth is
    // refused.
    for (int n = 0; n < kIdleSlots - 1; ++n) EXPECT_TRUE(LcIdleRegister(First));
    EXPECT_FALSE(LcIdleRegister(First));  // no room left
    LcIdleStop();
    // Stopping has emptied the table, so this run calls nothing and g_second stays at 2.
    LcIdleRun();
    EXPECT_EQ(g_second, 2);
}

TEST(LobcastAnimation, FramesRunThroughAndTheLastIsHeld) {
    std::vector<int> frames;
    for (unsigned tick = 0; tick < 14; ++tick) frames.push_back(LcAnimationFrame(tick));
    // Ticks 0 to 9 show their own frame, ticks 10 and 11 hold frame 9, and tick 12 starts again at
    // 0: a cycle of 12 ticks for ten frames.
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 0, 1}));
}

class LobcastPushTarget : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so no test uses the device root of
    // another.
    host_testing::TempDeviceRoot device;
};

TEST_F(LobcastPushTarget, LookupTable) {
    // A 0 has to leave its record without a usable channel value, since a stored DWORD of 0 would
    // count as found. The lookup passes over that record, stops at 0x109 and does not reach 4.
    ASSERT_TRUE(lobcast_test::CacheObjectPush(u"00.AE.48.00.B0.02", {0, 0x109, 4}));
    ASSERT_TRUE(lobcast_test::CacheObjectPush(u"00.11.22.33.44.55", {0}));
    struct Case {
        const char16_t* address;
        DWORD result;
        BYTE channel;
    };
    const Case cases[] = {
        {u"00.AE.48.00.B0.02", kTargetFound, 9},      // the first record with a channel, its low byte
        {u"00.11.22.33.44.55", kTargetNoChannel, 0},  // records, none with a channel
        {u"00.11.22.33.44.66", kTargetNotCached, 0},  // nothing cached
        {u"00.AE.48.00.B0", kTargetBadAddress, 0},    // not an address
        {u"..\\..\\..\\1.0", kTargetBadAddress, 0},   // never part of a key path
    };
    for (const Case& c : cases) {
        // Zeroed for each case, so the expected channel 0 also shows that a failed lookup wrote no
        // channel.
        ObexTpTarget target{};
        EXPECT_EQ(LookupPushTarget(c.address, &target), c.result);
        EXPECT_EQ(target.channel, c.channel);
        if (c.result == kTargetFound) {
            EXPECT_EQ(target.kind, OBTRANSPORT_BLUETOOTH);
            // The address 00.AE.48.00.B0.02 splits from the left: 00.AE is the nap, 48 the uap and
            // 00.B0.02 the lap.
            EXPECT_EQ(target.lap, 0x00B002u);
            EXPECT_EQ(target.uap, 0x48);
            EXPECT_EQ(target.nap, 0x00AE);
        }
    }
}

}  // namespace
