// Messages to the device window and the device manager, each a window of
// another program (process) found by class and title.
#include <mutex>

#include "host_testing/resource_driver.h"

#include "host_testing/window_driver.h"
#include "peerstore_test_support.h"

namespace peerstore_test {
namespace {

constexpr UINT kProbe = WM_USER + 77;
// Differs from TRUE, 0 and -1, the other results the case table expects, so getting it back proves
// that the window procedure itself replied.
constexpr LRESULT kProbeAnswer = 0x5A5A;
constexpr LRESULT kCopyDataAnswer = 0x7E;

struct Delivery {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::vector<BYTE> payload;  // a copy-data message's bytes
};

std::mutex g_lock;
std::vector<Delivery> g_deliveries;

std::vector<Delivery> Deliveries() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_deliveries;
}

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Creation and other system messages take the default path: recording them would upset the
    // exact counts in the tests, and creating a window needs the default answer to WM_NCCREATE.
    if (message != kProbe && message != WM_COPYDATA) return DefWindowProcW(window, message, wParam, lParam);
    Delivery delivery{window, message, wParam, lParam, {}};
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const BYTE* bytes = static_cast<const BYTE*>(data->lpData);
        // The bytes behind lpData may be read only while the message is being handled, so they are
        // copied here; the recorded lParam must not be followed later.
        delivery.payload.assign(bytes, bytes + data->cbData);
    }
    std::lock_guard<std::mutex> guard(g_lock);
    g_deliveries.push_back(std::move(delivery));
    return message == kProbe ? kProbeAnswer : kCopyDataAnswer;
}

// A program's main window, on its own thread in its own process.
class ProgramWindow {
public:
    ProgramWindow(std::u16string program, std::u16string className, std::u16string title)
        : thread_(std::move(program)), class_(std::move(className)) {
        // The window is created inside thread_ because a window's messages go to the thread that
        // created it. Call hands back the handle, so the lambda has finished by then and may
        // capture title by reference.
        window_ = thread_.Call([&] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = RecordingProc;
            wc.lpszClassName = class_.c_str();
            RegisterClassW(&wc);
            return CreateWindowW(class_.c_str(), title.c_str(), 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        });
    }
    ~ProgramWindow() {
        // DestroyWindow works only on the creating thread, and a class cannot be unregistered
        // while one of its windows exists, hence this order.
        thread_.Run([&] {
            DestroyWindow(window_);
            UnregisterClassW(class_.c_str(), nullptr);
        });
    }
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    HWND window() const { return window_; }
    void WaitIdle() { thread_.WaitIdle(); }

private:
    host_testing::UiThread thread_;
    std::u16string class_;
    HWND window_ = nullptr;
};

class PeerstoreMessages : public PeerstoreTest {
protected:
    void SetUp() override {
        PeerstoreTest::SetUp();
        // The list is global and outlives each test, so leftovers from an earlier one would upset
        // the counts.
        std::lock_guard<std::mutex> guard(g_lock);
        g_deliveries.clear();
    }
};

enum class Target { kDevicesWindow, kDeviceManager };
enum class Form { kPost, kSend };

LRESULT Deliver(Target target, Form form, UINT message, WPARAM wParam, LPARAM lParam) {
    if (target == Target::kDevicesWindow)
        return form == Form::kPost ? PostBtDevicesFolderMessage(message, wParam, lParam)
                                   : SendBtDevicesFolderMessage(message, wParam, lParam);
    return form == Form::kPost ? PostBtDeviceManagerMessage(message, wParam, lParam)
                               : SendBtDeviceManagerMessage(message, wParam, lParam);
}

