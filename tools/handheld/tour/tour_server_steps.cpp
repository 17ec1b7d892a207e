// The tour's steps with a server at one end: Catchbox waits for a push on
// this handheld while the far handheld pushes a business card with Lobcast
// (the card becomes a contact); Farshelf browses the far handheld's shared
// folder and fetches a file.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "air/address_text.h"
#include "air/tcp_air.h"
#include "arguments.h"
#include "host_commands.h"
#include "host_testing/common_controls_driver.h"
#include "host_testing/dialog_driver.h"
#include "host_testing/window_driver.h"
#include "modules/programs.h"
#include "pim/contact_store.h"
#include "tour_state.h"

namespace handheld::tour {
namespace {

// The browser's local and remote views and its Get and Exit commands.
constexpr int kLocalView = 2000;
constexpr int kRemoteView = 2001;
constexpr UINT kGetCommand = 109;
constexpr UINT kExitCommand = 100;
constexpr char kSharedFile[] = "Tour notes.txt";
constexpr char kSharedText[] = "Notes from the far handheld, fetched over OBEX folder browsing.\r\n";
constexpr UINT kStartReception = WM_USER + 106;  // the receive window's Object Push reception
constexpr char kFarCardName[] = "Fiona Far.vcf";
constexpr char kFarCard[] =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Far;Fiona\r\nFN:Fiona Far\r\nTEL;WORK:+44 20 7946 0999\r\nEND:VCARD\r\n";

// The address as the device window keeps it: "00.AE.48.12.34.56".
std::string DottedAddress(const CBdAddress& address) {
    std::string text = host::air::FormatAddress(address);
    for (char& c : text)
        if (c == ':') c = '.';
    return text;
}

// Catchbox's receive dialog, and its log's report of the link's end.
constexpr char16_t kReceiveTitle[] = u"Receive Contact or File";
constexpr char16_t kLinkEnded[] = u"Server: Transport Connection has been disconnected.";

bool LogTells(HWND window, const std::u16string& line) {
    std::vector<std::u16string> log = host_testing::Items(host_testing::FindDescendant(window, u"LISTBOX"));
    return std::find(log.begin(), log.end(), line) != log.end();
}

// Farshelf's dialog while a request runs.
constexpr char16_t kWorkingTitle[] = u"Working...";

bool HasContact(const std::u16string& name) {
    auto store = host::pim::ContactStore::Open();
    auto oids = store ? store->Oids() : std::nullopt;
    if (!oids) return false;
    for (CEOID oid : *oids)
        if (auto record = store->Load(oid); record && host::pim::ListText(*record) == name) return true;
    return false;
}

}  // namespace

bool ReceiveACardWithCatchbox(TourState& t) {
    // The inbox server runs as the contacts program runs it, until its window goes.
    int answered = -1;
    std::thread catchbox([&] { answered = t.Command(Pim, {"pim", "Catchbox.dll"}); });
    struct Joiner {
        std::thread& thread;
        ~Joiner() {
            if (HWND window = FindWindowW(u"CATCHBOX", u"Catchbox")) PostMessageW(window, WM_CLOSE, 0, 0);
            thread.join();
        }
    } joiner{catchbox};
    HWND window = WaitForWindow(u"CATCHBOX", u"Catchbox");
    if (window == nullptr) window = FindWindowW(u"CATCHBOX", u"Catchbox");  // it starts minimised
    if (window == nullptr) return t.Failed("the inbox server's window did not come");
    // The person watches the receive dialog wait for the push.
    t.user.Start("catchbox", {}, {}, {{kReceiveTitle, [](HWND) {}}});
    PostMessageW(window, kStartReception, 0, 0);
    // The far handheld pushes its owner's card to this handheld's Object
    // Push channel, which its device window has cached.
    std::string here = DottedAddress(host::air::CurrentAir()->Local().address);
    std::filesystem::path reg = t.folder / "far-cache.reg";
    std::ofstream(reg) << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Norvane Labs\\Peerview\\1.0\\Devices\\" << here
                       << "\\Services\\1105\\0]\n\"RFCOMM Channel\"=dword:00000001\n";
    std::filesystem::create_directories(t.farRoot / "fs" / "My Documents");
    std::ofstream(t.farRoot / "fs" / "My Documents" / kFarCardName, std::ios::binary) << kFarCard;
    if (!FindOnTheAir(host::air::CurrentAir()->Local().address, 1))
        return t.Failed("the inbox server did not start serving Object Push");
    if (t.RunFar({"reg", "import", reg.string()}) != 0) return false;
    std::string pushed;
    if (t.RunFar(
            {"run", "Lobcast.exe", std::string("-f:\"\\My Documents\\") + kFarCardName + "\"", "-bd:\"" + here + "\""},
            &pushed) != 0)
        return t.Failed("the far handheld's push failed: " + pushed);
    // Settled: the card a contact, the receive dialog gone and the server's
    // report of the link's end in the window's log.
    auto settled = [&] {
        return HasContact(u"Fiona Far") && FindWindowW(nullptr, kReceiveTitle) == nullptr &&
               LogTells(window, kLinkEnded);
    };
    for (int tries = 0; tries < 500 && !settled(); ++tries) Sleep(20);
    t.user.Snap("catchbox-received", window);
    t.user.Stop();
    if (!HasContact(u"Fiona Far")) return t.Failed("the pushed card did not become a contact");
    std::printf("  the far handheld's card arrived and is now the contact \"Fiona Far\"\n");
    return true;
}

bool FetchAFileWithFarshelf(TourState& t) {
    // The far handheld shares its inbox folder for browsing.
    t.far.Stop();
    std::filesystem::path shared = t.farRoot / "fs" / kInboxFolder;
    std::filesystem::create_directories(shared / "Photos");
    std::ofstream(shared / kSharedFile, std::ios::binary) << kSharedText;
    if (!t.StartFar({"--folders"})) return false;
    t.user.Start("farshelf", u"Far handheld", {});
    host::StartedProgram program;
    if (!host::StartProgram(u"Farshelf.exe", u"", &program))
        return t.Failed("Farshelf.exe does not start: " + ErrorWords(GetLastError()));
    ProgramGuard guard(program);
    HWND main = WaitForWindow(u"BT FileXfer", u"Bluetooth File Explorer");
    if (main == nullptr) return t.Failed("the browser's window did not show");
    HWND remote = GetDlgItem(main, kRemoteView);
    auto listed = [&] {
        std::vector<std::u16string> labels = host_testing::ListLabels(remote);
        return FindWindowW(nullptr, kWorkingTitle) == nullptr &&
               std::find(labels.begin(), labels.end(), Widen(kSharedFile)) != labels.end();
    };
    for (int tries = 0; tries < 1000 && !listed(); ++tries) Sleep(20);
    std::vector<std::u16string> labels = host_testing::ListLabels(remote);
    std::printf("  the far handheld's shared folder:");
    for (const std::u16string& label : labels) std::printf(" \"%s\"", Narrow(label).c_str());
    std::printf("\n");
    if (!listed()) return t.Failed("the browser did not list the far handheld's shared folder");
    t.user.Snap("farshelf-remote-folder", main);
    // The user selects the file and taps Get.
    int index = static_cast<int>(std::find(labels.begin(), labels.end(), Widen(kSharedFile)) - labels.begin());
    LVITEMW select{};
    select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    select.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(remote, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&select));
    PostMessageW(main, WM_COMMAND, kGetCommand, 0);
    std::filesystem::path fetched = t.options.root / "fs" / kSharedFile;
    HWND local = GetDlgItem(main, kLocalView);
    auto arrived = [&] {
        std::vector<std::u16string> here = host_testing::ListLabels(local);
        return FindWindowW(nullptr, kWorkingTitle) == nullptr && ReadText(fetched) == kSharedText &&
               std::find(here.begin(), here.end(), Widen(kSharedFile)) != here.end();
    };
    for (int tries = 0; tries < 1000 && !arrived(); ++tries) Sleep(20);
    t.user.Snap("farshelf-fetched", main);
    t.user.Stop();
    if (!arrived()) return t.Failed("the file did not arrive whole in the local folder");
    std::printf("  fetched \"%s\" whole into this handheld's root folder\n", kSharedFile);
    // Closed while still connected: the browser says goodbye on its way out.
    // It is left to end by itself: closing its windows now would also close
    // the dialog of that goodbye half-way, the link left up.
    PostMessageW(main, WM_COMMAND, kExitCommand, 0);
    if (!guard.WaitEnded(20000)) return t.Failed("the browser did not close");
    if (!t.FarSays("Server: Received a Disconnect operation.") ||
        !t.FarSays("Server: Transport Connection has been disconnected."))
        return t.Failed("the far handheld did not hear the browser disconnect");
    std::printf("  closed while connected: the browser disconnected from the far handheld first\n");
    return true;
}

}  // namespace handheld::tour
