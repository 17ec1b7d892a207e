/*
 * Runs the "air" subcommands: they read or change the stored radio settings, look at who else is
 * reachable, or talk over RFCOMM through the handheld's own stack. One table maps a subcommand's
 * word to its function, the registry access it needs and whether a running device may take it. Air
 * is the path for a process of its own: it runs the function, then shuts the registry down to save
 * it. AirOnRunningDevice runs setting commands alone, saves without unloading, and then replaces
 * the installed air so the new settings apply. Commands that use channels check their arguments
 * first, then hold a StackSession, whose destructor leaves the air before the registry is saved.
 */
#include "air_commands.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "air/address_text.h"
#include "air/configured_air.h"
#include "air/rendezvous.h"
#include "air/service_record.h"
#include "air/settings.h"
#include "air/tcp_air.h"
#include "arguments.h"
#include "corvex.h"
#include "inbox_command.h"
#include "pin_input.h"
#include "registry/registry_store.h"
#include "root_access.h"

namespace handheld {

// Printed by Air after a "usage:" line. The text is separate from kSubs, which does the
// dispatching, so a new subcommand needs an entry in both.
const char kAirUsage[] =
    "  air show             this handheld's air settings and bonded devices\n"
    "  air on | off         put this handheld on the air between handhelds (or take it off)\n"
    "  air set name|class|address VALUE\n"
    "  air expose CH PORT   also serve RFCOMM server channel CH as plain TCP on 127.0.0.1:PORT\n"
    "                       (0: any free port, printed when the handheld goes on the air)\n"
    "  air unexpose CH\n"
    "  air peer ADDRESS HOST:PORT   a device whose channels are a TCP endpoint (e.g. obexftpd -n PORT)\n"
    "  air unpeer ADDRESS\n"
    "  air scan             list the handhelds on the air (and TCP peers)\n"
    "  air listen CH [--echo] [--once] [--pin -] [--seconds N] [--service UUID16]\n"
    "                       serve RFCOMM channel CH and print what arrives; --service offers it\n"
    "                       to searches as that service class (e.g. 0x1103, dial-up networking),\n"
    "                       given again for each further class; --pin - answers pairing requests\n"
    "                       with the PIN read from standard input\n"
    "  air send ADDRESS CH TEXT [--wait MS] [--hold SECONDS]\n"
    "                       open channel CH on ADDRESS, send TEXT, print what comes back\n"
    "  air pair ADDRESS -   bond with a handheld that listens with the same PIN (read from\n"
    "                       standard input, asked for at a terminal)\n"
    "  air unpair ADDRESS\n"
    "  air inbox [--folders] [--pin -] [--seconds N]\n"
    "                       serve Object Push (pushed objects go to the inbox folder),\n"
    "                       or with --folders the inbox folder for browsing (File Transfer)\n";

namespace {

using host::air::AirSettings;
using host::air::FormatAddress;
using host::air::ParseAddress;

using Clock = std::chrono::steady_clock;

// Saves by shutting the registry down, so it suits a process that is about to end.
// AirOnRunningDevice calls host::registry::SaveRegistry instead, because its registry stays in
// use.
int SaveRegistry() {
    if (auto status = host::registry::ShutdownRegistry(); !status)
        return Fail("the change was not saved: " + status.message);
    return 0;
}

// These complete BadArgument's message as the description of what was expected.
constexpr char kAddressForm[] = "a device address like 00:0A:3B:12:34:56";
constexpr char kChannelForm[] = "a server channel from 1 to 30";
constexpr char kSettingsNotSaved[] = "the air settings were not saved";

// The flags after a command's fixed words: each known flag, with its value
// when it takes one. Anything else is a misuse, named.
class Flags {
public:
    // With takesValue set, Parse consumes the following word as the flag's value.
    struct Known {
        const char* name;
        bool takesValue;
    };
    // False (after saying what is wrong) on an unknown flag or a missing value.
    bool Parse(const Options& options, size_t first, std::initializer_list<Known> known, const char* usage) {
        // The index first skips the fixed words: for "air listen 5 --seconds 30" it is 3, so
        // parsing starts at "--seconds" and takes "30" along with it.
        for (size_t i = first; i < options.args.size(); ++i) {
            const std::string& arg = options.args[i];
            const Known* flag = nullptr;
            for (const Known& k : known)
                if (arg == k.name) flag = &k;
            if (flag == nullptr) {
                Misuse("unexpected argument '" + arg + "'", usage);
                return false;
            }
            // The word after such a flag is taken as it stands, whatever it begins with. That is
            // what lets "-" be the value of --pin.
            if (flag->takesValue && i + 1 >= options.args.size()) {
                Misuse(arg + " needs a value", usage);
                return false;
            }
            // A flag without a value stores an empty string, so Has finds it and no entry in the
            // map has an empty list. Repeats are appended in the order given.
            values_[arg].push_back(flag->takesValue ? options.args[++i] : std::string());
        }
        return true;
    }
    bool Has(const char* name) const { return values_.count(name) != 0; }
    // The flag's value (the last one when it was given more than once).
    const std::string* Value(const char* name) const {
        auto it = values_.find(name);
        // Parse pushes a value whenever it makes an entry, so back() has an element to return. The
        // pointer leads into values_ and must not outlive this object.
        return it == values_.end() ? nullptr : &it->second.back();
    }
    // Every value the flag was given, in order.
    std::vector<std::string> Values(const char* name) const {
        auto it = values_.find(name);
        return it == values_.end() ? std::vector<std::string>{} : it->second;
    }
    // A number flag within [min, max]; false (after saying so) when it is not one.
    bool Number(const char* name, uint64_t min, uint64_t max, uint64_t* value, const char* usage) const {
        const std::string* text = Value(name);
        // An absent flag counts as success and leaves *value alone, so the caller's initial value
        // is the default: 2000 for Send's --wait, 0 for --seconds.
        if (text == nullptr || ParseNumber(*text, min, max, value)) return true;
        BadArgument(name, *text, "a number from " + std::to_string(min) + " to " + std::to_string(max), usage);
        return false;
    }

private:
    std::map<std::string, std::vector<std::string>> values_;
};

bool ParseChannel(const std::string& text, uint64_t* channel, const char* usage) {
    // The 1 to 30 range is also what makes the callers' later casts to BYTE lossless.
    if (ParseNumber(text, 1, 30, channel)) return true;
    BadArgument("channel", text, kChannelForm, usage);
    return false;
}

bool ParseDevice(const std::string& text, CBdAddress* address, const char* usage) {
    // On failure the message has already been given, so callers just return kMisuse.
    if (ParseAddress(text, address)) return true;
    BadArgument("address", text, kAddressForm, usage);
    return false;
}

// Keeps received bytes from disturbing the terminal: anything outside 0x20 to 0x7E is written as
// \xNN, so "A" followed by a line feed becomes A\x0A. A backslash in the data is printed as it is,
// so the text cannot be turned back into the exact bytes.
std::string Printable(const BYTE* data, size_t size) {
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = data[i];
        if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", c);
            text += escaped;
        }
    }
    return text;
}

