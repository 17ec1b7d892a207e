// The tour: this process is the first handheld; a child `handheld` process
// on a root of its own is the second, serving Object Push on the air. Each
// step says what it shows, acts, checks what came of it and leaves
// pictures; the tour stops at the first step that fails.
#include "tour.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "air/address_text.h"
#include "air/rendezvous.h"
#include "air/settings.h"
#include "air/tcp_air.h"
#include "arguments.h"
#include "boot/boot.h"
#include "contact_vcard.h"
#include "host_commands.h"
#include "corvex.h"
#include "pim/contact_store.h"
#include "posix/child_program.h"
#include "radio_command.h"
#include "registry/registry_values.h"
#include "tour_user.h"

namespace handheld {
namespace {

// Runs a fixed table of steps in order, passing one TourState to each step that has a function. A
// step acts on this handheld in-process, through Command or the stack, and on the far one through
// a child process; it then judges the result from outside, by exit codes, the far handheld's log
// and files in its root. A step returns false with the reason left in the state, which ends the
// loop. Later steps build on earlier ones: the boot comes before the air, and the air before
// bonding and sending. Finish takes everything down again, whether the steps succeeded or not.
const CBdAddress kFarAddress(0x00B002, 0x3B, 0x000A);
// The same address as kFarAddress, whose parts run from low to high: 0x000A gives 00:0A, 0x3B
// gives 3B and 0x00B002 gives 00:B0:02. The three spellings must change together: this one
// configures the far handheld, the dotted one is what the scripted user picks, and the binary one
// is compared and paired with.
constexpr char kFarAddressText[] = "00:0A:3B:00:B0:02";
constexpr char16_t kFarPickText[] = u"00.0A.3B.00.B0.02";
// Goes both to the far handheld when it starts and to Pair on this side, so the two ends cannot
// differ.
constexpr char kPin[] = "2468";
constexpr char kFarCard[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Far;Fiona\r\nFN:Fiona Far\r\nEND:VCARD\r\n";
// Serves twice: written to a file as the owner's card for Lobcast, and parsed into a contact
// record for Pitchbox. The import step looks for its name and mail address, so those checks must
// follow a change here.
constexpr char kSentContact[] =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Tour;Tess\r\nFN:Tess Tour\r\nTEL;CELL:+44 20 7946 0018\r\n"
    "EMAIL;INTERNET:tess@example.org\r\nEND:VCARD\r\n";
constexpr char kInboxFolder[] = "My Documents/Bluetooth Shared Folder";

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, so a log that
// does not exist yet just holds none of the words FarSays looks for.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the tour holds between steps.
struct TourState {
    // Declared first, and folder first among them, because members are initialised in declaration
    // order: the other paths are built from folder, and user from pictures.
    std::filesystem::path folder, pictures, farRoot, farLog;
    host::posix::ChildProgram far;
    TourUser user;
    // Null until FarHandheldOnTheAir gets it; owned here and released once, in Finish.
    IRfc* rfc = nullptr;
    std::string why;  // the failing step's reason
    // True only while there is a device for Finish to shut down; it is set after the last boot of
    // the first step.
    bool booted = false;
    Options options;

    explicit TourState(const Options& o)
        : folder(o.root / "tour"),
          pictures(folder / "pictures"),
          farRoot(folder / "far-handheld"),
          farLog(folder / "far-handheld.log"),
          user(pictures),
          options(o) {}
    // Covers returns from Tour that never reach its own Finish call. After that call, this one
    // finds rfc null and booted false, so nothing is released or shut down twice.
    ~TourState() { Finish(); }
    // Ends the far handheld and leaves the air; 0, or 1 when the device's registry was not saved.
    int Finish() {
        user.Stop();
        far.Stop();
        if (rfc != nullptr) ReleaseRfcInterface(rfc);
        rfc = nullptr;
        if (host::air::TcpAir* air = host::air::CurrentAir()) air->Stop();
        ShareRunningDevice(false);
        if (!booted) return 0;
        // Cleared before Shutdown, so a later call returns 0 instead of shutting down again.
        booted = false;
        return Shutdown();
    }
    // Always returns false, so a step can record its reason and fail in one return statement.
    bool Failed(const std::string& reason) {
        why = reason;
        return false;
    }
    // Runs the tool on the far handheld's root and waits: its exit code; its output in `output`.
    int RunFar(const std::vector<std::string>& args, std::string* output = nullptr) {
        std::vector<std::string> all = {"--root", farRoot.string()};
        all.insert(all.end(), args.begin(), args.end());
        host::posix::ChildProgram child;
        std::string error;
        std::filesystem::path log = folder / "far-command.log";
        if (!child.Start(host::posix::ThisProgram(), all, log, "", &error)) return -1;
        int code = child.Wait();
        std::string text = ReadText(log);
        if (output) *output = text;
        if (code != 0) why = "handheld " + args[0] + " on the far handheld: " + text;
        return code;
    }
    // Waits for the far handheld to print `line` (a part of one).
    bool FarSays(const std::string& words, int seconds = 20) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (ReadText(farLog).find(words) != std::string::npos) return true;
            if (!far.Running()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Runs one of the tool's commands on this (running) handheld.
    int Command(int (*command)(const Options&), std::vector<std::string> args) {
        Options o = options;
        o.args = std::move(args);
        std::fflush(stdout);
        return command(o);
    }
};

// ---- The steps --------------------------------------------------------------------

// COM1 as a pseudo-terminal with the line paced as a UART's; false when
// the registry refuses. It takes effect at the next boot.
bool PutCom1OnAPty() {
    HKEY key = nullptr;
    DWORD pace = 1;
    const std::u16string pty = u"pty";
    // The && chain stops at the first refusal, so no value is written through a key that was not
    // opened. An existing key is opened with its other values kept. Sizes are in bytes with the
    // terminator: "pty" takes (3 + 1) * 2 = 8.
    bool ok = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\Serial1", 0, nullptr, 0, 0, nullptr, &key,
                              nullptr) == ERROR_SUCCESS &&
              RegSetValueExW(key, u"Backend", 0, REG_SZ, reinterpret_cast<const BYTE*>(pty.c_str()),
                             static_cast<DWORD>((pty.size() + 1) * 2)) == ERROR_SUCCESS &&
              RegSetValueExW(key, u"PaceLine", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&pace), sizeof pace) ==
                  ERROR_SUCCESS;
    if (key) RegCloseKey(key);
    return ok;
}

bool BootWithRadioOnAPty(TourState& t) {
    host::BootResult boot = host::BootDevice();
    if (!boot.ok) return t.Failed("the device does not boot: " + boot.error);
    // COM1 left as a new device has it (the in-process line "radio") goes on
    // a pseudo-terminal; a line the user chose is kept.
    const char16_t* port = u"Drivers\\BuiltIn\\Serial1";
    // An absent value counts as its default, so a key with neither value is switched. Backend
    // "pty", as PutCom1OnAPty leaves it, fails the first test, and Backend "pipe" with another
    // Pipe name fails the second; both stay as they are and need no second boot.
    if (host::RegistryString(HKEY_LOCAL_MACHINE, port, u"Backend").value_or(u"pipe") == u"pipe" &&
        host::RegistryString(HKEY_LOCAL_MACHINE, port, u"Pipe").value_or(u"radio") == u"radio") {
        std::printf("  COM1 set to a pseudo-terminal; the device boots again to use it\n");
        if (!PutCom1OnAPty()) return t.Failed("cannot put COM1 on a pseudo-terminal");
        // The shutdown has to succeed before the second boot, since it saves the registry that
        // holds the new COM1 values.
        if (std::string error = host::ShutdownDevice(); !error.empty())
            return t.Failed("the registry was not saved: " + error);
        boot = host::BootDevice();
        if (!boot.ok) return t.Failed("the device does not boot again: " + boot.error);
    }
    t.booted = true;
    // Every later step uses the device as it runs.
    ShareRunningDevice(true);
    PrintDrivers();
    if (!DemoBcspTransport())
        return t.Failed("the BCSP link to the radio did not come up, or the radio did not answer");
    t.user.Snap("booted");
    return true;
}

// Brings up both ends in order: the far root is filled and configured by short commands that
// finish first, then the lasting inbox process starts on it, and only when that says "ready" does
// this handheld join and look for it.
bool FarHandheldOnTheAir(TourState& t) {
    std::filesystem::create_directories(t.farRoot / "fs" / "Windows");
    // The far handheld's own card, under a file name that is only the extension. It is there
    // before the inbox process starts.
    std::ofstream(t.farRoot / "fs" / "Windows" / ".vcf", std::ios::binary) << kFarCard;
    if (t.RunFar({"air", "on"}) != 0 || t.RunFar({"air", "set", "name", "Far handheld"}) != 0 ||
        t.RunFar({"air", "set", "address", kFarAddressText}) != 0)
        return false;
    std::string error;
    // The argument list carries only "-" for the PIN; the PIN itself is passed separately, as a
    // line of its own.
    if (!t.far.Start(host::posix::ThisProgram(), {"--root", t.farRoot.string(), "air", "inbox", "--pin", "-"}, t.farLog,
                     std::string(kPin) + "\n", &error))
        return t.Failed("the far handheld does not start: " + error);
    if (!t.FarSays("ready")) return t.Failed("the far handheld did not come up: " + ReadText(t.farLog));
    std::printf("  far handheld (%s): %s", t.farRoot.c_str(), ReadText(t.farLog).c_str());
    // This handheld on the same air.
    if (!host::air::WriteAirDword(u"Enabled", 1) || !host::air::WriteAirString(u"Name", u"Tour handheld"))
        return t.Failed("cannot put this handheld on the air");
    if (GetRfcInterface(&t.rfc, 0) != 0 || t.rfc == nullptr) return t.Failed("the stack does not start");
    host::air::TcpAir* air = host::air::CurrentAir();
    if (air == nullptr) return t.Failed("this handheld could not go on the air");
    std::printf("  this handheld: %s \"Tour handheld\"\n", host::air::FormatAddress(air->Local().address).c_str());
    auto settings = host::air::ReadAirSettings();
    host::air::Rendezvous rendezvous(settings.rendezvous.empty() ? host::air::Rendezvous::DefaultFolder()
                                                                 : settings.rendezvous);
    for (const host::air::PeerEntry& entry : rendezvous.List())
        if (entry.address == kFarAddress && entry.channels.count(1)) {
            std::printf("  on the air: %s \"%s\" with Object Push on channel 1\n", kFarAddressText,
                        host::air::ToUtf8(entry.name).c_str());
            return true;
        }
    return t.Failed("the far handheld is not on the air with Object Push");
}

bool PairWithPin(TourState& t) {
    // Relies on the step before: it fails the tour when CurrentAir is null, so the pointer is not
    // tested again here.
    host::air::PairStatus status = host::air::CurrentAir()->Pair(kFarAddress, kPin);
    std::printf("  bonding with %s using the PIN both sides were given: %s\n", kFarAddressText,
                host::air::PairStatusText(status));
    if (status != host::air::PairStatus::kOk) return t.Failed("the bond was not made");
    return true;
}

// Checks both directions: this handheld's card must show up in the far log, and a card must lie in
// this device's root folder.
bool ExchangeCardsWithLobcast(TourState& t) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\Bluetooth\\OBEX", 0, nullptr, 0, 0, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return t.Failed("cannot write the owner's names");
    for (auto [name, value] : {std::pair{u"FirstName", u"Tess"}, std::pair{u"LastName", u"Tour"}})
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>((std::char_traits<char16_t>::length(value) + 1) * 2));
    RegCloseKey(key);
    // CREATE_ALWAYS replaces a card left by an earlier tour, as this device's root is not cleared
    // between runs.
    HANDLE card = CreateFileW(u"\\Windows\\Tess Tour.vcf", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    bool wrote = card != INVALID_HANDLE_VALUE &&
                 WriteFile(card, kSentContact, sizeof kSentContact - 1, &written, nullptr) &&
                 written == sizeof kSentContact - 1;
    if (card != INVALID_HANDLE_VALUE) CloseHandle(card);
    if (!wrote) return t.Failed("cannot write the owner's card");
    // The scripted user starts first because Command comes back only with the program's exit code,
    // when there is no picker left to answer.
    t.user.Start("lobcast", kFarPickText, {});
    int code = t.Command(Run, {"run", "Lobcast.exe", "-x"});
    t.user.Stop();
    if (code != 0) return t.Failed("Lobcast.exe -x ended with " + std::to_string(code));
    if (!t.FarSays("received Tess Tour.vcf")) return t.Failed("the far handheld did not receive this handheld's card");
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(u"\\*.vcf", &data);
    if (find == INVALID_HANDLE_VALUE) return t.Failed("the far handheld's card did not arrive");
    FindClose(find);
    std::printf("  the far handheld's card arrived as \\%s\n", Narrow(data.cFileName).c_str());
    return true;
}

bool SendContactWithPitchbox(TourState& t) {
    auto store = host::pim::ContactStore::Open();
    if (store == nullptr) return t.Failed("cannot open the contact store");
    size_t skipped = 0;
    auto records = ContactsFromVCards(kSentContact, &skipped);
    // Exactly one record is required, since records[0] is used from here on. Its oid is read after
    // Save and tells Pitchbox which contact to send.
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
    // The underscore keeps this apart from Lobcast's "received Tess Tour.vcf", which may already
    // be in the same log. The file must exist as well, so the log line alone is not enough.
    if (!t.FarSays("received Tess_Tour.vcf") || !std::filesystem::exists(arrived))
        return t.Failed("the card did not reach the far handheld's inbox");
    return true;
}

// Needs the file that SendContactWithPitchbox saw arrive. It leaves the far handheld stopped, so a
// step that needs it on the air belongs earlier in kSteps or must start it again.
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

// A row with a null run must name a module, because Tour prints that name when it passes over the
// step.
struct Step {
    const char* name;
    const char* shows;
    const char16_t* module;   // the program the step needs (null: always there)
    bool (*run)(TourState&);  // null: the program is not driven by the tour yet
};

// Table order is running order, and a row's place is the number printed for it.
constexpr Step kSteps[] = {
    {"boot",
     "Boot with every driver; COM1 on a pseudo-terminal with the radio model on its far end; the BCSP "
     "link and the radio's first HCI commands",
     nullptr, BootWithRadioOnAPty},
    {"air", "A second handheld comes on the air serving Object Push; this handheld finds it", nullptr,
     FarHandheldOnTheAir},
    {"pair", "Bonding with the second handheld by PIN", nullptr, PairWithPin},
    {"lobcast", "Business cards exchanged with Lobcast.exe, the peer picked in the device picker", u"Lobcast.exe",
     ExchangeCardsWithLobcast},
    {"pitchbox", "A contact sent with the send add-in Pitchbox from the contacts program", u"Pitchbox.dll",
     SendContactWithPitchbox},
    {"contacts", "The received card imported into the second handheld's contacts", nullptr, ImportOnTheFarHandheld},
    {"peerview", "The device window finding the other handheld", u"Peerview.exe", nullptr},
    {"pairguide", "Pairing through Pairguide", u"Pairguide.exe", nullptr},
    {"phoneguide", "A favourite phone set with Phoneguide, its virtual COM port reaching the other handheld",
     u"Phoneguide.exe", nullptr},
    {"catchbox", "A business card received and imported by the inbox server Catchbox", u"Catchbox.exe", nullptr},
    {"farshelf", "A folder browsed and a file fetched with Farshelf", u"Farshelf.exe", nullptr},
    {"installhook", "Install and uninstall through Installhook", u"Installhook.dll", nullptr},
    {"beampanel", "The infrared ports applet", u"Beampanel.cpl", nullptr},
};

// Whether the build holds the device module (<name>.so beside the tool).
bool InThisBuild(const char16_t* module) {
    std::string name = Narrow(module);
    name = name.substr(0, name.find_last_of('.')) + ".so";
    return std::filesystem::exists(host::posix::ThisProgram().parent_path() / name);
}

}  // namespace

