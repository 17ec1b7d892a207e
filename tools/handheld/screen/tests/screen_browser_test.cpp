// The device in a real browser, as a person uses it: `handheld screen` on a
// root, a program started from another invocation of the tool, the page in
// headless chromium showing the program's picture; a tap on its button and
// the action key change it; a wrong secret is refused; the screen turns.
// The page's Start list starts a program, and its Contacts > Receive has the
// inbox server take a card obexftp pushes over the air.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "browser_pipe.h"
#include "host_testing/air_process.h"
#include "host_testing/child_process.h"
#include "screen_tool.h"
#include "host_testing/device.h"

namespace {

using handheld_test::ReadFile;

using handheld_test::Browser;

// Script helpers in the page: the screen picture's pixel at a point (once
// the picture has loaded), and waiting for a condition on it.
const char kHelpers[] = R"JS(
window.pixelAt = (x, y) => {
  const img = document.getElementById('screen');
  if (!img.complete || !img.naturalWidth) return '';
  const c = document.createElement('canvas');
  c.width = img.naturalWidth; c.height = img.naturalHeight;
  const g = c.getContext('2d'); g.drawImage(img, 0, 0);
  const d = g.getImageData(x, y, 1, 1).data;
  return d[0] + ',' + d[1] + ',' + d[2];
};
window.waitFor = async (check) => {
  for (let i = 0; i < 200; ++i) {
    const v = check();
    if (v) return String(v);
    await new Promise(r => setTimeout(r, 50));
  }
  return 'timeout: ' + String(check.last || '');
};
'ready'
)JS";

// The middle of an element of the page, in page coordinates.
bool CenterOf(Browser& browser, const std::string& id, double* x, double* y) {
    std::string place = browser.Evaluate("(() => { const r = document.getElementById('" + id +
                                         "').getBoundingClientRect(); return (r.left + r.width / 2) + ',' + (r.top "
                                         "+ r.height / 2); })()");
    return std::sscanf(place.c_str(), "%lf,%lf", x, y) == 2;
}

class HandheldScreenBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(Browser::kChromium, X_OK) != 0)
            GTEST_SKIP() << Browser::kChromium << " is not installed (tools/install-deps.sh installs it)";
        // The air of these tests is their own.
        std::filesystem::create_directory(Rendezvous());
        std::filesystem::permissions(Rendezvous(), std::filesystem::perms::owner_all);
        ::setenv("HANDHELD_AIR_DIR", Rendezvous().c_str(), 1);
        screen_ = handheld_test::StartScreen(Root(), folder_.path() / "screen.out", &address_);
        ASSERT_FALSE(address_.empty()) << ReadFile(folder_.path() / "screen.out");
    }
    void TearDown() override {
        if (screen_) {
            EXPECT_EQ(screen_->Stop(), 0) << ReadFile(folder_.path() / "screen.out");
        }
        if (program_) {
            EXPECT_EQ(program_->Wait(), 0) << ReadFile(folder_.path() / "run.out");
        }
    }

    std::string Root() const { return (folder_.path() / "device").string(); }
    std::filesystem::path Rendezvous() const { return folder_.path() / "air"; }

    // Another terminal's command on the running device: its output.
    std::string OnTheDevice(const std::vector<std::string>& args) {
        std::vector<std::string> all{"--root", Root()};
        all.insert(all.end(), args.begin(), args.end());
        std::filesystem::path output = folder_.path() / ("command" + std::to_string(commands_++));
        host_testing::ChildProcess(HANDHELD_TOOL, all, output).Wait();
        return ReadFile(output);
    }
    // Opens the page's Start list and taps the entry of `group` named `label`.
    bool TapStartEntry(Browser& browser, const std::string& group, const std::string& label) {
        double x = 0, y = 0;
        if (!CenterOf(browser, "start", &x, &y)) return false;
        browser.Click(x, y);
        std::string id = browser.Evaluate(
            "waitFor(() => { let group = ''; for (const e of document.querySelectorAll('#startlist > *')) {"
            " if (e.tagName === 'H3') group = e.textContent;"
            " else if (group === '" +
            group + "' && e.textContent === '" + label + "') return e.id; } })");
        if (id.rfind("start-", 0) != 0) return false;
        if (!CenterOf(browser, id, &x, &y)) return false;
        browser.Click(x, y);
        return true;
    }

    host_testing::TempDeviceRoot folder_;
    std::unique_ptr<host_testing::ChildProcess> screen_;
    std::unique_ptr<host_testing::ChildProcess> program_;
    std::string address_;
    int commands_ = 0;
};