// ---- Settings ----------------------------------------------------------------------

int Show(const Options& options) {
    // FindSub has already matched args[1], so a count other than 2 means there is an args[2] to
    // name.
    if (options.args.size() != 2) return Misuse("unexpected argument '" + options.args[2] + "'", "air show");
    // The address is kept from the first showing, so every showing agrees
    // (a snapshot of a root another handheld holds cannot keep one).
    AirSettings s = host::air::ReadAirSettings(/*keepAddress=*/true);
    std::printf("air:       %s\n", s.enabled ? "on" : "off (this handheld is alone)");
    if (s.addressKept)
        std::printf("address:   %s\n", FormatAddress(s.local.address).c_str());
    else
        std::printf("address:   none yet\n");
    std::printf("name:      %s\n", Narrow(s.local.name).c_str());
    std::printf("class:     0x%06X\n", s.local.classOfDevice);
    // An empty rendezvous setting stands for the default folder. Scan makes the same choice, so
    // the folder shown here is the one it searches.
    std::filesystem::path folder = s.rendezvous.empty() ? host::air::Rendezvous::DefaultFolder() : s.rendezvous;
    std::printf("rendezvous: %s\n", folder.empty() ? "none (set XDG_RUNTIME_DIR or HOME)" : folder.c_str());
    for (auto [channel, port] : s.exposed) {
        if (port == 0)
            std::printf("expose:    channel %u on 127.0.0.1, any free port\n", channel);
        else
            std::printf("expose:    channel %u on 127.0.0.1:%u\n", channel, port);
    }
    // The map key packs the 48-bit address into one integer: the low 24 bits, the next 8 and the
    // top 16 are the three constructor arguments. A key of 0x000A3B123456 splits into 0x123456,
    // 0x3B and 0x000A.
    for (auto& [value, endpoint] : s.tcpPeers) {
        CBdAddress address(static_cast<DWORD>(value & 0xFFFFFF), static_cast<BYTE>(value >> 24),
                           static_cast<WORD>(value >> 32));
        std::printf("tcp peer:  %s at %s\n", FormatAddress(address).c_str(),
                    host::air::FormatEndpoint(endpoint).c_str());
    }
    // Bonded devices by address only: link keys are never shown.
    HKEY keys = nullptr;
    std::u16string path = std::u16string(host::air::kAirKey) + u"\\LinkKeys";
    // A key that cannot be opened, as when there are no bonds yet, just means no bonded lines; it
    // is not an error.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &keys) == ERROR_SUCCESS) {
        for (DWORD i = 0;; ++i) {
            WCHAR name[64];
            // RegEnumValueW overwrites cch with the length of the name it found, so it is set
            // again in each round. The 63 leaves room in name for the terminating null.
            DWORD cch = 63;
            if (RegEnumValueW(keys, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            CBdAddress address;
            // A value whose name does not parse as an address is passed over.
            if (host::air::ParseAddressKey(Narrow(std::u16string(name, cch)), &address))
                std::printf("bonded:    %s\n", FormatAddress(address).c_str());
        }
        RegCloseKey(keys);
    }
    return 0;
}

int On(const Options& options) {
    if (options.args.size() != 2) return Misuse("unexpected argument '" + options.args[2] + "'", "air on");
    if (!host::air::WriteAirDword(u"Enabled", 1)) return Fail(kSettingsNotSaved);
    AirSettings s = host::air::ReadAirSettings();  // gives the handheld its address
    // An address that was not stored could differ at the next start, so it is treated as a failed
    // save rather than announced.
    if (!s.addressKept) return Fail(kSettingsNotSaved);
    std::fprintf(Out(), "on the air as %s \"%s\"\n", FormatAddress(s.local.address).c_str(),
                 Narrow(s.local.name).c_str());
    return 0;
}

int Off(const Options& options) {
    if (options.args.size() != 2) return Misuse("unexpected argument '" + options.args[2] + "'", "air off");
    // Writes Enabled alone. The name, address, exposed channels and peers stay stored and apply
    // again after "air on".
    return host::air::WriteAirDword(u"Enabled", 0) ? 0 : Fail(kSettingsNotSaved);
}

// Whether the command has exactly `n` words; says what is wrong when not.
bool Words(const Options& options, size_t n, const char* usage) {
    // The count includes "air" and the subcommand, so "air set name X" is 4 words. With too many,
    // args[n] is the first surplus one.
    if (options.args.size() == n) return true;
    if (options.args.size() < n)
        Misuse("missing argument", usage);
    else
        Misuse("unexpected argument '" + options.args[n] + "'", usage);
    return false;
}

// Each branch that gets as far as writing sets saved, and the one return at the end turns a failed
// write into the message. Bad input returns earlier, before anything is written.
int Set(const Options& options) {
    constexpr char kUsage[] = "air set name NAME | class 0x100114 | address 00:0A:3B:12:34:56";
    if (!Words(options, 4, kUsage)) return kMisuse;
    const std::string& what = options.args[2];
    const std::string& value = options.args[3];
    bool saved = false;
    if (what == "name") {
        saved = host::air::WriteAirString(u"Name", Widen(value));
    } else if (what == "class") {
        uint64_t cod = 0;
        // The upper bound keeps the value within 24 bits, so the cast to DWORD below loses
        // nothing.
        if (!ParseNumber(value, 0, 0xFFFFFF, &cod, /*hex=*/true))
            return BadArgument("class", value, "a class of device from 0 to 0xFFFFFF", kUsage);
        saved = host::air::WriteAirDword(u"ClassOfDevice", static_cast<DWORD>(cod));
    } else if (what == "address") {
        CBdAddress address;
        if (!ParseDevice(value, &address, kUsage)) return kMisuse;
        // Stores the parsed address formatted again rather than the typed text, so the stored form
        // does not depend on how it was typed.
        saved = host::air::WriteAirString(u"Address", Widen(FormatAddress(address)));
    } else {
        return BadArgument("setting", what, "name, class or address", kUsage);
    }
    return saved ? 0 : Fail(kSettingsNotSaved);
}

int Expose(const Options& options) {
    constexpr char kUsage[] = "air expose CHANNEL(1-30) PORT(1-65535, 0: any free port)";
    uint64_t channel = 0, port = 0;
    if (!Words(options, 4, kUsage) || !ParseChannel(options.args[2], &channel, kUsage)) return kMisuse;
    if (!ParseNumber(options.args[3], 0, 65535, &port))
        return BadArgument("port", options.args[3], "a TCP port from 1 to 65535 (0: any free port)", kUsage);
    // Port 0 is stored as it is and means any free port. The number actually chosen is known only
    // once the handheld is on the air.
    DWORD value = static_cast<DWORD>(port);
    // The value's name is the channel in decimal, built from the parsed number. Unexpose builds it
    // the same way, so the two must stay in step.
    if (!host::air::WriteAirSubValue(u"Expose", Widen(std::to_string(channel)), REG_DWORD, &value, sizeof(value)))
        return Fail(kSettingsNotSaved);
    return 0;
}

// Removes a setting that must be there, saying so when it is not.
int Remove(const char16_t* subkey, const std::string& name, const std::string& absent) {
    // The caller must build the name exactly as the writer of that subkey did, or a setting that
    // exists is reported as absent. A missing value gets its own message, so it is not mistaken
    // for a registry failure.
    LONG result = host::air::DeleteAirSubValue(subkey, Widen(name));
    if (result == ERROR_FILE_NOT_FOUND) return Fail(absent + " (see: handheld air show)");
    if (result != ERROR_SUCCESS) return Fail(std::string(kSettingsNotSaved) + ": " + ErrorWords(result));
    return 0;
}

int Unexpose(const Options& options) {
    constexpr char kUsage[] = "air unexpose CHANNEL";
    uint64_t channel = 0;
    if (!Words(options, 3, kUsage) || !ParseChannel(options.args[2], &channel, kUsage)) return kMisuse;
    return Remove(u"Expose", std::to_string(channel), "channel " + std::to_string(channel) + " is not exposed");
}

int Peer(const Options& options) {
    constexpr char kUsage[] = "air peer ADDRESS 127.0.0.1:PORT";
    CBdAddress address;
    host::air::Endpoint endpoint;
    if (!Words(options, 4, kUsage) || !ParseDevice(options.args[2], &address, kUsage)) return kMisuse;
    // Nothing but a loopback endpoint is accepted, so a peer entry cannot point at another
    // machine.
    if (!host::air::ParseLoopbackEndpoint(options.args[3], &endpoint))
        return BadArgument("endpoint", options.args[3], "a loopback endpoint like 127.0.0.1:650", kUsage);
    std::u16string text = Widen(host::air::FormatEndpoint(endpoint));
    if (!host::air::WriteAirSubValue(u"TcpPeers", Widen(FormatAddress(address)), REG_SZ, text.c_str(),
                                     static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))))
        return Fail(kSettingsNotSaved);
    return 0;
}

