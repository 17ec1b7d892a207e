// The page's Start list on the web side: the device's entries as JSON (text
// escaped), an entry started by its place, and anything else refused
// without starting anything; a server without a list lists nothing.
#include <gtest/gtest.h>
#include <httplib.h>

#include "host_testing/device.h"
#include "host_testing/screen_driver.h"
#include "screen/screen_server.h"

namespace {

using handheld::screen::StartEntry;

// A device's list that records what the page started.
class RecordedStartList final : public handheld::screen::StartList {
public:
    std::vector<StartEntry> Entries() override {
        // The second label holds a quote, a backslash and a line feed, so one entry exercises each
        // of the escapes the expected JSON below spells out.
        return {{"Programs", "Peerview"}, {"Settings", "a \"quoted\\\" name\n"}, {"Contacts", "Receive"}};
    }
    bool Start(size_t index) override {
        // The bound matches the three entries above. A refused index is not recorded, so `started`
        // holds accepted starts alone.
        if (index >= 3) return false;
        started.push_back(index);
        return true;
    }
    std::vector<size_t> started;
};

class HandheldScreenStartList : public ::testing::Test {
protected:
    std::string Base(handheld::screen::ScreenServer& server) {
        return server.Address().substr(server.Address().find('/', 7));
    }

    host_testing::ScopedScreen screen_{240, 320};
    handheld::screen::ScreenFrames frames_;
    handheld::screen::TouchPanel panel_;
    RecordedStartList list_;
};

TEST_F(HandheldScreenStartList, ListsTheEntriesAndStartsOneByItsPlace) {
    handheld::screen::ScreenServer server(&frames_, &panel_, &list_);
    std::string error;
    // Port 0 lets the system pick a free port, so the client has to ask the server which one it
    // got.
    ASSERT_TRUE(server.Start(0, &error)) << error;
    httplib::Client client("127.0.0.1", server.port());
    auto listed = client.Get(Base(server) + "start");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->status, 200);
    EXPECT_EQ(listed->body,
              "[{\"group\":\"Programs\",\"label\":\"Peerview\"},"
              "{\"group\":\"Settings\",\"label\":\"a \\\"quoted\\\\\\\" name\\u000a\"},"
              "{\"group\":\"Contacts\",\"label\":\"Receive\"}]");
    // Indexes 2 and 0 are valid and posted out of order; 3 is the first index past the end. The
    // others are not plain indexes: "00001" is refused although it would read as 1, and "1/2"
    // although it begins with a valid place.
    struct Case {
        std::string path;
        int status;
    } cases[] = {
        {"start/2", 200}, {"start/0", 200},  {"start/3", 404}, {"start/00001", 404},
        {"start/x", 404}, {"start/-1", 404}, {"start/", 404},  {"start/1/2", 404},
    };
    for (const Case& c : cases) {
        auto answer = client.Post(Base(server) + c.path, "", "text/plain");
        ASSERT_TRUE(answer) << c.path;
        EXPECT_EQ(answer->status, c.status) << c.path;
    }
    // Two starts in the order posted show that none of the refused paths reached an entry, in
    // particular that "00001" and "1/2" did not start entry 1.
    EXPECT_EQ(list_.started, (std::vector<size_t>{2, 0}));
    // Not without the secret.
    auto refused = client.Post("/0123456789abcdef0123456789abcdef/start/1", "", "text/plain");
    // Entry 1 exists, so it is the wrong secret that earns the 403, unlike the 404 of a bad place.
    // The count below shows that nothing was started on the way.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 403);
    EXPECT_EQ(list_.started.size(), 2u);
}

TEST_F(HandheldScreenStartList, WithoutAListNothingIsListedOrStarted) {
    handheld::screen::ScreenServer server(&frames_, &panel_);
    std::string error;
    ASSERT_TRUE(server.Start(0, &error)) << error;
    httplib::Client client("127.0.0.1", server.port());
    auto listed = client.Get(Base(server) + "start");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->body, "[]");
    auto started = client.Post(Base(server) + "start/0", "", "text/plain");
    ASSERT_TRUE(started);
    // Place 0 would be the first to exist in a list with entries; without a list even that is not
    // found.
    EXPECT_EQ(started->status, 404);
}

}  // namespace
