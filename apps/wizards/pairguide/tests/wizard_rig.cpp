/*
 * Builds a wizard window inside the test process and takes it down again. The constructor prepares
 * the scripts; Start then loads the two libraries and makes the window on a UI thread of its own,
 * and the rest of the rig works on the handle it leaves in hwnd_. Stop undoes Start in the
 * opposite order, and the destructor calls it too.
 */
#include "wizard_rig.h"

namespace pairguide_test {

// Both device entries start at SEARCH and end at BOND, so they share the two sections below.
const char kTwoPageConfig[] =
    "// Pairguide test configuration\r\n"
    "[Devices]\r\n"
    "Device=Zeta Link\r\n"
    "Start=SEARCH\r\n"
    "End=BOND\r\n"
    "Device=Acme Serial\r\n"
    "Start=SEARCH\r\n"
    "End=BOND\r\n"
    "[SEARCH]\r\n"
    "Next=BOND\r\n"
    "Back=PAGE_PICK\r\n"
    "Action=PAGE_SEARCH\r\n"
    "Title=Find your device\r\n"
    "HTML=<p>Turn the device on and make it discoverable.</p><p>Then tap Next:</p><OL><LI>the Wizard "
    "searches<LI>you choose your device<LI>it becomes your favorite</OL>\r\n"
    "[BOND]\r\n"
    "Next=PAGE_FINISH\r\n"
    "Back=SEARCH\r\n"
    "Action=PAGE_BOND\r\n"
    "Title=Bond with it\r\n"
    "HTML=<p>Tap Next and enter the same passkey on both devices.</p>\r\n";

void WriteDeviceFile(const std::u16string& path, const std::string& text) {
    // "\windows\PWG.txt" gives "\windows"; a file directly under the root gives an empty folder,
    // and none is made.
    std::u16string folder = path.substr(0, path.rfind(u'\\'));
    if (!folder.empty()) CreateDirectoryW(folder.c_str(), nullptr);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

WizardRig::WizardRig(bool scriptedStack) {
    // Otherwise stack_ stays null, and stack() must not be called.
    if (scriptedStack) stack_ = std::make_unique<host_testing::StackScript>();
}

void WizardRig::Start(const std::u16string& commandLine) {
    peerstore_ = LoadLibraryW(u"Peerstore.dll");  // as the program does, for its window lookups
    module_ = LoadLibraryW(u"Pairguide.dll");
    ASSERT_NE(module_, nullptr);
    ui_ = std::make_unique<host_testing::UiThread>(u"Pairguide.exe");
    HMODULE module = module_;
    // A window belongs to the thread that creates it, so both calls run on the UI thread.
    hwnd_ = ui_->Call([&] {
        pairguide::RegisterWizardClass(module);
        return pairguide::CreateWizardWindow(module, pairguide::ParseCommandLine(commandLine.c_str()));
    });
    ASSERT_NE(hwnd_, nullptr);
}

bool WizardRig::WaitClosed() {
    return host_testing::WaitUntil([&] { return !Alive(); });
}

WizardRig::~WizardRig() { Stop(); }

void WizardRig::Stop() {
    if (ui_ != nullptr) {
        HWND hwnd = hwnd_;
        // DestroyWindow works only on the window's own thread. A wizard that has already closed
        // itself is skipped.
        if (IsWindow(hwnd)) ui_->Call([&] { DestroyWindow(hwnd); });
        ui_.reset();
    }
    if (module_ != nullptr) FreeLibrary(module_);
    if (peerstore_ != nullptr) FreeLibrary(peerstore_);
    // Cleared so that a second Stop, such as the destructor's after a test's own, frees nothing
    // twice.
    module_ = peerstore_ = nullptr;
    hwnd_ = nullptr;
}

}  // namespace pairguide_test