int Unpeer(const Options& options) {
    constexpr char kUsage[] = "air unpeer ADDRESS";
    CBdAddress address;
    if (!Words(options, 3, kUsage) || !ParseDevice(options.args[2], &address, kUsage)) return kMisuse;
    // TcpPeers entries are named with FormatAddress, as Peer writes them. LinkKeys uses AddressKey
    // instead, so the two names are not interchangeable.
    std::string text = FormatAddress(address);
    return Remove(u"TcpPeers", text, text + " is not a TCP peer");
}

// Looks at the rendezvous folder and the settings without starting the stack, so scanning does not
// put this handheld on the air.
int Scan(const Options& options) {
    if (!Words(options, 2, "air scan")) return kMisuse;
    AirSettings s = host::air::ReadAirSettings();
    host::air::Rendezvous rendezvous(s.rendezvous.empty() ? host::air::Rendezvous::DefaultFolder() : s.rendezvous);
    // As going on the air does: another user's folder could feed in anything.
    if (std::string error; !rendezvous.CheckPrivate(&error)) return Fail("cannot scan the rendezvous " + error);
    size_t count = 0;
    for (const host::air::PeerEntry& entry : rendezvous.List()) {
        // The stored address marks an entry as this handheld only while the air is enabled.
        bool self = s.enabled && entry.address == s.local.address;
        std::string channels;
        for (auto [channel, port] : entry.channels) channels += " " + std::to_string(channel);
        std::printf("%s  class 0x%06X  \"%s\"%s%s%s\n", FormatAddress(entry.address).c_str(), entry.classOfDevice,
                    ShownText(entry.name).c_str(), channels.empty() ? "" : "  channels", channels.c_str(),
                    self ? "  (this handheld)" : "");
        ++count;
    }
    // TCP peers come straight from the settings and no connection is tried, so a line here does
    // not show that the endpoint answers.
    for (auto& [value, endpoint] : s.tcpPeers) {
        CBdAddress address(static_cast<DWORD>(value & 0xFFFFFF), static_cast<BYTE>(value >> 24),
                           static_cast<WORD>(value >> 32));
        std::printf("%s  tcp peer at %s\n", FormatAddress(address).c_str(),
                    host::air::FormatEndpoint(endpoint).c_str());
        ++count;
    }
    if (count == 0) std::printf("nobody on the air\n");
    return 0;
}

