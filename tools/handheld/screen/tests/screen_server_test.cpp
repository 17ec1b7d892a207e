// The screen's web side: nothing happens without the secret, frames follow
// the screen, taps reach the window under the point in its own coordinates,
// a press on a list's scroll bar scrolls it, bad input is refused whole, a flood of events is cut at the queue, and
// pop-up menus are chosen from with the stylus and the hardware keys.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <future>
#include <set>

#include "host_testing/device.h"
#include "host_testing/screen_driver.h"
#include "host_testing/window_driver.h"
#include "menus/menu_window.h"
#include "screen/screen_server.h"

namespace {

using handheld::screen::InputEvent;

// Windows titled "capturing" capture the stylus when it goes down on them, as buttons do.
LRESULT CALLBACK Plain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_LBUTTONDOWN) {
        WCHAR title[16] = {};
        GetWindowTextW(hwnd, title, 16);
        if (std::u16string_view(title) == u"capturing") SetCapture(hwnd);
    }
    if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class HandheldScreenServer : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(server_.Start(0, &error)) << error;
        base_ = server_.Address().substr(server_.Address().find('/', 7));
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_.port());
        ui_.Run([&] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = Plain;
            wc.lpszClassName = u"ScreenTestWindow";
            wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
            RegisterClassW(&wc);
            top_ = CreateWindowExW(0, u"ScreenTestWindow", u"top", WS_POPUP | WS_VISIBLE, 10, 40, 200, 100, nullptr,
                                   nullptr, nullptr, nullptr);
            child_ = CreateWindowExW(0, u"ScreenTestWindow", u"child", WS_CHILD | WS_VISIBLE, 20, 20, 50, 30, top_,
                                     nullptr, nullptr, nullptr);
        });
    }
    void TearDown() override {
        ui_.Run([&] { DestroyWindow(top_); });
    }

    // Waits until every input event reached its window's queue and was handled.
    void Settle() {
        panel_.Drain();
        ui_.WaitIdle();
    }
    std::vector<host_testing::MessageLog::Entry> Mouse(HWND hwnd) {
        std::vector<host_testing::MessageLog::Entry> out;
        for (const auto& e : log_.entries())
            if (e.hwnd == hwnd && e.message >= WM_MOUSEMOVE && e.message <= WM_LBUTTONUP) out.push_back(e);
        return out;
    }

    host_testing::ScopedScreen screen_{240, 320};
    host_testing::UiThread ui_{u"screentest.exe"};
    HWND top_ = nullptr;
    HWND child_ = nullptr;
    host_testing::MessageLog log_;
    handheld::screen::ScreenFrames frames_;
    handheld::screen::TouchPanel panel_;
    handheld::screen::ScreenServer server_{&frames_, &panel_};
    std::string base_;  // "/SECRET/"
    std::unique_ptr<httplib::Client> client_;
};

// A port another program holds is named with the cause and what to give instead.
TEST_F(HandheldScreenServer, APortInUseIsRefusedWithCauseAndRemedy) {
    handheld::screen::ScreenFrames frames;
    handheld::screen::TouchPanel panel;
    handheld::screen::ScreenServer second(&frames, &panel);
    std::string error;
    EXPECT_FALSE(second.Start(server_.port(), &error));
    EXPECT_NE(error.find("cannot listen on 127.0.0.1:" + std::to_string(server_.port())), std::string::npos) << error;
    EXPECT_NE(error.find("another program listens on that port"), std::string::npos) << error;
    EXPECT_NE(error.find("--port 0"), std::string::npos) << error;
}

TEST_F(HandheldScreenServer, EveryRequestWithoutTheSecretIsRefusedAndDoesNothing) {
    std::string secret = base_.substr(1, base_.size() - 2);
    std::string wrong = secret;
    wrong.back() = wrong.back() == 'a' ? 'b' : 'a';
    const std::string paths[] = {"/",
                                 "/" + wrong + "/",
                                 "/" + secret,
                                 "/" + wrong + "/state",
                                 "/frame.png",
                                 "/" + secret.substr(1) + "/",
                                 "//" + secret + "/",
                                 "/x" + secret + "/"};
    for (const std::string& path : paths) {
        auto get = client_->Get(path);
        ASSERT_TRUE(get) << path;
        EXPECT_EQ(get->status, 403) << path;
        auto post = client_->Post(path + "input", "down 40 70\nup 40 70\n", "text/plain");
        ASSERT_TRUE(post) << path;
        EXPECT_EQ(post->status, 403) << path;
    }
    Settle();
    EXPECT_TRUE(Mouse(top_).empty());
    EXPECT_TRUE(Mouse(child_).empty());
}

