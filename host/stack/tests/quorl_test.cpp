// Quorl, the application library, on the loopback air: init pairs, the
// picker over scripted devices (class and service filters, preselection,
// channels from SDP records, cancel), failures, stack events and the
// accessible mode.
#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

#include "corvex_helpers.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/quorl_script.h"
#include "host_testing/window_driver.h"
#include "quorl.h"
#include "sdp_records.h"

namespace {

using namespace stack_test;

// Drives the picker, bonding, stack event and scan mode calls against scripted devices. The
// fixture puts three devices and their SDP records on a scripted stack and opens one QuorlInit,
// which TearDown closes. Tests script answers or failures first, then make the call and compare
// its return code, the request and info structs and the logged prompts. A search that ends without
// a choice still returns 0, so dwPicked is what tells a pick from a cancel. Tests that close the
// fixture's init either reopen it or lean on a surplus QuorlDeinit being accepted.
constexpr DWORD kPhoneClass = 0x500204;    // telephony, object transfer; phone, cellular
constexpr DWORD kPdaClass = 0x100114;      // object transfer; computer, palm-sized
constexpr DWORD kHeadsetClass = 0x200404;  // audio; audio/video, headset
const char16_t kPhone[] = u"00.AE.48.00.00.01";
const char16_t kPda[] = u"00.AE.48.00.00.02";
const char16_t kHeadset[] = u"00.AE.48.00.00.03";

// A handheld with a phone offering Object Push on channel 4, a PDA offering
// Object Push on 7 and File Transfer on 9, and a headset offering neither.
class StackQuorlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The numeric parts spell the address texts above from right to left: 0x000001, 0x48 and
        // 0x00AE become 00.AE.48.00.00.01. The channel numbers recur in the records below, so
        // change both together.
        stack.AddDevice(0x000001, 0x48, 0x00AE, u"Phone", kPhoneClass, {4});
        stack.AddDevice(0x000002, 0x48, 0x00AE, u"Pda", kPdaClass, {7, 9});
        // The headset gets no record at all, so it is listed only by requests that name no service
        // class.
        stack.AddDevice(0x000003, 0x48, 0x00AE, u"Headset", kHeadsetClass, {1});
        // release() hands the raw record over, so the unique_ptr no longer frees it.
        stack->AddRemoteRecord(0x000001, 0x48, 0x00AE, ObexRecord(0x1105, 4, u"OPP").release());
        stack->AddRemoteRecord(0x000002, 0x48, 0x00AE, ObexRecord(0x1105, 7, u"OPP").release());
        stack->AddRemoteRecord(0x000002, 0x48, 0x00AE, ObexRecord(0x1106, 9, u"FTP").release());
        ASSERT_EQ(QuorlInit(), 0u);
    }
    void TearDown() override { QuorlDeinit(); }

    // Keeps the order of the picker, so comparing the result checks the sorting as well as the
    // filtering.
    static std::vector<std::u16string> Listed(const quorl_control::ShownPicker& picker) {
        std::vector<std::u16string> addresses;
        for (const auto& device : picker.devices) addresses.push_back(device.address);
        return addresses;
    }

    // Constructed before quorl and destroyed after it, because members are destroyed in reverse
    // order. The arrow reaches the scripted stack itself, the dot the helpers around it.
    host_testing::StackScript stack;
    host_testing::QuorlScript quorl;
};

TEST_F(StackQuorlTest, InitAndDeinitPairsRepeat) {
    for (int i = 0; i < 3; ++i) {
        // The fixture already holds one init, so each pass takes the count from 1 to 2 and back,
        // never down to 0.
        EXPECT_EQ(QuorlInit(), 0u);
        EXPECT_EQ(QuorlDeinit(), 0u);
    }
    EXPECT_EQ(quorl->OpenInits(), 1u);  // the fixture's own
    EXPECT_EQ(QuorlDeinit(), 0u);
    EXPECT_EQ(QuorlDeinit(), 0u);  // one too many is harmless
    // The request and info are valid here, which leaves the closed library as the reason for the
    // error.
    QrDeviceRequest request{};
    QrDeviceInfo info{};
    EXPECT_EQ(QrGetDevice(&request, &info, nullptr), static_cast<DWORD>(QR_ERR_NOT_INITIALIZED));
    EXPECT_EQ(quorl->Pickers().size(), 0u);
}