TEST_F(HandheldScreenBrowser, APersonStartsAProgramAndUsesItInTheBrowser) {
    // Another terminal: handheld run on the same root acts on the running device.
    program_ = std::make_unique<host_testing::ChildProcess>(
        HANDHELD_TOOL, std::vector<std::string>{"--root", Root(), "run", "ScreenSample.exe"},
        folder_.path() / "run.out");
    Browser browser;
    std::string error;
    ASSERT_TRUE(browser.Open(folder_.path() / "profile", address_, &error)) << error;
    ASSERT_EQ(browser.Evaluate(kHelpers), "ready");

    // The program's picture: blue around its button.
    EXPECT_EQ(browser.Evaluate("waitFor(() => pixelAt(10, 10) === '0,0,255')"), "true");
    std::string place = browser.Evaluate(
        "(() => { const r = document.getElementById('screen').getBoundingClientRect();"
        " return r.left + ',' + r.top + ',' + r.width + ',' + r.height; })()");
    double left = 0, top = 0, width = 0, height = 0;
    ASSERT_EQ(std::sscanf(place.c_str(), "%lf,%lf,%lf,%lf", &left, &top, &width, &height), 4) << place;
    EXPECT_EQ(width, 240);  // the real size at 96 dots per inch
    EXPECT_EQ(height, 320);

    // A tap on the button (at 120, 150 on the screen): the program turns green.
    browser.Click(left + 120, top + 150);
    EXPECT_EQ(browser.Evaluate("waitFor(() => pixelAt(10, 10) === '0,160,0')"), "true");

    // The action key under the screen: red.
    double x = 0, y = 0;
    ASSERT_TRUE(CenterOf(browser, "action", &x, &y));
    browser.Click(x, y);
    EXPECT_EQ(browser.Evaluate("waitFor(() => pixelAt(10, 10) === '200,0,0')"), "true");

    // Without the right secret nothing is served and nothing reaches the device.
    EXPECT_EQ(browser.Evaluate("fetch('/0123456789abcdef0123456789abcdef/state').then(r => String(r.status))"), "403");
    EXPECT_EQ(browser.Evaluate("fetch('/0123456789abcdef0123456789abcdef/input', {method: 'POST', body: "
                               "'rotate\\n'}).then(r => String(r.status))"),
              "403");
    EXPECT_EQ(browser.Evaluate("fetch('../state').then(r => String(r.status))"), "403");

    // Rotation: the screen becomes 320 by 240 and the program follows it.
    ASSERT_TRUE(CenterOf(browser, "rotate", &x, &y));
    browser.Click(x, y);
    EXPECT_EQ(browser.Evaluate("waitFor(() => { const i = document.getElementById('screen');"
                               " return i.naturalWidth === 320 && i.naturalHeight === 240"
                               " && pixelAt(310, 230) === '200,0,0'; })"),
              "true");
}

TEST_F(HandheldScreenBrowser, APersonStartsAProgramFromTheStartList) {
    Browser browser;
    std::string error;
    ASSERT_TRUE(browser.Open(folder_.path() / "profile", address_, &error)) << error;
    ASSERT_EQ(browser.Evaluate(kHelpers), "ready");
    // The list holds the device's programs, applets and the contacts program's commands.
    ASSERT_TRUE(TapStartEntry(browser, "Programs", "ScreenSample"));
    EXPECT_EQ(browser.Evaluate("waitFor(() => pixelAt(10, 10) === '0,0,255')"), "true");
    for (const char* group : {"Programs", "Settings", "Contacts"})
        EXPECT_EQ(browser.Evaluate(std::string("fetch('start').then(r => r.json()).then(l => String(l.some(e => "
                                               "e.group === '") +
                                   group + "')))"),
                  "true")
            << group;
    EXPECT_EQ(browser.Evaluate("fetch('start/9999', {method: 'POST'}).then(r => String(r.status))"), "404");
}

