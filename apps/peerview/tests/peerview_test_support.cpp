/*
 * Gives the window tests their fixture and the helpers that prepare and read back stored state.
 * Devices go through Peerstore and settings through the registry, mostly before Start, which
 * launches the program and waits until its window exists and it has registered with the Bluetooth
 * stack. Tests then drive the window with sent messages, from their own process or from a
 * simulated second one, and read the list, toolbar and menus through the handles Start found.
 * WaitForExit drops those handles, so none of the window helpers may be used between an exit and
 * the next Start.
 */
#include "peerview_test_support.h"

#include "host_testing/common_controls_driver.h"
#include "host_testing/device_rig.h"

namespace peerview_test {

namespace {

// The limit applies to each of the two waits in WaitForExit separately.
constexpr DWORD kExitWaitMs = 20000;

}  // namespace

// Writes a complete record, so fields the caller does not name get the defaults of DeviceFields
// and replace what was stored before. Tests also call it from another process to change a record
// while the window runs.
void StoreDevice(const std::u16string& address, const std::u16string& name, const DeviceFields& fields) {
    DeviceRecord record{};
    wcsncpy_s(record.Address, PEERSTORE_ADDRESS_CHARS, address.c_str(), _TRUNCATE);
    wcsncpy_s(record.DeviceName, PEERSTORE_NAME_CHARS, name.c_str(), _TRUNCATE);
    record.DeviceClass = fields.device_class;
    record.Paired = fields.paired;
    record.DefaultDev = fields.default_dev;
    record.Location = fields.location;
    record.IconIndex = fields.icon;
    WriteDeviceRecord(&record);
}

DeviceRecord ReadBack(const std::u16string& address) {
    DeviceRecord record{};
    // The address goes in first, because it tells the library which record to read.
    wcsncpy_s(record.Address, PEERSTORE_ADDRESS_CHARS, address.c_str(), _TRUNCATE);
    ReadDeviceRecord(&record);
    return record;
}

DWORD SettingOf(const std::u16string& name) {
    // A missing setting reads as 0xFFFFFFFF, so it can never pass for a stored 0 or 1.
    return host_testing::RegistryDword(HKEY_LOCAL_MACHINE, kSettingsKey, name.c_str()).value_or(0xFFFFFFFF);
}

std::u16string TextSettingOf(const std::u16string& name) {
    return host_testing::RegistryString(HKEY_LOCAL_MACHINE, kSettingsKey, name.c_str()).value_or(u"<missing>");
}

void SetSetting(const std::u16string& name, DWORD value) {
    host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, kSettingsKey, name.c_str(), value);
}

// Headset audio needs two things: the program file, for which an empty one is enough, and the flag
// in the device manager's key. False means the file could not be created and the flag was not set.
bool MakeHeadsetAudioAvailable() {
    HANDLE file = CreateFileW(u"\\Windows\\Headcall.exe", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, kNodewardKey, u"EnableHeadsetAudio", 1);
    return true;
}

std::vector<std::u16string> TabTitles(HWND sheet) {
    HWND tabs = host_testing::SheetTabs(sheet);
    std::vector<std::u16string> titles;
    for (int i = 0; i < TabCtrl_GetItemCount(tabs); ++i) {
        // Titles come back in tab order, each cut to the 63 characters that fit here beside the
        // terminator.
        WCHAR text[64] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        titles.emplace_back(text);
    }
    return titles;
}

void PeerviewTest::SetUp() {
    peerstore_ = LoadLibraryW(u"Peerstore.dll");
    ASSERT_NE(peerstore_, nullptr);
    // Held for the test's length, so that each run's own thread neither maps
    // nor frees the program and the modules it links: the C library keeps
    // the answer of a failed symbol lookup (a module without DllMain) until
    // that thread's very end, which the leak check at the test's exit races.
    program_ = LoadLibraryW(u"Peerview.dll");
    ASSERT_NE(program_, nullptr);
    // Nodeward's key: without it no port counts as loaded.
    host_testing::SetRegistryDword(HKEY_LOCAL_MACHINE, kNodewardKey, u"BuiltInPort", 0xFF);
}

void PeerviewTest::TearDown() {
    // A test may have ended the program itself. Otherwise it is closed here, before the modules it
    // runs from are released below.
    if (Running()) {
        EXPECT_EQ(Close(), 0u);
    }
    // The handles can be null, because TearDown also runs after a failed assertion in SetUp.
    if (program_ != nullptr) FreeLibrary(program_);
    if (peerstore_ != nullptr) FreeLibrary(peerstore_);
}