// ---- Channels through the stack ------------------------------------------------------

// This handheld's stack with its air up, for the commands that use channels.
class StackSession {
public:
    // On false the reason has been printed, and the destructor still gives back whatever was
    // obtained. TheAir, Register, Send and Next may be used only after it has returned true.
    bool Open() {
        if (GetRfcInterface(&rfc_, 0) != 0 || rfc_ == nullptr) {
            Fail("the stack does not start");
            return false;
        }
        // The air is asked for after the stack interface has been obtained. It is null both when
        // the air is switched off and when it could not start, and the Enabled setting tells the
        // two apart for the message.
        air_ = host::air::CurrentAir();
        if (air_ == nullptr) {
            if (host::air::ReadAirSettings().enabled)
                Fail("this handheld could not go on the air (the reason is above)");
            else
                Fail("this handheld is not on the air (run 'handheld air on')");
            return false;
        }
        return true;
    }
    // The order matters: the registration is dropped while the interface is still held, then the
    // interface is released, and the air stops last. A zero handle_ means nothing was registered,
    // as in Pair.
    ~StackSession() {
        if (rfc_ != nullptr) {
            if (handle_ != 0) rfc_->Unregister(handle_);
            ReleaseRfcInterface(rfc_);
        }
        if (air_ != nullptr) air_->Stop();  // leave the rendezvous before the process ends
    }
    // Listen passes the channel it serves; Send passes 0 because it opens a channel on the far
    // side and serves none itself.
    bool Register(BYTE channel) {
        DWORD result = rfc_->Register(&handle_, channel);
        if (result != 0) std::fprintf(stderr, "handheld: cannot register channel %u (error %u)\n", channel, result);
        return result == 0;
    }
    // Taking a const reference lets callers pass a temporary such as CRfcStartResponse(TRUE). The
    // cast is there because IRfc::Send takes a non-const pointer.
    void Send(const CRfcCommand& message) { rfc_->Send(handle_, const_cast<CRfcCommand*>(&message)); }
    // The next primitive within timeoutMs, or null.
    std::unique_ptr<CRfcCommand> Next(DWORD timeoutMs) {
        CRfcCommand* message = nullptr;
        DWORD primitive = 0, service = 0;
        // A primitive already waiting is returned without any delay. Otherwise the call waits once
        // for up to timeoutMs and tries again. Null means nothing came in that time, not that the
        // link has ended, so the loops below simply go round again.
        if (rfc_->Receive(handle_, &primitive, &service, &message) == 0 && message != nullptr)
            return std::unique_ptr<CRfcCommand>(message);
        if (rfc_->Wait(handle_, nullptr, timeoutMs) != 0) return nullptr;
        if (rfc_->Receive(handle_, &primitive, &service, &message) == 0) return std::unique_ptr<CRfcCommand>(message);
        return nullptr;
    }
    // Dereferences air_, which is null until Open has succeeded.
    host::air::TcpAir& TheAir() { return *air_; }

private:
    IRfc* rfc_ = nullptr;
    DWORD handle_ = 0;
    host::air::TcpAir* air_ = nullptr;
};