int Tour(const Options& options) {
    TourState t(options);
    std::error_code ec;
    // Clears only the tour's own folder, with the far handheld's root, logs and pictures in it;
    // the rest of this handheld's root stays.
    std::filesystem::remove_all(t.folder, ec);
    std::filesystem::create_directories(t.pictures, ec);
    if (ec) return Fail("cannot make " + t.pictures.string() + ": " + ec.message());
    // The two handhelds meet on an air of their own.
    std::filesystem::create_directories(t.folder / "air");
    ::setenv("HANDHELD_AIR_DIR", (t.folder / "air").c_str(), 1);
    std::printf("The tour: two handhelds, %s and %s\n", options.root.c_str(), t.farRoot.c_str());
    // number also counts skipped steps, and failed keeps the number of the failing one, with 0 for
    // none. A failure in the lobcast step reports step 4.
    int number = 0, failed = 0;
    for (const Step& step : kSteps) {
        std::printf("\n== %d. %s\n", ++number, step.shows);
        std::fflush(stdout);
        // A missing module is passed over, not failed, so a partial build can still finish the
        // tour.
        if (step.module && !InThisBuild(step.module)) {
            std::printf("  %s: not in this build\n", Narrow(step.module).c_str());
            continue;
        }
        if (step.run == nullptr) {
            std::printf("  %s is in this build; the tour does not drive it yet\n", Narrow(step.module).c_str());
            continue;
        }
        if (!step.run(t)) {
            std::printf("  FAILED: %s\n", t.why.c_str());
            failed = number;
            break;
        }
        std::printf("  ok\n");
    }
    // Called here rather than left to the destructor, which would drop the result. A failed step
    // still decides the return value; otherwise it is the shutdown's code.
    int shutdown = t.Finish();
    std::printf("\nPictures of each step are in %s\n", t.pictures.c_str());
    std::fflush(stdout);
    if (failed) return Fail("the tour stopped at step " + std::to_string(failed));
    return shutdown;
}

}  // namespace handheld