TEST_F(StackQuorlTest, InitFailsWhileTheStackIsStoppedAndWhenScripted) {
    stack->Stop();
    EXPECT_EQ(QuorlInit(), static_cast<DWORD>(QR_ERR_STACK_DOWN));
    stack->Start();
    // Makes just the next QuorlInit return 5; the one after it goes through.
    quorl->FailCall("QuorlInit", 5, 1);
    EXPECT_EQ(QuorlInit(), 5u);
    EXPECT_EQ(QuorlInit(), 0u);
    // One init from the fixture plus the single success above. The two failed calls are not
    // counted and so need no QuorlDeinit.
    EXPECT_EQ(quorl->OpenInits(), 2u);
    QuorlDeinit();
}

// What a picker lists for each request: filtered by class and service, the
// channel of the requested service, a found preselection first.
TEST_F(StackQuorlTest, PickerListsWhatTheRequestAsksFor) {
    // One request and the picker it should produce. channels runs parallel to listed and is 0
    // where no service was requested. For the PDA the requested service decides the channel:
    // 0x1105 gives 7, 0x1106 gives 9. The preselection matches without regard to case and moves
    // its device to the front, but never adds one that the filters dropped.
    struct Case {
        DWORD classFilter;
        DWORD serviceClass;
        const char16_t* preselect;
        std::vector<std::u16string> listed;
        std::vector<BYTE> channels;
    } cases[] = {
        {0, 0, nullptr, {kPhone, kPda, kHeadset}, {0, 0, 0}},
        {QR_CLASS_OBJECT_SERVICE, 0x1105, nullptr, {kPhone, kPda}, {4, 7}},
        {QR_CLASS_OBJECT_SERVICE, 0x1106, nullptr, {kPda}, {9}},
        {QR_CLASS_PHONE, 0x1105, nullptr, {kPhone}, {4}},
        {QR_CLASS_AUDIO_SERVICE | QR_CLASS_AUDIO, 0, nullptr, {kHeadset}, {0}},
        {QR_CLASS_IMAGING, 0, nullptr, {}, {}},
        {QR_CLASS_OBJECT_SERVICE, 0x1105, u"00.ae.48.00.00.02", {kPda, kPhone}, {7, 4}},
        {QR_CLASS_OBJECT_SERVICE, 0x1105, u"00.AE.48.00.00.03", {kPhone, kPda}, {4, 7}},  // not listed
        {QR_CLASS_OBJECT_SERVICE, 0x1105, u"", {kPhone, kPda}, {4, 7}},                   // no last pick
        {QR_CLASS_OBJECT_SERVICE, 0x1105, u"00:AE:48:00:00:02", {kPhone, kPda}, {4, 7}},  // not an address text
    };
    for (const Case& c : cases) {
        // Empties the picker log of the previous case; the check for exactly one picker below
        // depends on it.
        quorl->Reset();
        ASSERT_EQ(QuorlInit(), 0u);
        QrDeviceRequest request{};
        request.dwClassFilter = c.classFilter;
        request.dwServiceClass = c.serviceClass;
        request.dwMode = 4;
        request.pszPreselect = c.preselect;
        QrDeviceInfo info{};
        // A value no case expects, so a count that was left unwritten shows, even for the case
        // that lists nothing.
        DWORD count = 99;
        ASSERT_EQ(QrGetDevice(&request, &info, &count), 0u);
        EXPECT_EQ(request.dwPicked, 0u);  // nobody answered: cancelled
        ASSERT_EQ(quorl->Pickers().size(), 1u);
        auto picker = quorl->Pickers()[0];
        EXPECT_EQ(Listed(picker), c.listed) << std::hex << c.classFilter << " " << c.serviceClass;
        EXPECT_EQ(count, c.listed.size());
        std::vector<BYTE> channels;
        for (const auto& device : picker.devices) channels.push_back(device.channel);
        EXPECT_EQ(channels, c.channels);
    }
}

TEST_F(StackQuorlTest, APickFillsTheInfoWithAddressNameAndChannel) {
    // An arbitrary handle value that is only compared with the logged owner afterwards; no such
    // window is created.
    HWND owner = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x1234));
    QrDeviceRequest request{};
    request.hwndOwner = owner;
    request.pszPrompt = u"Send to";
    request.dwClassFilter = QR_CLASS_OBJECT_SERVICE;
    request.dwServiceClass = 0x1106;
    // The answer has to be queued before QrGetDevice, which consumes it during the call.
    quorl.Pick(kPda);
    QrDeviceInfo info;
    // Filling the struct with nonzero bytes proves that the call terminates both strings itself.
    // In a zeroed struct a forgotten terminator would go unnoticed.
    std::fill_n(reinterpret_cast<BYTE*>(&info), sizeof(info), 0xCC);
    ASSERT_EQ(QrGetDevice(&request, &info, nullptr), 0u);
    EXPECT_EQ(request.dwPicked, 1u);
    EXPECT_EQ(std::u16string(info.szAddress), kPda);
    EXPECT_EQ(std::u16string(info.szName), u"Pda");
    // The PDA has two records; asking for 0x1106 selects channel 9 and not the 7 of its Object
    // Push record.
    EXPECT_EQ(info.bChannel, 9u);
    auto picker = quorl->Pickers().at(0);
    EXPECT_EQ(picker.owner, owner);
    EXPECT_EQ(picker.prompt, u"Send to");
    EXPECT_EQ(picker.devices.at(0).name, u"Pda");
}

