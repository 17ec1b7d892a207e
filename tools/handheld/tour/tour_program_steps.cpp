// The tour's steps with the OBEX programs: cards exchanged with Lobcast, a
// contact sent with Pitchbox and imported on the far handheld.
#include <windows.h>

#include <cstdio>
#include <filesystem>

#include "contact_cards.h"
#include "host_commands.h"
#include "arguments.h"
#include "modules/programs.h"
#include "pim/contact_store.h"
#include "tour_state.h"

namespace handheld::tour {
namespace {

// Carries one business card, Tess Tour's, from this handheld to the far one and checks that it
// arrives. It is first written as a file that Lobcast swaps for the far owner's card, then
// imported as a contact that Pitchbox sends. The file this second push leaves in the far inbox is
// what the last step imports there, so the order of the steps matters.
constexpr char kSentContact[] =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Tour;Tess\r\nFN:Tess Tour\r\nTEL;CELL:+44 20 7946 0018\r\n"
    "EMAIL;INTERNET:tess@example.org\r\nEND:VCARD\r\n";

}  // namespace

bool ExchangeCardsWithLobcast(TourState& t) {
    if (!t.FarServesObjectPush()) return false;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\Bluetooth\\OBEX", 0, nullptr, 0, 0, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return t.Failed("cannot write the owner's names");
    for (auto [name, value] : {std::pair{u"FirstName", u"Tess"}, std::pair{u"LastName", u"Tour"}})
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>((std::char_traits<char16_t>::length(value) + 1) * 2));
    RegCloseKey(key);
    if (!WriteDeviceFile(u"\\Windows\\Tess Tour.vcf", kSentContact)) return t.Failed("cannot write the owner's card");
    // The answering user has to be in place before the program runs: the command comes back with
    // the exit code, and the device picker needs its answer before that.
    t.user.Start("lobcast", kFarPickText, {});
    int code = t.Command(Run, {"run", "Lobcast.exe", "-x"});
    t.user.Stop();
    if (code != 0) return t.Failed("Lobcast.exe -x ended with " + std::to_string(code));
    if (!t.FarSays("received Tess Tour.vcf")) return t.Failed("the far handheld did not receive this handheld's card");
    // This handheld's own card lies in \Windows, so the search of the root folder cannot mistake
    // it for the one received.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(u"\\*.vcf", &data);
    if (find == INVALID_HANDLE_VALUE) return t.Failed("the far handheld's card did not arrive");
    FindClose(find);
    std::printf("  the far handheld's card arrived as \\%s\n", Narrow(data.cFileName).c_str());
    return true;
}

bool SendContactWithPitchbox(TourState& t) {
    if (!t.FarServesObjectPush()) return false;
    auto store = host::pim::ContactStore::Open();
    if (store == nullptr) return t.Failed("cannot open the contact store");
    // Exactly one new record is required, because its id is what tells Pitchbox which contact to
    // send.
    CardImport import;
    if (!ImportVCards(*store, kSentContact, &import) || import.added.size() != 1)
        return t.Failed("the contact store refused the contact");
    const CEOID oid = import.added[0];
    auto record = store->Load(oid);
    if (!record) return t.Failed("the contact store lost the contact");
    std::printf("  contact %u \"%s\" in this handheld's contacts\n", oid, Narrow(host::pim::ListText(*record)).c_str());
    // The card the far handheld has received already goes, so this one is seen arriving.
    std::filesystem::remove(t.farRoot / "fs" / kInboxFolder / "Tess_Tour.vcf");
    t.user.Start("pitchbox", kFarPickText, {});
    int code = t.Command(Pim, {"pim", "Pitchbox.dll", "contact", std::to_string(oid)});
    t.user.Stop();
    if (code != 0) return t.Failed("Pitchbox.dll ended with " + std::to_string(code));
    // The card's file name is the contact's name with its blanks as "_".
    std::filesystem::path arrived = t.farRoot / "fs" / kInboxFolder / "Tess_Tour.vcf";
    // The file was removed before the push, so its presence now proves a fresh arrival. The log
    // line has the underscore, so the earlier "Tess Tour.vcf" from Lobcast does not match it.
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
    // The name alone would not show that the card's other fields survived the import, so the
    // e-mail address is looked for too.
    if (listed.find("Tess Tour") == std::string::npos || listed.find("tess@example.org") == std::string::npos)
        return t.Failed("the received card is not among the far handheld's contacts");
    return true;
}

}  // namespace handheld::tour