TEST_F(HandheldScreenServer, WithTheSecretServesThePageTheStateAndThePicture) {
    auto page = client_->Get(base_);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("id=\"screen\""), std::string::npos);
    auto state = client_->Get(base_ + "state?since=0");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->status, 200);
    EXPECT_NE(state->body.find("\"width\":240,\"height\":320"), std::string::npos) << state->body;
    auto png = client_->Get(base_ + "frame.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->get_header_value("Content-Type"), "image/png");
    ASSERT_GT(png->body.size(), 24u);
    EXPECT_EQ(png->body.substr(1, 3), "PNG");
    // The picture's size from its header: 240 by 320.
    auto be32 = [&](size_t at) {
        return (static_cast<uint8_t>(png->body[at]) << 24) | (static_cast<uint8_t>(png->body[at + 1]) << 16) |
               (static_cast<uint8_t>(png->body[at + 2]) << 8) | static_cast<uint8_t>(png->body[at + 3]);
    };
    EXPECT_EQ(be32(16), 240);
    EXPECT_EQ(be32(20), 320);
    auto bad = client_->Get(base_ + "state?since=x1");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
}

TEST_F(HandheldScreenServer, ANewFrameFollowsAChangeOfTheScreen) {
    uint64_t before = frames_.Number();
    auto waiting =
        std::async(std::launch::async, [&] { return client_->Get(base_ + "state?since=" + std::to_string(before)); });
    // The window moves (a picture unlike any before it): the screen is drawn afresh.
    ui_.Run([&] { SetWindowPos(top_, nullptr, 30, 180, 0, 0, SWP_NOSIZE | SWP_NOZORDER); });
    auto state = waiting.get();
    ASSERT_TRUE(state);
    std::string expected = "\"frame\":" + std::to_string(before);
    EXPECT_EQ(state->body.find(expected + ","), std::string::npos) << state->body;
    EXPECT_GT(frames_.Number(), before);
}

TEST_F(HandheldScreenServer, ADragReachesTheWindowUnderThePointInItsClientCoordinates) {
    auto sent =
        client_->Post(base_ + "input", "down 35 70\nmove 36 72\nup 37 73\ndown 15 45\nup 15 45\n", "text/plain");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200) << sent->body;
    Settle();
    // The child lies at (30, 60) on the screen; the top-level window at (10, 40).
    auto child = Mouse(child_);
    ASSERT_EQ(child.size(), 3u);
    EXPECT_EQ(child[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(child[0].lParam, MAKELPARAM(5, 10));
    EXPECT_EQ(child[0].wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(child[1].message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(child[1].lParam, MAKELPARAM(6, 12));
    EXPECT_EQ(child[2].message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(child[2].lParam, MAKELPARAM(7, 13));
    auto top = Mouse(top_);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].lParam, MAKELPARAM(5, 5));
}

TEST_F(HandheldScreenServer, AWindowThatCapturedTheStylusGetsItWhereverItGoes) {
    ui_.Run([&] { SetWindowTextW(child_, u"capturing"); });
    // Down on the child, then off it (onto its parent, then the bare desktop), and up there.
    auto sent = client_->Post(base_ + "input", "down 35 70\nmove 15 45\nup 230 300\n", "text/plain");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200) << sent->body;
    Settle();
    auto child = Mouse(child_);
    ASSERT_EQ(child.size(), 3u);
    EXPECT_EQ(child[1].message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(child[1].lParam, MAKELPARAM(-15, -15));
    EXPECT_EQ(child[2].message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(child[2].lParam, MAKELPARAM(200, 240));
    EXPECT_TRUE(Mouse(top_).empty());
}

TEST_F(HandheldScreenServer, TapsOnAListsScrollBarScrollIt) {
    HWND list = ui_.Call([&] {
        HWND made = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 80,
                                    5, 100, 80, top_, nullptr, nullptr, nullptr);
        for (int i = 0; i < 40; ++i) SendMessageW(made, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"row"));
        return made;
    });
    RECT client{};
    GetClientRect(list, &client);
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    const POINT arrow = host_testing::ScreenPointOf(list, client.right + bar / 2, client.bottom - bar / 2);
    const POINT thumb = host_testing::ScreenPointOf(list, client.right + bar / 2, bar + 2);
    std::vector<int> codes;
    // Reads what the list heard; true once `presses` presses have ended.
    auto ended = [&](long presses) {
        codes.clear();
        for (const auto& e : log_.entries())
            if (e.hwnd == list && e.message == WM_VSCROLL) codes.push_back(LOWORD(e.wParam));
        return std::count(codes.begin(), codes.end(), SB_ENDSCROLL) == presses;
    };
    // Each press waits for the last to end: the bar reads the stylus in a
    // loop of its own, which a test's pump must not take it from.
    const std::string x = std::to_string(arrow.x);
    auto sent = client_->Post(
        base_ + "input",
        "down " + x + " " + std::to_string(arrow.y) + "\nup " + x + " " + std::to_string(arrow.y) + "\n", "text/plain");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200) << sent->body;
    ASSERT_TRUE(host_testing::WaitUntil([&] { return ended(1); }));
    sent = client_->Post(base_ + "input",
                         "down " + x + " " + std::to_string(thumb.y) + "\nmove " + x + " 300\nup " + x + " 300\n",
                         "text/plain");
    ASSERT_TRUE(sent);
    ASSERT_TRUE(host_testing::WaitUntil([&] { return ended(2); }));
    Settle();
    EXPECT_EQ(codes, (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL, SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
    const int page = static_cast<int>(client.bottom / SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 40 - page) << "the thumb dragged to the end";
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR) << "no row chosen";
}

TEST_F(HandheldScreenServer, KeysGoToTheFocusWindowAsKeyDownAndUp) {
    ui_.Run([&] {
        SetForegroundWindow(top_);
        SetFocus(child_);
    });
    auto sent = client_->Post(base_ + "input", "key 13\nchar 65\n", "text/plain");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200) << sent->body;
    Settle();
    std::multiset<std::pair<UINT, WPARAM>> keys;
    for (const auto& e : log_.entries())
        if (e.hwnd == child_ && (e.message == WM_KEYDOWN || e.message == WM_KEYUP || e.message == WM_CHAR))
            keys.insert({e.message, e.wParam});
    // TranslateMessage makes the Enter key's WM_CHAR in the program's loop.
    std::multiset<std::pair<UINT, WPARAM>> expected{
        {WM_KEYDOWN, VK_RETURN}, {WM_KEYUP, VK_RETURN}, {WM_CHAR, 0x0D}, {WM_CHAR, 'A'}};
    EXPECT_EQ(keys, expected);
}