// Contacts > Receive on the page: the inbox server waits, a card pushed by
// obexftp over the air becomes a contact of the running device.
TEST_F(HandheldScreenBrowser, APersonReceivesACardPushedOverTheAir) {
    if (!host_testing::HaveObexftp()) GTEST_SKIP() << "obexftp is not installed (tools/install-deps.sh)";
    EXPECT_NE(OnTheDevice({"air", "on"}).find("on the air as"), std::string::npos);
    const std::string exposed = OnTheDevice({"air", "expose", "1", "0"});
    const std::string told = "channel 1 exposed on 127.0.0.1:";
    ASSERT_NE(exposed.find(told), std::string::npos) << exposed;
    const auto port = static_cast<uint16_t>(std::stoul(exposed.substr(exposed.find(told) + told.size())));
    Browser browser;
    std::string error;
    ASSERT_TRUE(browser.Open(folder_.path() / "profile", address_, &error)) << error;
    ASSERT_EQ(browser.Evaluate(kHelpers), "ready");
    ASSERT_TRUE(TapStartEntry(browser, "Contacts", "Receive"));
    const std::filesystem::path card = folder_.path() / "grace.vcf";
    std::ofstream(card, std::ios::binary)
        << "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Hopper;Grace\r\nTEL;WORK:+1 555 0100\r\nEND:VCARD\r\n";
    // The server serves once its reception has begun, which the device's terminal is told.
    ASSERT_TRUE(host_testing::WaitUntil(
        [&] {
            return ReadFile(folder_.path() / "screen.out").find("waiting for a contact or file") != std::string::npos;
        },
        std::chrono::seconds(20)))
        << ReadFile(folder_.path() / "screen.out");
    const std::string pushed = host_testing::RunObexftp(port, {"-U", "none", "-p", card.string()});
    // The reception's answer on the device's terminal, and the contact in the device.
    EXPECT_TRUE(host_testing::WaitUntil(
        [&] { return ReadFile(folder_.path() / "screen.out").find("contact 1\tHopper, Grace") != std::string::npos; },
        std::chrono::seconds(20)))
        << pushed << ReadFile(folder_.path() / "screen.out");
    EXPECT_NE(OnTheDevice({"contacts", "list"}).find("1\tHopper, Grace  +1 555 0100"), std::string::npos);
}

// A high-DPI screen shows at its real size: 480 by 640 pixels at 192 dots
// per inch take the room of 240 by 320 at 96.
TEST_F(HandheldScreenBrowser, AHighDpiScreenShowsAtItsRealSize) {
    std::string address;
    auto fine = handheld_test::StartScreen((folder_.path() / "fine").string(), folder_.path() / "fine.out", &address,
                                           {"--profile", "480x640@192"});
    ASSERT_FALSE(address.empty()) << ReadFile(folder_.path() / "fine.out");
    Browser browser;
    std::string error;
    ASSERT_TRUE(browser.Open(folder_.path() / "profile", address, &error)) << error;
    ASSERT_EQ(browser.Evaluate(kHelpers), "ready");
    EXPECT_EQ(browser.Evaluate("waitFor(() => { const i = document.getElementById('screen');"
                               " const r = i.getBoundingClientRect();"
                               " return i.naturalWidth === 480 && i.naturalHeight === 640"
                               " && r.width === 240 && r.height === 320; })"),
              "true");
    EXPECT_EQ(fine->Stop(), 0) << ReadFile(folder_.path() / "fine.out");
}