// A service record that lets other handhelds' searches find a channel
// as a service class, held while the object lives.
class ServiceOffer {
public:
    // Unregisters before releasing the interface, and copes with an Offer that failed part of the
    // way: a null sdp_ or a zero handle_ means that step was not reached.
    ~ServiceOffer() {
        if (sdp_ == nullptr) return;
        if (handle_ != 0) sdp_->Unregister(handle_);
        ReleaseSdpServerInterface(sdp_);
    }
    // A record per service class, each on the channel.
    bool Offer(const std::vector<WORD>& serviceClasses, BYTE channel) {
        // The three steps share one message. Whatever was obtained before the failure stays in
        // sdp_ and handle_ for the destructor.
        if (GetSdpServerInterface(&sdp_, 0) != 0 || sdp_ == nullptr || sdp_->Register(&handle_) != 0) {
            Fail("the service record could not be offered");
            return false;
        }
        // The classes 0x1101 and 0x1103 on channel 5 give two records, both naming channel 5. A
        // failure stops at that record and makes the whole offer fail.
        for (WORD serviceClass : serviceClasses) {
            std::unique_ptr<CSdpService> record = host::air::RfcommServiceRecord(serviceClass, channel);
            DWORD recordHandle = 0;
            if (sdp_->AddRecord(handle_, record.get(), &recordHandle) != 0) {
                Fail("the service record could not be offered");
                return false;
            }
        }
        return true;
    }

private:
    ISdpServer* sdp_ = nullptr;
    DWORD handle_ = 0;
};

// An indication reports something the far side did or asked for.
bool IsIndication(const CRfcCommand& m, DWORD service) {
    return m.GetServiceType() == service && m.GetPrimitive() == RFC_PRIMITIVE_INDICATION;
}

// A confirm is the reply to a request this side sent, so Send waits for confirms while Listen acts
// on indications.
bool IsConfirm(const CRfcCommand& m, DWORD service) {
    return m.GetServiceType() == service && m.GetPrimitive() == RFC_PRIMITIVE_CONFIRM;
}

// The answer a well-behaved RFCOMM user gives to the far side's requests.
void AcceptRequest(StackSession& stack, const CRfcCommand& request) {
    std::unique_ptr<CRfcCommand> response(CRfcCommand::Create(request.GetServiceType(), RFC_PRIMITIVE_RESPONSE));
    // Create can return null; the request is then left unanswered.
    if (!response) return;
    response->CopyFieldsFrom(request);
    // Set after the copy, so the answer is yes whatever the copied fields held.
    response->SetAccept(TRUE);
    stack.Send(*response);
}