TEST_F(PeerstoreMessages, EachCallReachesItsWindowOrAnswersForItsAbsence) {
    struct Case {
        Target target;
        Form form;
        bool running;
        LRESULT result;
        bool box;
    };
    // With the target present, a post reports TRUE and a send returns the window's own answer.
    // With it absent, a post gives 0 and a send -1, and only the device manager calls put up a
    // box.
    const Case cases[] = {
        {Target::kDevicesWindow, Form::kPost, true, TRUE, false},
        {Target::kDevicesWindow, Form::kSend, true, kProbeAnswer, false},
        {Target::kDeviceManager, Form::kPost, true, TRUE, false},
        {Target::kDeviceManager, Form::kSend, true, kProbeAnswer, false},
        {Target::kDevicesWindow, Form::kPost, false, 0, false},
        {Target::kDevicesWindow, Form::kSend, false, -1, false},
        {Target::kDeviceManager, Form::kPost, false, 0, true},
        {Target::kDeviceManager, Form::kSend, false, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << static_cast<int>(c.target) << " form "
                                        << static_cast<int>(c.form) << " running " << c.running);
        {
            // The inner scope frees the lock before Deliver: RecordingProc takes the same lock on
            // a window thread, so holding it during a send would leave both threads waiting.
            std::lock_guard<std::mutex> guard(g_lock);
            g_deliveries.clear();
        }
        host_testing::MessageBoxScript boxes;
        // Both programs run, or neither; a window of the right class with
        // another title is never the target.
        std::unique_ptr<ProgramWindow> devices, manager;
        // Shares its class with the device window and its title with the device manager, so a
        // lookup by class alone or by title alone could land here. It exists in every case, and
        // when the programs are absent it must still get no message.
        ProgramWindow decoy(u"decoy.exe", u"ListviewWClass", u"Device Manager");
        if (c.running) {
            devices = std::make_unique<ProgramWindow>(u"peerview.exe", u"ListviewWClass", u"Bluetooth Devices");
            manager = std::make_unique<ProgramWindow>(u"nodeward.exe", u"Device Manager", u"Device Manager");
        }

        EXPECT_EQ(Deliver(c.target, c.form, kProbe, 0x1234, 0x7FFF0001), c.result);
        // A post returns before its window has handled the message, so the list is complete only
        // once the threads are idle. The decoy is waited for too, or a stray post to it could go
        // unseen.
        if (devices) devices->WaitIdle();
        if (manager) manager->WaitIdle();
        decoy.WaitIdle();

        const std::vector<Delivery> got = Deliveries();
        if (c.running) {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].window, c.target == Target::kDevicesWindow ? devices->window() : manager->window());
            EXPECT_EQ(got[0].message, kProbe);
            EXPECT_EQ(got[0].wParam, 0x1234u);
            EXPECT_EQ(got[0].lParam, 0x7FFF0001);
        } else {
            EXPECT_TRUE(got.empty());
        }
        const std::vector<host_testing::RecordedBox> shown = boxes.boxes();
        ASSERT_EQ(shown.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(shown[0].owner, nullptr);
            EXPECT_EQ(shown[0].text, u"Unable to find Device Manager window.");
            EXPECT_EQ(shown[0].caption, u"Status");
            EXPECT_EQ(shown[0].type, static_cast<UINT>(MB_ICONSTOP | MB_TOPMOST));
        }
    }
}

// A wizard tells the device window of a new favourite by copy data, which
// crosses into the other program intact while the send waits.
TEST_F(PeerstoreMessages, CopyDataSentToTheDeviceWindowArrivesWhole) {
    ProgramWindow devices(u"peerview.exe", u"ListviewWClass", u"Bluetooth Devices");
    std::vector<BYTE> payload(80);
    // The values run 1, 4, 7 up to 79 * 3 + 1 = 238, so no two of the 80 bytes agree and a
    // shifted, cut or reordered copy fails the comparison.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<BYTE>(i * 3 + 1);
    COPYDATASTRUCT data{0, static_cast<DWORD>(payload.size()), payload.data()};
    EXPECT_EQ(SendBtDevicesFolderMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), kCopyDataAnswer);
    // No WaitIdle is needed: a send returns after the window procedure has recorded the delivery.
    const std::vector<Delivery> got = Deliveries();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_COPYDATA));
    EXPECT_EQ(got[0].payload, payload);
}

// A translated package finds its programs' windows by its own titles (the
// device window's class stays "ListviewWClass").
TEST_F(PeerstoreMessages, TheWindowsAreFoundByTheTitlesOfThePackagesOwnTable) {
    ProgramWindow devices(u"peerview.exe", u"ListviewWClass", u"Appareils Bluetooth");
    ProgramWindow manager(u"nodeward.exe", u"Gestionnaire Bluetooth", u"Gestionnaire Bluetooth");
    host_testing::MessageBoxScript boxes;
    EXPECT_EQ(SendBtDevicesFolderMessage(kProbe, 1, 2), -1) << "not with the English title";

    // The library stays loaded across the swap, so the sends below succeed only if the titles are
    // looked up again after the first call.
    ASSERT_TRUE(
        host_testing::ReplaceModuleResources(module(), host_testing::ModuleFolder() / "PeerstoreTranslated.res"));
    EXPECT_EQ(SendBtDevicesFolderMessage(kProbe, 1, 2), kProbeAnswer);
    EXPECT_EQ(SendBtDeviceManagerMessage(kProbe, 3, 4), kProbeAnswer);
    EXPECT_EQ(GetCurrentLanguage(), PEERSTORE_LANG_FRENCH);
    // The table goes back before the fatal size check, which could leave the test early;
    // PeerstoreMessages has no TearDown of its own to restore it.
    host_testing::ReplaceModuleResources(module(), host_testing::ModuleFolder() / "Peerstore.res");

    const std::vector<Delivery> got = Deliveries();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].window, devices.window());
    EXPECT_EQ(got[1].window, manager.window());
    EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
}  // namespace peerstore_test
