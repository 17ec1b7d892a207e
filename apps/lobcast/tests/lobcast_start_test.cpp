// Starts of Lobcast.exe that end before any OBEX activity: the command-line
// check, a missing argument and a line that names no mode, each with its
// box and exit code.
#include <gtest/gtest.h>

#include <string>

#include <host_testing/device.h>
#include <host_testing/window_driver.h>

#include "lobcast_test_support.h"

namespace {

struct StartCase {
    std::u16string line;
    long exitCode;
    std::u16string text;
    std::u16string caption;
    UINT type;
    bool owned;  // the box has the (shown) main dialog as owner
};

constexpr UINT kStop = MB_SETFOREGROUND | MB_TOPMOST | MB_ICONHAND;

TEST(LobcastStart, CommandLineTable) {
    host_testing::TempDeviceRoot device;
    const StartCase cases[] = {
        {u"", 0, u"Commandline argument required.", u"Norvane OBEX", kStop, false},
        {u"-q", 1, u"Unrecognized command line switch 'q'", u"Command line parse failed.", 0, false},
        {u"-x junk", 1, u"Unrecognized command line option junk", u"Command line parse failed.", 0, false},
        {u"/x", 0, u"Unknown commandline option!", u"Norvane OBEX", kStop, true},
        {u"-x -p", 0, u"Unknown commandline option!", u"Norvane OBEX", kStop, true},
        {u"-x" + std::u16string(300, u' '), 1, u"Command line longer than 255 characters.",
         u"Command line parse failed.", 0, false},
        {u"-f:\"\\a.txt\" -bd:\"00.AE.48.00.B0.02 but far too long\"", 0, u"", u"", 0, false},
        {u"-f:\"\\a.txt\" -bd:\"00.AE.48.00.B0.02.00.00.00\"", 1, u"Device address longer than 23 characters.",
         u"Command line parse failed.", 0, false},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.line.begin(), c.line.end())));
        host_testing::MessageBoxScript boxes;
        long code = lobcast_test::RunLobcast(c.line);
        if (c.text.empty()) {
            // The address ends at its blank: a well-formed address, nothing
            // cached for it.
            EXPECT_EQ(code, 3);
            EXPECT_TRUE(boxes.boxes().empty());
            continue;
        }
        EXPECT_EQ(code, c.exitCode);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, c.text);
        EXPECT_EQ(boxes.boxes()[0].caption, c.caption);
        EXPECT_EQ(boxes.boxes()[0].type, c.type);
        EXPECT_EQ(boxes.boxes()[0].owner != nullptr, c.owned);
    }
}

}  // namespace

namespace {

// A path whose folder or name the transfer cannot hold ends like one
// without a folder, before anything is sent.
TEST(LobcastStart, PathPartsTooLongForTheTransferEndWithFour) {
    host_testing::TempDeviceRoot device;
    ASSERT_TRUE(lobcast_test::CacheObjectPush(u"00.AE.48.00.B0.02", {1}));
    host_testing::MessageBoxScript boxes;
    const std::u16string longFolder = u"\\" + std::u16string(130, u'd') + u"\\a.txt";
    const std::u16string longName = u"\\" + std::u16string(130, u'n');
    for (const std::u16string& path : {longFolder, longName})
        EXPECT_EQ(lobcast_test::RunLobcast(u"-f:\"" + path + u"\" -bd:\"00.AE.48.00.B0.02\""), 4);
    EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
