// The tour's steps with the OBEX programs: cards exchanged with Lobcast, a
// contact sent with Pitchbox and imported on the far handheld.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>
#include <filesystem>

#include "contact_vcard.h"
#include "host_commands.h"
#include "arguments.h"
#include "modules/programs.h"
#include "pim/contact_store.h"
#include "tour_state.h"
#include "window/window_services.h"

namespace handheld::tour {
namespace {

// Both sending steps use this card: one writes it out as the owner's card, the other parses it
// into a contact. A change of name also touches the registry values, the .vcf file names and the
// search of the far handheld's list, which looks for the mail address too.
constexpr char kSentContact[] =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Tour;Tess\r\nFN:Tess Tour\r\nTEL;CELL:+44 20 7946 0018\r\n"
    "EMAIL;INTERNET:tess@example.org\r\nEND:VCARD\r\n";

// The window of this class among the window's descendants.
HWND ChildOfClass(HWND window, const char16_t* window_class) {
    // Grows a set of the window and its descendants in one pass, which works only because parents
    // are listed first. For a list inside a pane, the pane joins the set and the list is then
    // found through its parent. The result is the first match, or null if there is none.
    std::set<HWND> family = {window};
    for (const host::WindowSnapshot& w : host::SnapshotWindows()) {  // parents come before children
        if (!family.count(w.parent)) continue;
        if (w.class_name == window_class) return w.hwnd;
        family.insert(w.hwnd);
    }
    return nullptr;
}

}  // namespace

// Lobcast runs with -x while the watcher picks the far handheld. The exchange counts only if both
// directions worked: the far side reports the owner's card, and a .vcf file is in this handheld's
// root.
bool ExchangeCardsWithLobcast(TourState& t) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\Bluetooth\\OBEX", 0, nullptr, 0, 0, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return t.Failed("cannot write the owner's names");
    // REG_SZ sizes are in bytes and take in the final null: "Tess" is (4 + 1) * 2 = 10.
    for (auto [name, value] : {std::pair{u"FirstName", u"Tess"}, std::pair{u"LastName", u"Tour"}})
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>((std::char_traits<char16_t>::length(value) + 1) * 2));
    RegCloseKey(key);
    if (!WriteDeviceFile(u"\\Windows\\Tess Tour.vcf", kSentContact)) return t.Failed("cannot write the owner's card");
    t.user.Start("lobcast", kFarPickText, {});
    int code = t.Command(Run, {"run", "Lobcast.exe", "-x"});
    // Stopping before the exit code is looked at ends the watcher on the failure path as well.
    t.user.Stop();
    if (code != 0) return t.Failed("Lobcast.exe -x ended with " + std::to_string(code));
    if (!t.FarSays("received Tess Tour.vcf")) return t.Failed("the far handheld did not receive this handheld's card");
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(u"\\*.vcf", &data);
    if (find == INVALID_HANDLE_VALUE) return t.Failed("the far handheld's card did not arrive");
    // The file name was copied into data, so it outlives the search handle.
    FindClose(find);
    std::printf("  the far handheld's card arrived as \\%s\n", Narrow(data.cFileName).c_str());
    return true;
}

bool SendContactWithPitchbox(TourState& t) {
    auto store = host::pim::ContactStore::Open();
    if (store == nullptr) return t.Failed("cannot open the contact store");
    size_t skipped = 0;
    auto records = ContactsFromVCards(kSentContact, &skipped);
    // The id is read only after Save has succeeded; it then tells Pitchbox.dll which contact to
    // send.
    if (records.size() != 1 || store->Save(records[0]) != host::pim::StoreResult::kOk)
        return t.Failed("the contact store refused the contact");
    std::printf("  contact %u \"%s\" in this handheld's contacts\n", records[0].oid,
                Narrow(host::pim::ListText(records[0])).c_str());
    // The card the far handheld has received already goes, so this one is seen arriving.
    std::filesystem::remove(t.farRoot / "fs" / kInboxFolder / "Tess_Tour.vcf");
    t.user.Start("pitchbox", kFarPickText, {});
    int code = t.Command(Pim, {"pim", "Pitchbox.dll", "contact", std::to_string(records[0].oid)});
    t.user.Stop();
    if (code != 0) return t.Failed("Pitchbox.dll ended with " + std::to_string(code));
    // The card's file name is the contact's name with its blanks as "_".
    std::filesystem::path arrived = t.farRoot / "fs" / kInboxFolder / "Tess_Tour.vcf";
    // The underscore keeps this apart from the "received Tess Tour.vcf" of the Lobcast step, so
    // that line cannot pass for this push.
    if (!t.FarSays("received Tess_Tour.vcf") || !std::filesystem::exists(arrived))
        return t.Failed("the card did not reach the far handheld's inbox");
    return true;
}

bool ImportOnTheFarHandheld(TourState& t) {
    // The far handheld's root is its own process's; it ends before the import.
    t.far.Stop();
    std::filesystem::path arrived = t.farRoot / "fs" / kInboxFolder / "Tess_Tour.vcf";
    std::string listed;
    if (t.RunFar({"contacts", "import", arrived.string()}) != 0 || t.RunFar({"contacts", "list"}, &listed) != 0)
        return false;
    std::printf("  the far handheld's contacts:\n    %s", listed.c_str());
    if (listed.find("Tess Tour") == std::string::npos || listed.find("tess@example.org") == std::string::npos)
        return t.Failed("the received card is not among the far handheld's contacts");
    return true;
}

bool ListTheFarHandheldInPeerview(TourState& t) {
    host::StartedProgram program;
    if (!host::StartProgram(u"Peerview.exe", u"", &program))
        return t.Failed("Peerview.exe does not start: " + ErrorWords(GetLastError()));
    ProgramGuard guard(program);
    HWND window = WaitForWindow(u"ListviewWClass", u"Bluetooth Devices");
    if (window == nullptr) return t.Failed("the device window did not show");
    // Start takes the windows already open as known, so the watcher handles only what appears from
    // here on, not the device window itself.
    t.user.Start("peerview", {}, {});  // boxes it may show
    HWND list = ChildOfClass(window, WC_LISTVIEWW);
    if (list == nullptr) return t.Failed("the device window has no list of devices");
    std::vector<std::u16string> labels;
    // Up to 250 looks 20 ms apart, about five seconds, for the far handheld to turn up. labels
    // keeps the last reading, so the printout and the check below work on the same list.
    for (int tries = 0; tries < 250; ++tries, Sleep(20)) {
        labels = Labels(list);
        if (std::find(labels.begin(), labels.end(), u"Far handheld") != labels.end()) break;
    }
    t.user.Snap("peerview-devices");
    t.user.Stop();
    std::printf("  the device window lists:");
    for (const std::u16string& label : labels) std::printf(" \"%s\"", Narrow(label).c_str());
    std::printf("\n");
    if (std::find(labels.begin(), labels.end(), u"Far handheld") == labels.end())
        return t.Failed("the device window does not list the far handheld");
    // The program has to be gone before its exit code is read: for a running process
    // GetExitCodeProcess gives STILL_ACTIVE.
    if (!guard.Close(10000)) return t.Failed("the device window did not close");
    DWORD code = 0;
    GetExitCodeProcess(program.process, &code);
    if (code != 0) return t.Failed("Peerview.exe ended with " + std::to_string(code));
    return true;
}

}  // namespace handheld::tour