TEST_F(HandheldScreenServer, BadInputIsRefusedWholeAndNothingReachesTheDevice) {
    const char* bodies[] = {
        "down 240 10\n",            // off the screen to the right
        "down 10 320\n",            // below it
        "down 35 70\nup 35 999\n",  // one bad line spoils the request
        "down -1 5\n",
        "down 1\n",
        "down 1 2 3\n",
        "tap 1 2\n",
        "key 999\n",
        "key 91\n",
        "char 7\n",
        "char 55296\n",
        "down 0x10 5\n",
        "down 10  5\n",
        "",
        "\n\n",
    };
    for (const char* body : bodies) {
        auto sent = client_->Post(base_ + "input", body, "text/plain");
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->status, 400) << body;
    }
    std::string many;
    for (int i = 0; i <= 64; ++i) many += "move 1 1\n";
    auto flood = client_->Post(base_ + "input", many, "text/plain");
    ASSERT_TRUE(flood);
    EXPECT_EQ(flood->status, 400);
    auto huge = client_->Post(base_ + "input", std::string(100000, 'x'), "text/plain");
    EXPECT_TRUE(!huge || huge->status == 413);
    Settle();
    EXPECT_TRUE(Mouse(top_).empty());
    EXPECT_TRUE(Mouse(child_).empty());
}