int Listen(const Options& options) {
    constexpr char kUsage[] = "air listen CHANNEL [--echo] [--once] [--pin -] [--seconds N] [--service UUID16]";
    uint64_t channel = 0, seconds = 0, serviceClass = 0;
    Flags flags;
    if (options.args.size() < 3) return Misuse("missing argument", kUsage);
    // Everything typed is checked before the stack opens, so a misuse does not put the handheld on
    // the air. The chain stops at the first mistake, and only that one is reported.
    if (!ParseChannel(options.args[2], &channel, kUsage) ||
        !flags.Parse(options, 3,
                     {{"--echo", false}, {"--once", false}, {"--pin", true}, {"--seconds", true}, {"--service", true}},
                     kUsage) ||
        !flags.Number("--seconds", 1, 86400, &seconds, kUsage))
        return kMisuse;
    std::vector<WORD> serviceClasses;
    for (const std::string& service : flags.Values("--service")) {
        // Each value is read as hexadecimal, and 0 is refused. One bad value ends the command
        // before any service is offered.
        if (!ParseNumber(service, 1, 0xFFFF, &serviceClass, true)) {
            BadArgument("--service", service, "a 16-bit service class like 0x1103", kUsage);
            return kMisuse;
        }
        serviceClasses.push_back(static_cast<WORD>(serviceClass));
    }
    bool echo = flags.Has("--echo"), once = flags.Has("--once");
    std::string pin;
    // The PIN is read after the other arguments have passed, so nobody is asked for one by a
    // command that would be refused anyway.
    if (const std::string* given = flags.Value("--pin"); given && !ReadPin(*given, kUsage, &pin)) return kMisuse;
    StackSession stack;
    if (!stack.Open() || !stack.Register(static_cast<BYTE>(channel))) return 1;
    // Declared after stack, so it is destroyed first: the service records are withdrawn while the
    // stack and its air are still up.
    ServiceOffer offer;
    if (!serviceClasses.empty() && !offer.Offer(serviceClasses, static_cast<BYTE>(channel))) return 1;
    // Set before the "listening" line is printed, so whoever waits for that line can pair at once.
    // Without --pin the air gets no PIN from here.
    if (!pin.empty()) stack.TheAir().SetPairingPin(pin);
    // Overwrites the local copy with zeros of the same length as soon as it has been handed over.
    pin.assign(pin.size(), '\0');
    std::printf("%s \"%s\" listening on channel %lu\n", FormatAddress(stack.TheAir().Local().address).c_str(),
                Narrow(stack.TheAir().Local().name).c_str(), static_cast<unsigned long>(channel));
    // Output to a pipe is buffered, and without this flush a program waiting for the line would
    // not see it.
    std::fflush(stdout);
    // With seconds at 0 the loop condition ignores the deadline, and the command serves until it
    // is stopped or --once ends it.
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (seconds == 0 || Clock::now() < deadline) {
        // The short wait bounds how late the deadline is noticed: about 200 ms when nothing
        // arrives.
        std::unique_ptr<CRfcCommand> m = stack.Next(200);
        if (!m) continue;
        bool ended = false;
        // The far side asks for the link first and then for the channel, and each request needs
        // its own yes before it can go on.
        if (IsIndication(*m, RFC_SERVICE_START)) {
            stack.Send(CRfcStartResponse(TRUE));
        } else if (IsIndication(*m, RFC_SERVICE_ESTABLISHMENT)) {
            stack.Send(CRfcEstablishmentResponse(m->GetChannel(), TRUE));
            std::printf("channel %u open\n", m->GetChannel());
        } else if (IsIndication(*m, RFC_SERVICE_DATA)) {
            // The service type has just been checked, which is what makes this cast to the data
            // type valid.
            auto* data = static_cast<CRfcData*>(m.get());
            std::printf("received %u bytes: %s\n", data->GetLength(),
                        Printable(data->GetData(), data->GetLength()).c_str());
            if (echo) stack.Send(CRfcDataRequest(m->GetChannel(), data->GetLength(), data->GetData()));
        } else if (IsIndication(*m, RFC_SERVICE_RELEASE)) {
            std::printf("channel %u released\n", m->GetChannel());
            // Counts only with --once; otherwise the loop stays and serves the next caller.
            ended = true;
        } else if (IsIndication(*m, RFC_SERVICE_CLOSE)) {
            std::printf("link closed\n");
            ended = true;
        } else if (IsIndication(*m, RFC_SERVICE_LOST_LINK)) {
            std::printf("link lost\n");
            ended = true;
        } else if (m->GetPrimitive() == RFC_PRIMITIVE_INDICATION) {
            // Other requests are accepted as they come. Primitives that are not indications get no
            // answer.
            AcceptRequest(stack, *m);
        }
        std::fflush(stdout);
        // Checked after the flush, so the last line is out before the command returns.
        if (ended && once) return 0;
    }
    return 0;
}