TEST_F(StackQuorlTest, CancelAndAPickOfAnUnlistedDeviceLeaveTheInfoAlone) {
    QrDeviceRequest request{};
    request.dwServiceClass = 0x1105;
    request.dwPicked = 1;  // a stale word is cleared
    // Zeroed, so an empty szAddress at the end shows that neither call wrote an address.
    QrDeviceInfo info{};
    quorl.CancelPicker();
    ASSERT_EQ(QrGetDevice(&request, &info, nullptr), 0u);
    EXPECT_EQ(request.dwPicked, 0u);
    // The headset is on the air but filtered out by the service class, so picking it counts as no
    // pick and not as an error.
    quorl.Pick(kHeadset);  // offers no Object Push
    ASSERT_EQ(QrGetDevice(&request, &info, nullptr), 0u);
    EXPECT_EQ(request.dwPicked, 0u);
    EXPECT_EQ(info.szAddress[0], 0);
    // Both scripted answers were used up, the one naming an unlisted device included, so none is
    // left to reach a later picker.
    EXPECT_EQ(quorl->UnusedAnswers(), 0u);
}

TEST_F(StackQuorlTest, FailuresOfTheSearchAreTheCallers) {
    QrDeviceRequest request{};
    QrDeviceInfo info{};
    // A scripted code comes back unchanged, whereas the inquiry failure 3409 further down is
    // turned into QR_ERR_SEARCH_FAILED.
    quorl->FailCall("QrGetDevice", 77, 1);
    EXPECT_EQ(QrGetDevice(&request, &info, nullptr), 77u);
    EXPECT_EQ(QrGetDevice(nullptr, &info, nullptr), static_cast<DWORD>(QR_ERR_INVALID_PARAMETER));
    EXPECT_EQ(QrGetDevice(&request, nullptr, nullptr), static_cast<DWORD>(QR_ERR_INVALID_PARAMETER));
    stack->FailCall("IHcmLink::Inquiry", 3409, 1);
    EXPECT_EQ(QrGetDevice(&request, &info, nullptr), static_cast<DWORD>(QR_ERR_SEARCH_FAILED));
    // Comes last because the stack stays stopped for the rest of the test.
    stack->Stop();
    EXPECT_EQ(QrGetDevice(&request, &info, nullptr), static_cast<DWORD>(QR_ERR_STACK_DOWN));
    EXPECT_EQ(quorl->Pickers().size(), 0u);  // no picker when there is no search
}

TEST_F(StackQuorlTest, BondingOffTheAirIsUnreachableAndCancelledPromptsAnswerCancelled) {
    QrDeviceInfo info{};
    std::u16string address = kPhone;
    // Copies the characters without a terminator; the zero initialization of info supplies it.
    std::copy(address.begin(), address.end(), info.szAddress);
    // Starts at a nonzero value so that the 0 expected below must have been written by the call.
    DWORD bonded = 7;
    EXPECT_EQ(QrGetBondedStatus(&info, &bonded), 0u);
    EXPECT_EQ(bonded, 0u);
    EXPECT_EQ(QrPerformBonding(nullptr, &info), static_cast<DWORD>(QR_ERR_CANCELLED));  // no PIN given
    quorl.Pin(u"0000");
    EXPECT_EQ(QrPerformBonding(nullptr, &info), static_cast<DWORD>(QR_ERR_UNREACHABLE));
    // The cancelled attempt was logged as a prompt too: one without a PIN, one answered with 0000.
    ASSERT_EQ(quorl->PinPrompts().size(), 2u);
    EXPECT_EQ(quorl->PinPrompts()[0].address, kPhone);
    // A scripted code of 0 replaces the result as well, which lets a bonding succeed with no
    // device to bond with.
    quorl->FailCall("QrPerformBonding", 0, 1);  // a scripted success
    EXPECT_EQ(QrPerformBonding(nullptr, &info), 0u);
    // An empty address is rejected as a bad parameter before any bonded state is reported.
    QrDeviceInfo bad{};
    EXPECT_EQ(QrGetBondedStatus(&bad, &bonded), static_cast<DWORD>(QR_ERR_INVALID_PARAMETER));
    EXPECT_EQ(QrPerformBonding(nullptr, nullptr), static_cast<DWORD>(QR_ERR_INVALID_PARAMETER));
}