// While the screen runs, a program's pop-up menu shows where it asked and
// the stylus chooses from it: a grayed item does nothing, an item with a
// pop-up menu opens that one in its place, a tap off the menu dismisses it.
TEST_F(HandheldScreenServer, APopUpMenuIsChosenFromWithTheStylus) {
    host::SetPopupMenuHandler(host::ChooseFromMenuWindow);
    struct Reset {
        ~Reset() { host::SetPopupMenuHandler(nullptr); }
    } reset;
    HMENU menu = ui_.Call([] {
        HMENU more = CreatePopupMenu();
        AppendMenuW(more, MF_STRING, 21, u"Deeper");
        HMENU m = CreatePopupMenu();
        AppendMenuW(m, MF_STRING | MF_GRAYED, 11, u"Grayed");
        AppendMenuW(m, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"More");
        AppendMenuW(m, MF_STRING, 13, u"Third");
        return m;
    });
    // Opens the menu at (20, 60) on the program's thread; the future is its answer.
    auto open = [&] {
        auto answer = std::make_shared<std::promise<int>>();
        ui_.Start([&, answer] {
            answer->set_value(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_LEFTALIGN, 20, 60, top_, nullptr));
        });
        ui_.WaitIdle();
        return answer->get_future();
    };
    // Taps the middle of row `row` of `rows` equal rows of the menu shown at (20, 60).
    auto tap_row = [&](int row, int rows) {
        HWND shown = handheld::screen::WindowAtPoint(POINT{22, 62});
        RECT client{};
        GetClientRect(shown, &client);
        POINT p{client.right / 2, (2 * row + 1) * client.bottom / (2 * rows)};
        ClientToScreen(shown, &p);
        std::string tap = std::to_string(p.x) + " " + std::to_string(p.y);
        auto sent = client_->Post(base_ + "input", "down " + tap + "\nup " + tap + "\n", "text/plain");
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->status, 200) << sent->body;
        // Settle() handles the tap in a loop nested in the menu's, which then
        // waits on: a message of the test's wakes it, as any would the device's.
        Settle();
        PostMessageW(top_, WM_NULL, 0, 0);
    };

    std::future<int> answer = open();
    HWND shown = handheld::screen::WindowAtPoint(POINT{22, 62});
    ASSERT_NE(shown, top_);
    ASSERT_NE(shown, nullptr);
    tap_row(0, 3);  // grayed
    EXPECT_TRUE(IsWindow(shown));
    tap_row(1, 3);  // "More" opens its own menu of one item
    EXPECT_TRUE(IsWindow(shown));
    tap_row(0, 1);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);  // not a hang
    EXPECT_EQ(answer.get(), 21);
    EXPECT_FALSE(IsWindow(shown));

    answer = open();
    auto off = client_->Post(base_ + "input", "down 230 300\nup 230 300\n", "text/plain");
    ASSERT_TRUE(off);
    Settle();
    PostMessageW(top_, WM_NULL, 0, 0);
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(answer.get(), 0);
    EXPECT_NE(handheld::screen::WindowAtPoint(POINT{22, 62}), shown);
    EXPECT_TRUE(Mouse(top_).empty());  // the taps went to the menu, not under it

    // A menu bar opens its menu on the press: the release of that tap lands
    // off the menu, on the bar, and leaves the menu open for the next tap.
    answer = open();
    auto release = client_->Post(base_ + "input", "up 20 50\n", "text/plain");
    ASSERT_TRUE(release);
    Settle();
    PostMessageW(top_, WM_NULL, 0, 0);
    tap_row(2, 3);  // "Third"
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(answer.get(), 13);
    ui_.Run([&] { DestroyMenu(menu); });
}

// The page's hardware keys work in a menu: the direction pad moves the
// highlight and the action key chooses.
TEST_F(HandheldScreenServer, APopUpMenuIsChosenFromWithTheHardwareKeys) {
    host::SetPopupMenuHandler(host::ChooseFromMenuWindow);
    struct Reset {
        ~Reset() { host::SetPopupMenuHandler(nullptr); }
    } reset;
    HMENU menu = ui_.Call([] {
        HMENU m = CreatePopupMenu();
        AppendMenuW(m, MF_STRING, 11, u"First");
        AppendMenuW(m, MF_STRING | MF_GRAYED, 12, u"Grayed");
        AppendMenuW(m, MF_STRING, 13, u"Third");
        return m;
    });
    auto answer = std::make_shared<std::promise<int>>();
    ui_.Start([&, answer] {
        answer->set_value(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_LEFTALIGN, 20, 60, top_, nullptr));
    });
    ui_.WaitIdle();
    // Down lights First, Down again passes the grayed item, the action key chooses.
    auto sent = client_->Post(base_ + "input", "key 40\nkey 40\nkey 13\n", "text/plain");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200) << sent->body;
    panel_.Drain();
    std::future<int> got = answer->get_future();
    ASSERT_EQ(got.wait_for(std::chrono::seconds(20)), std::future_status::ready);  // not a hang
    EXPECT_EQ(got.get(), 13);
    ui_.Run([&] { DestroyMenu(menu); });
}

TEST(HandheldScreenTouchPanel, AFloodIsCutAtTheQueueAndCounted) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> delivered{0};
    handheld::screen::TouchPanel panel([&](const InputEvent&, HWND*) {
        released.wait();  // the device is busy
        ++delivered;
    });
    std::vector<InputEvent> events(handheld::screen::TouchPanel::kQueueLimit + 100, InputEvent{});
    size_t queued = panel.Submit(events);
    // The worker may already hold the first event: the queue holds the rest.
    EXPECT_GE(queued, handheld::screen::TouchPanel::kQueueLimit);
    EXPECT_LE(queued, handheld::screen::TouchPanel::kQueueLimit + 1);
    EXPECT_EQ(panel.dropped(), events.size() - queued);
    release.set_value();
    panel.Drain();
    EXPECT_EQ(static_cast<size_t>(delivered.load()), queued);
}

}  // namespace