// Opens the link, then the channel, sends the text and reports what comes back. Besides misuse,
// the result is 0 when done, 1 when the stack or channel does not open, 3 when the device cannot
// be reached, 4 when the link is lost and 5 when the other side ends the channel.
int Send(const Options& options) {
    constexpr char kUsage[] = "air send ADDRESS CHANNEL TEXT [--wait MS] [--hold SECONDS]";
    CBdAddress address;
    uint64_t channel = 0, waitMs = 2000, hold = 0;
    Flags flags;
    // The five fixed words are "air send ADDRESS CH TEXT" and flags start at index 5, so a TEXT
    // that begins with dashes is still sent as text.
    if (options.args.size() < 5) return Misuse("missing argument", kUsage);
    if (!ParseDevice(options.args[2], &address, kUsage) || !ParseChannel(options.args[3], &channel, kUsage) ||
        !flags.Parse(options, 5, {{"--wait", true}, {"--hold", true}}, kUsage) ||
        !flags.Number("--wait", 0, 600000, &waitMs, kUsage) || !flags.Number("--hold", 0, 3600, &hold, kUsage))
        return kMisuse;
    const std::string& text = options.args[4];
    BYTE ch = static_cast<BYTE>(channel);
    StackSession stack;
    if (!stack.Open() || !stack.Register(0)) return 1;
    stack.Send(CRfcStartRequest(address));
    std::unique_ptr<CRfcCommand> m = stack.Next(5000);
    // The first primitive within 5 seconds has to be an accepting start confirm. Silence, a
    // refusal or anything else counts as unreachable.
    if (!m || !IsConfirm(*m, RFC_SERVICE_START) || !m->GetAccept()) {
        std::printf("%s cannot be reached\n", FormatAddress(address).c_str());
        return 3;
    }
    // The channel's parameters are put forward before the channel is opened. The code does not
    // wait for that answer; the loop below passes over it while looking for the establishment
    // confirm.
    stack.Send(CRfcParameterNegotiationRequest(ch, 1024, TRUE, 7));
    stack.Send(CRfcEstablishmentRequest(ch));
    std::unique_ptr<CRfcCommand> confirm;
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!confirm && Clock::now() < deadline) {
        if (!(m = stack.Next(200))) continue;
        if (IsConfirm(*m, RFC_SERVICE_ESTABLISHMENT))
            confirm = std::move(m);
        else if (IsIndication(*m, RFC_SERVICE_CLOSE) || IsIndication(*m, RFC_SERVICE_LOST_LINK))
            break;
    }
    // A refusal, a link that ended and 10 seconds without an answer all come out as false here.
    bool open = confirm && confirm->GetAccept();
    if (!open) {
        std::printf("channel %u on %s refused\n", ch, FormatAddress(address).c_str());
        // The link itself was accepted, so it is closed even though the channel was not opened.
        stack.Send(CRfcCloseRequest());
        return 1;
    }
    std::printf("channel %u open\n", ch);
    // Sends pieces of at most 1000 bytes, so each length fits a WORD: 2500 bytes go out as 1000,
    // 1000 and 500. An empty text sends nothing.
    for (size_t at = 0; at < text.size(); at += 1000) {
        WORD n = static_cast<WORD>(std::min<size_t>(1000, text.size() - at));
        stack.Send(CRfcDataRequest(ch, n, reinterpret_cast<const BYTE*>(text.data()) + at));
    }
    std::printf("sent %zu bytes\n", text.size());
    std::fflush(stdout);
    // What comes back within the wait (an echo, an answer), then hold the
    // link open if asked, telling what happens to it.
    size_t received = 0;
    // Stays 0 while the channel is up. Setting it ends the loop and becomes the exit code.
    int code = 0;
    // With --wait 2000 and --hold 5 the loop runs for up to 7 seconds. Without --hold both
    // deadlines are the same moment.
    auto until = Clock::now() + std::chrono::milliseconds(waitMs) + std::chrono::seconds(hold);
    auto echoUntil = Clock::now() + std::chrono::milliseconds(waitMs);
    while (Clock::now() < until && code == 0) {
        // Without --hold the loop ends as soon as as many bytes have come back as were sent: 5 for
        // "hello". The count alone is compared, not the content. With --hold a full echo does not
        // end it, so a later loss of the link is still reported.
        if (hold == 0 && (received >= text.size() || Clock::now() >= echoUntil)) break;
        if (!(m = stack.Next(100))) continue;
        if (IsIndication(*m, RFC_SERVICE_DATA)) {
            auto* data = static_cast<CRfcData*>(m.get());
            received += data->GetLength();
            std::printf("received %u bytes: %s\n", data->GetLength(),
                        Printable(data->GetData(), data->GetLength()).c_str());
        } else if (IsIndication(*m, RFC_SERVICE_LOST_LINK)) {
            std::printf("link lost\n");
            code = 4;
        } else if (IsIndication(*m, RFC_SERVICE_RELEASE) || IsIndication(*m, RFC_SERVICE_CLOSE)) {
            std::printf("the other side ended the channel\n");
            code = 5;
        } else if (m->GetPrimitive() == RFC_PRIMITIVE_INDICATION) {
            AcceptRequest(stack, *m);
        }
        std::fflush(stdout);
    }
    // Releases the channel before closing the link. After code 4 or 5 the far end or the link is
    // already gone, so nothing is sent.
    if (code == 0) {
        stack.Send(CRfcReleaseRequest(ch));
        stack.Send(CRfcCloseRequest());
    }
    return code;
}

int Pair(const Options& options) {
    constexpr char kUsage[] = "air pair ADDRESS - (the PIN on standard input)";
    CBdAddress address;
    std::string pin;
    if (!Words(options, 4, kUsage) || !ParseDevice(options.args[2], &address, kUsage) ||
        !ReadPin(options.args[3], kUsage, &pin))
        return kMisuse;
    StackSession stack;
    // No Register follows, because pairing goes through the air object and needs no channel.
    if (!stack.Open()) return 1;
    host::air::PairStatus status = stack.TheAir().Pair(address, pin);
    // The PIN is overwritten once pairing has finished, whatever its outcome.
    pin.assign(pin.size(), '\0');
    std::printf("%s: %s\n", FormatAddress(address).c_str(), host::air::PairStatusText(status));
    return status == host::air::PairStatus::kOk ? 0 : 1;
}

int Unpair(const Options& options) {
    constexpr char kUsage[] = "air unpair ADDRESS";
    CBdAddress address;
    if (!Words(options, 3, kUsage) || !ParseDevice(options.args[2], &address, kUsage)) return kMisuse;
    // Removes this side's link key alone; whatever the other handheld stored is untouched. The
    // name comes from AddressKey, the form that Show reads back with ParseAddressKey.
    return Remove(u"LinkKeys", host::air::AddressKey(address), "not bonded with " + FormatAddress(address));
}