// The picker and the PIN prompt are dialogs a user (here the dialog driver) works.
TEST_F(StackQuorlTest, ThePickerAndThePinPromptAreDialogsTheUserWorks) {
    // From here on the real dialogs open, and the handlers registered with script have to work
    // them. Each handler must be registered before the call that opens its dialog, since that call
    // returns only once the dialog is closed.
    quorl.LeaveDialogsToTheUser();
    host_testing::DialogScript script;
    std::vector<std::u16string> shown;
    std::u16string prompt;
    // Runs while QrGetDevice is still waiting, so it stores what it sees in the locals, which are
    // checked after the call. Control 100 holds the prompt, 101 the device list.
    script.OnDialog(u"Bluetooth Devices", [&](HWND dialog) {
        HWND list = host_testing::FindControl(dialog, 101);
        shown = host_testing::Items(list);
        prompt = host_testing::ControlText(host_testing::FindControl(dialog, 100));
        EXPECT_EQ(host_testing::Selection(list), 0);  // the preselection, first
        // Choosing the second entry shows that the result follows the user's selection and not the
        // preselected PDA.
        host_testing::Choose(list, u"Phone (00.AE.48.00.00.01)");
        host_testing::Click(host_testing::FindControl(dialog, IDOK));
    });
    QrDeviceRequest request{};
    request.pszPrompt = u"Send to:";
    request.dwServiceClass = 0x1105;
    request.pszPreselect = kPda;
    QrDeviceInfo info{};
    ASSERT_EQ(QrGetDevice(&request, &info, nullptr), 0u);
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"Pda (00.AE.48.00.00.02)", u"Phone (00.AE.48.00.00.01)"}));
    EXPECT_EQ(prompt, u"Send to:");
    ASSERT_EQ(request.dwPicked, 1u);
    EXPECT_EQ(std::u16string(info.szAddress), kPhone);
    EXPECT_EQ(info.bChannel, 4u);

    // OK without a PIN keeps the prompt; a typed PIN goes to the bonding
    // (nobody to bond with off the air); Cancel cancels.
    script.OnDialog(u"Bluetooth PIN", [&](HWND dialog) {
        host_testing::Click(host_testing::FindControl(dialog, IDOK));
        EXPECT_TRUE(IsWindowVisible(dialog));
        host_testing::Type(host_testing::FindControl(dialog, 102), u"1234");
        host_testing::Click(host_testing::FindControl(dialog, IDOK));
    });
    // info still holds the phone picked above, so this bonding is aimed at that address.
    EXPECT_EQ(QrPerformBonding(nullptr, &info), static_cast<DWORD>(QR_ERR_UNREACHABLE));
    script.OnDialog(u"Bluetooth PIN",
                    [&](HWND dialog) { host_testing::Click(host_testing::FindControl(dialog, IDCANCEL)); });
    EXPECT_EQ(QrPerformBonding(nullptr, &info), static_cast<DWORD>(QR_ERR_CANCELLED));
    // A handler whose dialog never appeared would still be pending here.
    EXPECT_EQ(script.pending_actions(), 0u);
}

// A window that records the stack events it is posted.
struct EventWindow {
    // Lies in the WM_USER range, so it does not collide with the system messages the window
    // receives while it is created.
    static constexpr UINT kMessage = WM_USER + 77;
    static inline std::mutex mutex;
    // Shared by every EventWindow, so entries do not tell which window heard them. Tests with two
    // windows count the total.
    static inline std::vector<LPARAM> heard;

