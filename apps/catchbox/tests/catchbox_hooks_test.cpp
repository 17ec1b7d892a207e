// Catchbox's hooks of the OBEX application layer and its role-switch
// setting, compiled in: the progress bar (64-bit arithmetic past 43 MB),
// which received objects go to the import, the reports that drive the
// status dialog, and the device manager's NoRoleSwitch.
#include <gtest/gtest.h>
#include <commctrl.h>
#include <obapp.h>

#include <algorithm>

#include <host_testing/device.h>
#include <host_testing/window_driver.h>

#include "catchbox_test_support.h"
#include "private_messages.h"
#include "program_state.h"
#include "shell_parts.h"

namespace catchbox_test {
namespace {

// The tests call the hooks directly in their own process. The fixture puts plain windows where the
// hooks look for the program's own, and as no message loop runs here, a posted message waits in
// the queue until a test takes it out.
class CatchboxHooks : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        // One load fills both handles, so the single FreeLibrary in TearDown balances it.
        App().module = App().resources = LoadLibraryW(u"Catchbox.dll");
        ASSERT_NE(App().module, nullptr);
        // The progress bar's window class has to be registered before CreateWindowExW can find it
        // by name.
        INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
        ASSERT_TRUE(InitCommonControlsEx(&controls));
        // This popup is the parent of the bar and the list, so destroying it in TearDown destroys
        // them too.
        App().receiveWindow =
            CreateWindowExW(0, u"static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        App().progressBar = CreateWindowExW(0, PROGRESS_CLASSW, u"", WS_CHILD, 0, 0, 100, 10, App().receiveWindow,
                                            nullptr, nullptr, nullptr);
        // A few rows high, so that the newest lines scroll it.
        App().logList = CreateWindowExW(0, u"LISTBOX", u"", WS_CHILD, 0, 0, 100, 40, App().receiveWindow, nullptr,
                                        nullptr, nullptr);
        OBSTORE_SetupInbox();
    }
    void TearDown() override {
        // Window and module are both read from App() here, so they are released before the state
        // is reset.
        DestroyWindow(App().receiveWindow);
        FreeLibrary(App().module);
        ResetProgramState();
    }
    LRESULT Position() const { return SendMessageW(App().progressBar, PBM_GETPOS, 0, 0); }
    // The path posted for import, or empty when none was.
    std::u16string PostedImport() {
        MSG msg;
        // With the same message as lower and upper bound, other messages stay in the queue. Taking
        // the message out leaves nothing behind for the next object of a loop.
        if (!PeekMessageW(&msg, App().receiveWindow, WM_CONVERT_VCF, WM_CONVERT_VCF, PM_REMOVE)) return {};
        WCHAR* path = reinterpret_cast<WCHAR*>(msg.lParam);
        // The receiver of the message owns the path, so it is copied before it is freed.
        std::u16string text = path;
        LocalFree(path);
        return text;
    }
    // The copies add no terminator and check no length. The zeroed entry supplies the terminator,
    // so name and type must each be shorter than their field.
    static ObjectStoreEntry Entry(const std::u16string& name, const std::u16string& type) {
        ObjectStoreEntry entry{};
        name.copy(entry.name, name.size());
        type.copy(entry.type, type.size());
        return entry;
    }

    // Built before SetUp and destroyed after TearDown, so the windows and the inbox set-up live
    // wholly within it.
    host_testing::TempDeviceRoot device;
    host_testing::MessageBoxScript boxes;
};

TEST_F(CatchboxHooks, TheBarFollowsTheObjectInPercentAtAnySize) {
    // The rows run in order on one bar: the row of length 0 expects 100 because the row before it
    // left the bar there. Percentages are rounded down, so 50000000 of 60000000 is 83.3 and shows
    // as 83. In 32 bits the product 5000000000 would wrap to 705032704 and give 11.
    const struct {
        DWORD done, length;
        LRESULT position;
    } steps[] = {
        {0, 1000, 0},
        {500, 1000, 50},
        {1000, 1000, 100},
        {0, 0, 100},  // no length: the bar stays
        {0, 60000000, 0},
        {50000000, 60000000, 83},  // done x 100 would overflow 32 bits
        {4000000000u, 4294967295u, 93},
        {4294967295u, 4294967295u, 100},
    };
    for (const auto& k : steps) {
        SCOPED_TRACE(testing::Message() << k.done << " of " << k.length);
        App_UpdateProgressBar(0, k.done, k.length);
        EXPECT_EQ(Position(), k.position);
    }
}

TEST_F(CatchboxHooks, OnlyCardsGoToTheImportButEveryObjectCounts) {
    const std::u16string folder = OBSTORE_CurrentFolder();
    // Either sign is enough for the import: the vCard type or a name ending in .vcf, both compared
    // without regard to case. x.vcf.txt shows that the ending counts and not a match further in,
    // and vcf that the dot belongs to it.
    const struct {
        const char16_t* name;
        const char16_t* type;
        bool imported;
    } objects[] = {
        {u"notes.txt", u"", false},
        {u"card", u"text/x-vCard", true},
        {u"CARD.VCF", u"", true},
        {u"x.vcf.txt", u"", false},
        {u".vcf", u"", true},
        {u"vcf", u"", false},
        {u"photo", u"TEXT/X-VCARD", true},
        {u"card", u"text/x-vCalendar", false},
    };
    for (const auto& k : objects) {
        SCOPED_TRACE(testing::Message() << "object " << (&k - objects));
        // Cleared for each object, so that every row, imported or not, has to set it again.
        App().objectReceived = FALSE;
        ObjectStoreEntry entry = Entry(k.name, k.type);
        App_HandleObjectReceived(&entry);
        EXPECT_TRUE(App().objectReceived);
        // The posted path is the current folder, a backslash and the name. For the other objects
        // the empty string stands for no message at all.
        EXPECT_EQ(PostedImport(), k.imported ? folder + u"\\" + k.name : u"");
    }
}

