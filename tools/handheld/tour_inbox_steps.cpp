// The tour's step with the inbox server: Catchbox waits for a push on this
// handheld, the far handheld pushes a business card with Lobcast, and the
// card becomes one of this handheld's contacts.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <thread>

#include "air/address_text.h"
#include "air/tcp_air.h"
#include "host_commands.h"
#include "pim/contact_store.h"
#include "tour_state.h"

namespace handheld::tour {
namespace {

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
    t.user.Start("catchbox", {}, {});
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
    for (int tries = 0; tries < 250 && !HasContact(u"Fiona Far"); ++tries) Sleep(20);
    t.user.Snap("catchbox-received");
    t.user.Stop();
    if (!HasContact(u"Fiona Far")) return t.Failed("the pushed card did not become a contact");
    std::printf("  the far handheld's card arrived and is now the contact \"Fiona Far\"\n");
    return true;
}

}  // namespace handheld::tour