    // Keeps only lParam, which carries the stack state: in these tests 1 follows a stop, and 2
    // then 3 follow a start.
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == kMessage) {
            std::lock_guard<std::mutex> lock(mutex);
            heard.push_back(lParam);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // A second window registers the same class name again; that registration fails harmlessly, as
    // the class already exists with the same Proc. Creating a window also clears the shared list,
    // dropping what earlier windows heard.
    EventWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = u"QuorlEvents";
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, u"QuorlEvents", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        std::lock_guard<std::mutex> lock(mutex);
        heard.clear();
    }
    ~EventWindow() { DestroyWindow(hwnd); }
    // Returns a copy made under the lock, so callers can compare it without holding the mutex.
    static std::vector<LPARAM> Heard() {
        std::lock_guard<std::mutex> lock(mutex);
        return heard;
    }
    // count is the total since the last window was created, not the number of new notices. After
    // waiting for 1, a test expecting three more waits for 4.
    bool PumpUntilHeard(size_t count) {
        return host_testing::PumpUntil([&] { return Heard().size() >= count; });
    }
    HWND hwnd;
};

TEST_F(StackQuorlTest, StackEventsSayUsableThenFollowTheStack) {
    EventWindow window;
    ASSERT_EQ(QrRequestStackEvents(window.hwnd, EventWindow::kMessage), 0u);
    ASSERT_TRUE(window.PumpUntilHeard(1));
    stack->Stop();
    stack->Start();
    // The initial 3, then 1 from the stop and 2 and 3 from the start make four.
    ASSERT_TRUE(window.PumpUntilHeard(4));
    EXPECT_EQ(EventWindow::Heard(), (std::vector<LPARAM>{3, 1, 2, 3}));
    // The last QuorlDeinit ends the notices.
    QuorlDeinit();
    stack->Stop();
    stack->Start();
    // Notices are posted, so an unwanted one would sit in the queue unseen; pumping until idle
    // brings it out before the count is checked.
    host_testing::PumpUntilIdle();
    EXPECT_EQ(EventWindow::Heard().size(), 4u);
    ASSERT_EQ(QuorlInit(), 0u);  // for the fixture's own Deinit
}

TEST_F(StackQuorlTest, StackEventsOnAStoppedStackSayNotUsable) {
    EventWindow window;
    stack->Stop();
    ASSERT_EQ(QrRequestStackEvents(window.hwnd, EventWindow::kMessage), 0u);
    ASSERT_TRUE(window.PumpUntilHeard(1));
    EXPECT_EQ(EventWindow::Heard()[0], 1);
    stack->Start();
    ASSERT_TRUE(window.PumpUntilHeard(3));
    EXPECT_EQ(EventWindow::Heard(), (std::vector<LPARAM>{1, 2, 3}));
    // A second window asking later hears the state at once too.
    EventWindow later;
    ASSERT_EQ(QrRequestStackEvents(later.hwnd, EventWindow::kMessage), 0u);
    ASSERT_TRUE(later.PumpUntilHeard(1));
    EXPECT_EQ(EventWindow::Heard(), (std::vector<LPARAM>{3}));
    // Asking again changes the message and does not double the notices.
    ASSERT_EQ(QrRequestStackEvents(later.hwnd, EventWindow::kMessage), 0u);
    // The repeated request reports the current state once more, making the list 3, 3.
    ASSERT_TRUE(later.PumpUntilHeard(2));
    stack->Stop();
    // The stop adds one 1 for each of the two windows. Had the repeated request registered the
    // window twice, pumping until idle would bring a fifth entry.
    ASSERT_TRUE(later.PumpUntilHeard(4));
    host_testing::PumpUntilIdle();
    EXPECT_EQ(EventWindow::Heard(), (std::vector<LPARAM>{3, 3, 1, 1}));  // each window once
    EXPECT_EQ(QrRequestStackEvents(nullptr, EventWindow::kMessage), static_cast<DWORD>(QR_ERR_INVALID_PARAMETER));
    quorl->FailCall("QrRequestStackEvents", 9, 1);
    EXPECT_EQ(QrRequestStackEvents(window.hwnd, EventWindow::kMessage), 9u);
}

TEST_F(StackQuorlTest, AccessibleModeSetsTheScanEnableWithoutInit) {
    // Closes the only open init, so both calls below run with the library uninitialized.
    QuorlDeinit();
    EXPECT_EQ(QrSetAccessibleMode(), 0u);
    EXPECT_EQ(QrResetAccessibleMode(), 0u);
    auto calls = stack.CallsTo("IHcmLink::WriteScanEnable");
    ASSERT_EQ(calls.size(), 2u);
    // Bit 0 enables inquiry scan and bit 1 page scan: 3 sets both, and the reset to 2 keeps only
    // page scan.
    EXPECT_EQ(calls[0].args.at(0), 3u);  // discoverable and connectable
    EXPECT_EQ(calls[1].args.at(0), 2u);  // connectable only
    ASSERT_EQ(QuorlInit(), 0u);
}

}  // namespace