TEST_F(CatchboxHooks, TheTransportReportsDriveTheStatusDialog) {
    // The event resets itself and starts unset, so the wait of zero length further down succeeds
    // only if a report has set it.
    g_hAbort = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // A plain window takes the dialog's place. Messages posted to it are never dispatched, so even
    // WM_CLOSE can be read from the queue and leaves the window standing.
    App().statusDialog = CreateWindowExW(0, u"static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const struct {
        BYTE mode;
        const char16_t* text;
        UINT posted;  // 0: none
        BOOL connected;
    } reports[] = {
        {OBAPP_MODE_OBJECT_PUSH, u"Server: Transport Connection has come up.", WM_PEER_CONNECTED, TRUE},
        {OBAPP_MODE_OBJECT_PUSH, u"Server: Transport Connection has been disconnected.", WM_CLOSE, FALSE},
        {OBAPP_MODE_FILE_TRANSFER, u"Server: Transport Connection has come up.", WM_PEER_CONNECTED, TRUE},
        {OBAPP_MODE_FILE_TRANSFER, u"Server: Transport Connection has been disconnected.", WM_FTP_PEER_LEFT, FALSE},
        {OBAPP_MODE_OBJECT_PUSH, u"Server: Transport Connection has come up. ", 0, FALSE},  // exact texts only
    };
    for (const auto& k : reports) {
        App().serverMode = k.mode;
        // Cleared before each row, so TRUE can come only from that row's own report.
        App().peerConnected = FALSE;
        App_Report(OBAPP_SERVER_REPORT, u"%s", k.text);
        MSG msg;
        // msg is filled only when a message was there, hence the check before its number is
        // compared with 0 for none.
        const BOOL any = PeekMessageW(&msg, App().statusDialog, 0, 0, PM_REMOVE);
        EXPECT_EQ(any ? msg.message : 0u, k.posted);
        EXPECT_EQ(App().peerConnected.load(), k.connected);
    }
    // The connection set the countdown's abort.
    EXPECT_EQ(WaitForSingleObject(g_hAbort, 0), WAIT_OBJECT_0);
    // Each of the five reports adds a line, also the one whose trailing blank keeps it from
    // matching.
    EXPECT_EQ(SendMessageW(App().logList, LB_GETCOUNT, 0, 0), 5);
    // Scrolled to the newest line as far as the last full page goes.
    RECT rows{};
    GetClientRect(App().logList, &rows);
    // Whole rows that fit the list. If 3 fit, the five lines scroll until row 2 is on top, which
    // shows rows 2 to 4.
    const LRESULT page = rows.bottom / SendMessageW(App().logList, LB_GETITEMHEIGHT, 0, 0);
    // If all five lines fitted, the list would have no need to scroll and the top index would
    // prove nothing.
    ASSERT_LT(page, 5);
    EXPECT_EQ(SendMessageW(App().logList, LB_GETTOPINDEX, 0, 0), 5 - page);
    EXPECT_TRUE(boxes.boxes().empty());

    // A client report takes another way: it raises a message box with a fixed text and adds no
    // line, so the count below stays at 5.
    App_Report(OBAPP_CLIENT_REPORT, u"Transport disconnected.");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, u"AppReport() received client message");
    EXPECT_EQ(boxes.boxes()[0].caption, u"Norvane OBEX");
    EXPECT_EQ(SendMessageW(App().logList, LB_GETCOUNT, 0, 0), 5);
    DestroyWindow(App().statusDialog);
    CloseHandle(g_hAbort);
    g_hAbort = nullptr;
}

TEST_F(CatchboxHooks, NoRoleSwitchIsRaisedOnlyForTheThreeWireProtocol) {
    // NoRoleSwitch() answers -1 while the key or the value is missing, so -1 here means that
    // neither call created anything.
    SetNoRoleSwitch();  // no key: nothing
    ResetNoRoleSwitch();
    EXPECT_EQ(NoRoleSwitch(), -1);
    // This creates the key, yet with protocol 1 the value must still not be written: -1 is
    // expected, not 0.
    ASSERT_TRUE(WriteDword(kNodewardKey, u"HciProtocol", 1));
    SetNoRoleSwitch();
    EXPECT_EQ(NoRoleSwitch(), -1);
    ASSERT_TRUE(WriteDword(kNodewardKey, u"HciProtocol", 2));
    SetNoRoleSwitch();
    EXPECT_EQ(NoRoleSwitch(), 1);
    // The reset writes 0 over the raised value and does not delete it, which would read as -1.
    ResetNoRoleSwitch();
    EXPECT_EQ(NoRoleSwitch(), 0);
}

}  // namespace
}  // namespace catchbox_test