void PeerviewTest::Start() {
    // The count is taken before the launch, since a test may start the program more than once.
    // Waiting for one call more than this keeps an earlier run's registration from satisfying the
    // wait.
    registrations_ = stack_.CountCalls("IHcmLink::RegisterClient");
    ASSERT_TRUE(CreateProcessW(u"Peerview.exe", u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &process_))
        << GetLastError();
    ASSERT_TRUE(host_testing::WaitUntil([&] {
        // The handle is stored as a side effect of the condition, so it is valid as soon as the
        // wait succeeds.
        window_ = FindWindowW(u"ListviewWClass", u"Bluetooth Devices");
        return window_ != nullptr;
    }));
    ASSERT_TRUE(stack_.WaitForCalls("IHcmLink::RegisterClient", registrations_ + 1)) << "the stack's state came";
    list_ = host_testing::FindDescendant(window_, WC_LISTVIEWW);
    bar_ = host_testing::FindDescendant(window_, TOOLBARCLASSNAMEW);
    ASSERT_NE(bar_, nullptr);
    Send(WM_NULL);  // the state change the status callback posted is served
}

DWORD PeerviewTest::WaitForExit() {
    EXPECT_EQ(WaitForSingleObject(process_.hProcess, kExitWaitMs), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(process_.hThread, kExitWaitMs), WAIT_OBJECT_0);
    // If the code cannot be read, this value is returned, so a failure never looks like the normal
    // exit code 0.
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(process_.hProcess, &code);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    // The closed handles are cleared together with the window handles, so a later Start begins
    // afresh.
    process_ = {};
    window_ = list_ = bar_ = nullptr;
    return code;
}

DWORD PeerviewTest::Close() {
    // Posted and not sent, so the call does not depend on the window surviving its own message;
    // the wait that follows gives the result.
    PostMessageW(window_, WM_CLOSE, 0, 0);
    return WaitForExit();
}

HMENU PeerviewTest::Submenu(int position) const { return GetSubMenu(CommandBar_GetMenu(bar_, 0), position); }

// The message is sent, so this returns only when the command has been carried out. A command that
// opens a sheet or a question therefore needs its script or answer set up beforehand.
void PeerviewTest::Command(int command) { Send(WM_COMMAND, static_cast<WPARAM>(command), 0); }

LRESULT PeerviewTest::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageW(window_, message, wParam, lParam);
}

LRESULT PeerviewTest::SendCopyData(ULONG_PTR code, const void* data, DWORD size) {
    // Starts at -1, so an answer of 0 proves that the window really replied.
    LRESULT result = -1;
    InOtherProcess([&] {
        COPYDATASTRUCT copy{code, size, const_cast<void*>(data)};
        result = SendMessageW(window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
    });
    return result;
}

// Callers capture locals by reference and read results straight afterwards, so the work has to be
// finished when this returns.
void PeerviewTest::InOtherProcess(const std::function<void()>& work) {
    host_testing::TestProcess wizard(u"wizard.exe");
    wizard.Run(work);
}

std::vector<std::u16string> PeerviewTest::Labels() const { return host_testing::ListLabels(list_); }

std::vector<std::vector<std::u16string>> PeerviewTest::Rows() const { return host_testing::ListRows(list_); }

int PeerviewTest::Selected() const {
    auto selected = host_testing::SelectedListItems(list_);
    // With several items selected this gives the first, and -1 stands for no selection.
    return selected.empty() ? -1 : selected.front();
}

bool PeerviewTest::Select(int index) { return host_testing::SelectListItem(list_, index); }

bool PeerviewTest::HasOverlay(int index) const {
    // The overlay number sits in bits of its own within the item state: overlay 1 is 0x100 within
    // the mask 0xF00. Comparing the whole masked value rejects other overlays as well as none.
    return (ListView_GetItemState(list_, index, LVIS_OVERLAYMASK) & LVIS_OVERLAYMASK) == INDEXTOOVERLAYMASK(1);
}

DWORD PeerviewTest::ListViewStyle() const { return static_cast<DWORD>(GetWindowLongW(list_, GWL_STYLE)); }

bool PeerviewTest::ButtonPresent(int command) const {
    for (const host_testing::BarButtonView& button : host_testing::BarButtons(bar_)) {
        // Separators are passed over, so one that carries the same number is not taken for the
        // button.
        if (button.command == command && !(button.style & TBSTYLE_SEP)) return true;
    }
    return false;
}

bool PeerviewTest::ButtonEnabled(int command) const {
    for (const host_testing::BarButtonView& button : host_testing::BarButtons(bar_)) {
        if (button.command == command && !(button.style & TBSTYLE_SEP)) return (button.state & TBSTATE_ENABLED) != 0;
    }
    // A button that is absent counts as disabled; ButtonPresent tells the two cases apart.
    return false;
}

bool PeerviewTest::MenuEnabled(int submenu, int command) const {
    UINT state = GetMenuState(Submenu(submenu), static_cast<UINT>(command), MF_BYCOMMAND);
    // GetMenuState answers 0xFFFFFFFF for a command the submenu does not have, and such a command
    // counts as not enabled.
    return state != 0xFFFFFFFF && !(state & (MF_GRAYED | MF_DISABLED));
}

bool PeerviewTest::MenuChecked(int submenu, int command) const {
    UINT state = GetMenuState(Submenu(submenu), static_cast<UINT>(command), MF_BYCOMMAND);
    // The test for a missing item has to come first: 0xFFFFFFFF has every bit set and would
    // otherwise read as checked.
    return state != 0xFFFFFFFF && (state & MF_CHECKED);
}

}  // namespace peerview_test