// access is used twice: AirRootAccess reports it to the caller, and Air decides by it whether to
// save after the run.
struct Sub {
    const char* name;
    int (*run)(const Options&);
    RootAccess access;  // kWrite: the registry is saved afterwards
    bool setting;       // a setting a running device takes at once
};
// The rows from listen to inbox use kWrite without being settings: Air saves the registry after
// them, but AirOnRunningDevice turns them down. A row marked as a setting must be able to run
// inside a device that is already up.
constexpr Sub kSubs[] = {
    {"show", Show, RootAccess::kRead, false},      {"on", On, RootAccess::kWrite, true},
    {"off", Off, RootAccess::kWrite, true},        {"set", Set, RootAccess::kWrite, true},
    {"expose", Expose, RootAccess::kWrite, true},  {"unexpose", Unexpose, RootAccess::kWrite, true},
    {"peer", Peer, RootAccess::kWrite, true},      {"unpeer", Unpeer, RootAccess::kWrite, true},
    {"scan", Scan, RootAccess::kRead, false},      {"listen", Listen, RootAccess::kWrite, false},
    {"send", Send, RootAccess::kWrite, false},     {"pair", Pair, RootAccess::kWrite, false},
    {"unpair", Unpair, RootAccess::kWrite, false}, {"inbox", Inbox, RootAccess::kWrite, false},
};

// Null covers both a missing and an unknown subcommand; callers look at the word count to tell
// them apart. The result points into the constant table, so it stays valid.
const Sub* FindSub(const Options& options) {
    for (const Sub& s : kSubs)
        if (options.args.size() >= 2 && options.args[1] == s.name) return &s;
    return nullptr;
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "help"; }

}  // namespace

RootAccess AirRootAccess(const Options& options) {
    const Sub* sub = FindSub(options);
    // Help, a missing word and an unknown word need no root, so the usage text can be printed
    // without one.
    return sub == nullptr ? RootAccess::kNone : sub->access;
}

int Air(const Options& options) {
    const Sub* sub = FindSub(options);
    if (sub == nullptr) {
        // Help that was asked for goes to stdout with result 0. The same text after a mistake goes
        // to stderr with kMisuse, so scripts can tell them apart.
        if (options.args.size() >= 2 && IsHelp(options.args[1])) {
            std::printf("usage:\n%s", kAirUsage);
            return 0;
        }
        if (options.args.size() < 2)
            std::fprintf(stderr, "handheld: air needs a command\nusage:\n%s", kAirUsage);
        else
            std::fprintf(stderr, "handheld: unknown air command '%s'\nusage:\n%s", options.args[1].c_str(), kAirUsage);
        return kMisuse;
    }
    // Any StackSession inside the command is destroyed before this returns, so the stack is
    // released and the air stopped before the registry shuts down.
    int code = sub->run(options);
    // Saves even when the command failed, so changes made before the failure are kept. The
    // command's own code wins: a 3 from Send stays 3 even if saving fails as well.
    int saved = sub->access == RootAccess::kWrite ? SaveRegistry() : 0;
    return code != 0 ? code : saved;
}

// Tells a caller whether AirOnRunningDevice will take the command.
bool IsAirSettingCommand(const Options& options) {
    const Sub* sub = FindSub(options);
    return sub != nullptr && sub->setting;
}

int AirOnRunningDevice(const Options& options) {
    const Sub* sub = FindSub(options);
    // The message reads args[1], so options must hold at least the word after "air".
    if (sub == nullptr || !sub->setting) return Fail("'air " + options.args[1] + "' cannot run on the running device");
    // A setting command that fails returns here, before the registry is saved and before the
    // current air is disturbed.
    if (int code = sub->run(options); code != 0) return code;
    // Saved, not unloaded: the device goes on using its registry.
    if (auto status = host::registry::SaveRegistry(); !status)
        return Fail("the change was not saved: " + status.message);
    // The stack leaves the air it is on and starts on the one the settings
    // now give (none when they turn it off: the handheld is alone).
    if (host::air::TcpAir* air = host::air::CurrentAir()) air->Stop();
    // Must follow both the settings change and the Stop above: the new air is built from the
    // stored settings, and the old one has to be off first.
    host::air::InstallConfiguredAir();
    // A stack no program has used yet starts now, as a handheld's radio is
    // up from switch-on: the device is then seen on the air at once.
    IRfc* rfc = nullptr;
    // The interface is given back at once; getting it is what starts the stack.
    if (GetRfcInterface(&rfc, 0) == 0 && rfc != nullptr) ReleaseRfcInterface(rfc);
    // Asks for the current air again, since the earlier one was stopped and replaced. The ports
    // come from the air, not the settings, so an exposure stored with port 0 is printed with the
    // port it really got.
    if (host::air::TcpAir* air = host::air::CurrentAir(); air != nullptr && host::air::ReadAirSettings().enabled)
        for (auto [channel, port] : air->ExposedPorts())
            std::fprintf(Out(), "channel %u exposed on 127.0.0.1:%u\n", channel, port);
    return 0;
}

// Gives code outside this namespace's helpers the same install step that AirOnRunningDevice
// repeats after a change.
void InstallAir() { host::air::InstallConfiguredAir(); }

}  // namespace handheld