// The caption buttons under a person's finger and the screen turning fast: a
// blue window under a command bar (close and ok at its right end), a green
// full-screen dialog whose ok lies on the top bar.
TEST_F(HandheldScreenBrowser, CaptionButtonsAnswerTapsAndBarsFollowTheTurningScreen) {
    program_ = std::make_unique<host_testing::ChildProcess>(
        HANDHELD_TOOL, std::vector<std::string>{"--root", Root(), "run", "ScreenBars.exe"}, folder_.path() / "run.out");
    Browser browser;
    std::string error;
    ASSERT_TRUE(browser.Open(folder_.path() / "profile", address_, &error)) << error;
    ASSERT_EQ(browser.Evaluate(kHelpers), "ready");
    std::string place = browser.Evaluate(
        "(() => { const r = document.getElementById('screen').getBoundingClientRect();"
        " return r.left + ',' + r.top; })()");
    double left = 0, top = 0;
    ASSERT_EQ(std::sscanf(place.c_str(), "%lf,%lf", &left, &top), 2) << place;
    // At 96 dots per inch: the top bar 26 pixels high (navy), the command bar
    // the next 26 (grey), its close button the square at its right end and
    // ok the square before it; the window blue below.
    const std::string kTopBar = "pixelAt(1, 1) === '0,0,128'";
    EXPECT_EQ(browser.Evaluate("waitFor(() => pixelAt(120, 200) === '0,0,255' && pixelAt(100, 30) === "
                               "'192,192,192' && " +
                               kTopBar + ")"),
              "true");

    // The bar's ok: the program opens its full-screen dialog.
    browser.Click(left + 240 - 26 - 13, top + 26 + 13);
    EXPECT_EQ(browser.Evaluate("waitFor(() => pixelAt(120, 200) === '0,160,0')"), "true");
    // Its ok on the top bar, at the bar's right end: the dialog ends.
    browser.Click(left + 222, top + 13);
    EXPECT_EQ(browser.Evaluate("waitFor(() => pixelAt(120, 200) === '0,0,255')"), "true");

    // Two turns at once and back where it was: everything painted again.
    EXPECT_EQ(browser.Evaluate("fetch('input', {method: 'POST', body: 'rotate\\nrotate\\n'})"
                               ".then(r => String(r.status))"),
              "200");
    EXPECT_EQ(browser.Evaluate("waitFor(() => pixelAt(120, 200) === '0,0,255' && pixelAt(100, 30) === "
                               "'192,192,192' && " +
                               kTopBar + ")"),
              "true");
    // Three more: on its side, the bar spans the whole width.
    EXPECT_EQ(browser.Evaluate("fetch('input', {method: 'POST', body: 'rotate\\nrotate\\nrotate\\n'})"
                               ".then(r => String(r.status))"),
              "200");
    EXPECT_EQ(browser.Evaluate("waitFor(() => { const i = document.getElementById('screen');"
                               " return i.naturalWidth === 320 && i.getBoundingClientRect().width === 320"
                               " && pixelAt(250, 30) === '192,192,192'"
                               " && pixelAt(300, 200) === '0,0,255' && " +
                               kTopBar + "; })"),
              "true");

    // The bar's close: the program's window closes and the program ends.
    browser.Click(left + 320 - 13, top + 26 + 13);
    EXPECT_EQ(browser.Evaluate("waitFor(() => pixelAt(160, 150) === '0,128,128')"), "true");
}

TEST_F(HandheldScreenBrowser, APageWithAWrongSecretIsRefused) {
    Browser browser;
    std::string error;
    std::string wrong = address_;
    wrong[wrong.size() - 2] = wrong[wrong.size() - 2] == 'a' ? 'b' : 'a';
    ASSERT_TRUE(browser.Open(folder_.path() / "profile", wrong, &error)) << error;
    ASSERT_EQ(browser.Evaluate(kHelpers), "ready");
    EXPECT_EQ(browser.Evaluate("waitFor(() => document.readyState === 'complete' && document.body.innerText.trim())"),
              "forbidden");
    EXPECT_EQ(browser.Evaluate("String(document.getElementById('screen'))"), "null");
}

}  // namespace
