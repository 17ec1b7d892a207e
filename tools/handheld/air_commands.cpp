#include "air_commands.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "air/address_text.h"
#include "air/rendezvous.h"
#include "air/settings.h"
#include "air/tcp_air.h"
#include "corvex.h"
#include "registry/registry_store.h"

namespace handheld {

const char kAirUsage[] =
    "  air show             this handheld's air settings and bonded devices\n"
    "  air on | off         put this handheld on the air between handhelds (or take it off)\n"
    "  air set name|class|address VALUE\n"
    "  air expose CH PORT   also serve RFCOMM server channel CH as plain TCP on 127.0.0.1:PORT\n"
    "  air unexpose CH\n"
    "  air peer ADDRESS HOST:PORT   a device whose channels are a TCP endpoint (e.g. obexftpd -n PORT)\n"
    "  air unpeer ADDRESS\n"
    "  air scan             list the handhelds on the air (and TCP peers)\n"
    "  air listen CH [--echo] [--once] [--pin PIN|-] [--seconds N]\n"
    "                       serve RFCOMM channel CH and print what arrives\n"
    "  air send ADDRESS CH TEXT [--wait MS] [--hold SECONDS]\n"
    "                       open channel CH on ADDRESS, send TEXT, print what comes back\n"
    "  air pair ADDRESS PIN|-   bond with a handheld that listens with the same --pin\n"
    "  air unpair ADDRESS\n";

namespace {

using host::air::AirSettings;
using host::air::FormatAddress;
using host::air::ParseAddress;

using Clock = std::chrono::steady_clock;

bool BootRegistry() {
    if (auto status = host::registry::BootRegistry(); !status) {
        std::fprintf(stderr, "handheld: %s\n", status.message.c_str());
        return false;
    }
    return true;
}

int SaveRegistry() {
    if (auto status = host::registry::ShutdownRegistry(); !status) {
        std::fprintf(stderr, "handheld: %s\n", status.message.c_str());
        return 1;
    }
    return 0;
}

int Usage(const char* line) {
    std::fprintf(stderr, "usage: handheld %s\n", line);
    return 2;
}

bool ParseNumber(const std::string& text, unsigned long max, unsigned long* value) {
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || v > max) return false;
    *value = v;
    return true;
}

// The value after a flag ("--pin 1234"), or null.
const std::string* Flag(const Options& options, const char* name) {
    for (size_t i = 0; i + 1 < options.args.size(); ++i)
        if (options.args[i] == name) return &options.args[i + 1];
    return nullptr;
}

bool HasFlag(const Options& options, const char* name) {
    for (const std::string& arg : options.args)
        if (arg == name) return true;
    return false;
}

// A PIN from the command line, or from the first line of stdin for "-"
// (so it stays out of the process list).
std::string ReadPin(const std::string& given) {
    if (given != "-") return given;
    std::string pin;
    std::getline(std::cin, pin);
    return pin;
}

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

int Show(const Options&) {
    AirSettings s = host::air::ReadAirSettings();
    std::printf("air:       %s\n", s.enabled ? "on" : "off (this handheld is alone)");
    std::printf("address:   %s\n", FormatAddress(s.local.address).c_str());
    std::printf("name:      %s\n", Narrow(s.local.name).c_str());
    std::printf("class:     0x%06X\n", s.local.classOfDevice);
    std::printf("rendezvous: %s\n",
                (s.rendezvous.empty() ? host::air::Rendezvous::DefaultFolder() : s.rendezvous).c_str());
    for (auto [channel, port] : s.exposed) std::printf("expose:    channel %u on 127.0.0.1:%u\n", channel, port);
    for (auto& [value, endpoint] : s.tcpPeers) {
        CBdAddress address(static_cast<DWORD>(value & 0xFFFFFF), static_cast<BYTE>(value >> 24),
                           static_cast<WORD>(value >> 32));
        std::printf("tcp peer:  %s at %s\n", FormatAddress(address).c_str(),
                    host::air::FormatEndpoint(endpoint).c_str());
    }
    // Bonded devices by address only: link keys are never shown.
    HKEY keys = nullptr;
    std::u16string path = std::u16string(host::air::kAirKey) + u"\\LinkKeys";
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &keys) == ERROR_SUCCESS) {
        for (DWORD i = 0;; ++i) {
            WCHAR name[64];
            DWORD cch = 63;
            if (RegEnumValueW(keys, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            CBdAddress address;
            if (host::air::ParseAddressKey(Narrow(std::u16string(name, cch)), &address))
                std::printf("bonded:    %s\n", FormatAddress(address).c_str());
        }
        RegCloseKey(keys);
    }
    return 0;
}

int On(const Options&) {
    if (!host::air::WriteAirDword(u"Enabled", 1)) return 1;
    AirSettings s = host::air::ReadAirSettings();  // gives the handheld its address
    std::printf("on the air as %s \"%s\"\n", FormatAddress(s.local.address).c_str(), Narrow(s.local.name).c_str());
    return 0;
}

int Off(const Options&) { return host::air::WriteAirDword(u"Enabled", 0) ? 0 : 1; }

int Set(const Options& options) {
    if (options.args.size() != 4) return Usage("air set name|class|address VALUE");
    const std::string& what = options.args[2];
    const std::string& value = options.args[3];
    if (what == "name") return host::air::WriteAirString(u"Name", Widen(value)) ? 0 : 1;
    unsigned long cod = 0;
    if (what == "class" && ParseNumber(value, 0xFFFFFF, &cod))
        return host::air::WriteAirDword(u"ClassOfDevice", static_cast<DWORD>(cod)) ? 0 : 1;
    CBdAddress address;
    if (what == "address" && ParseAddress(value, &address))
        return host::air::WriteAirString(u"Address", Widen(FormatAddress(address))) ? 0 : 1;
    return Usage("air set name NAME | class 0x100114 | address 00:0A:3B:12:34:56");
}

int Expose(const Options& options) {
    unsigned long channel = 0, port = 0;
    if (options.args.size() != 4 || !ParseNumber(options.args[2], 30, &channel) || channel == 0 ||
        !ParseNumber(options.args[3], 65535, &port) || port == 0)
        return Usage("air expose CHANNEL(1-30) PORT");
    DWORD value = static_cast<DWORD>(port);
    return host::air::WriteAirSubValue(u"Expose", Widen(std::to_string(channel)), REG_DWORD, &value, sizeof(value)) ? 0
                                                                                                                    : 1;
}

int Unexpose(const Options& options) {
    if (options.args.size() != 3) return Usage("air unexpose CHANNEL");
    return host::air::DeleteAirSubValue(u"Expose", Widen(options.args[2])) ? 0 : 1;
}

int Peer(const Options& options) {
    CBdAddress address;
    host::air::Endpoint endpoint;
    if (options.args.size() != 4 || !ParseAddress(options.args[2], &address) ||
        !host::air::ParseLoopbackEndpoint(options.args[3], &endpoint))
        return Usage("air peer ADDRESS 127.0.0.1:PORT");
    std::u16string text = Widen(host::air::FormatEndpoint(endpoint));
    return host::air::WriteAirSubValue(u"TcpPeers", Widen(FormatAddress(address)), REG_SZ, text.c_str(),
                                       static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)))
               ? 0
               : 1;
}

int Unpeer(const Options& options) {
    CBdAddress address;
    if (options.args.size() != 3 || !ParseAddress(options.args[2], &address)) return Usage("air unpeer ADDRESS");
    return host::air::DeleteAirSubValue(u"TcpPeers", Widen(FormatAddress(address))) ? 0 : 1;
}

int Scan(const Options&) {
    AirSettings s = host::air::ReadAirSettings();
    host::air::Rendezvous rendezvous(s.rendezvous.empty() ? host::air::Rendezvous::DefaultFolder() : s.rendezvous);
    size_t count = 0;
    for (const host::air::PeerEntry& entry : rendezvous.List()) {
        bool self = s.enabled && entry.address == s.local.address;
        std::string channels;
        for (auto [channel, port] : entry.channels) channels += " " + std::to_string(channel);
        std::printf("%s  class 0x%06X  \"%s\"%s%s%s\n", FormatAddress(entry.address).c_str(), entry.classOfDevice,
                    host::air::ToUtf8(entry.name).c_str(), channels.empty() ? "" : "  channels", channels.c_str(),
                    self ? "  (this handheld)" : "");
        ++count;
    }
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
    bool Open() {
        if (GetRfcInterface(&rfc_, 0) != 0 || rfc_ == nullptr) {
            std::fprintf(stderr, "handheld: the stack does not start\n");
            return false;
        }
        air_ = host::air::CurrentAir();
        if (air_ == nullptr) {
            std::fprintf(stderr, "handheld: this handheld is not on the air (run 'handheld air on')\n");
            return false;
        }
        return true;
    }
    ~StackSession() {
        if (rfc_ != nullptr) {
            if (handle_ != 0) rfc_->Unregister(handle_);
            ReleaseRfcInterface(rfc_);
        }
        if (air_ != nullptr) air_->Stop();  // leave the rendezvous before the process ends
    }
    bool Register(BYTE channel) {
        DWORD result = rfc_->Register(&handle_, channel);
        if (result != 0) std::fprintf(stderr, "handheld: cannot register channel %u (error %u)\n", channel, result);
        return result == 0;
    }
    void Send(const CRfcCommand& message) { rfc_->Send(handle_, const_cast<CRfcCommand*>(&message)); }
    // The next primitive within timeoutMs, or null.
    std::unique_ptr<CRfcCommand> Next(DWORD timeoutMs) {
        CRfcCommand* message = nullptr;
        DWORD primitive = 0, service = 0;
        if (rfc_->Receive(handle_, &primitive, &service, &message) == 0 && message != nullptr)
            return std::unique_ptr<CRfcCommand>(message);
        if (rfc_->Wait(handle_, nullptr, timeoutMs) != 0) return nullptr;
        if (rfc_->Receive(handle_, &primitive, &service, &message) == 0) return std::unique_ptr<CRfcCommand>(message);
        return nullptr;
    }
    host::air::TcpAir& TheAir() { return *air_; }

private:
    IRfc* rfc_ = nullptr;
    DWORD handle_ = 0;
    host::air::TcpAir* air_ = nullptr;
};

bool IsIndication(const CRfcCommand& m, DWORD service) {
    return m.GetServiceType() == service && m.GetPrimitive() == RFC_PRIMITIVE_INDICATION;
}

bool IsConfirm(const CRfcCommand& m, DWORD service) {
    return m.GetServiceType() == service && m.GetPrimitive() == RFC_PRIMITIVE_CONFIRM;
}

// The answer a well-behaved RFCOMM user gives to the far side's requests.
void AcceptRequest(StackSession& stack, const CRfcCommand& request) {
    std::unique_ptr<CRfcCommand> response(CRfcCommand::Create(request.GetServiceType(), RFC_PRIMITIVE_RESPONSE));
    if (!response) return;
    response->CopyFieldsFrom(request);
    response->SetAccept(TRUE);
    stack.Send(*response);
}

int Listen(const Options& options) {
    unsigned long channel = 0, seconds = 0;
    if (options.args.size() < 3 || !ParseNumber(options.args[2], 30, &channel) || channel == 0)
        return Usage("air listen CHANNEL [--echo] [--once] [--pin PIN|-] [--seconds N]");
    if (const std::string* s = Flag(options, "--seconds"); s && !ParseNumber(*s, 86400, &seconds))
        return Usage("air listen CHANNEL --seconds N");
    bool echo = HasFlag(options, "--echo"), once = HasFlag(options, "--once");
    StackSession stack;
    if (!stack.Open() || !stack.Register(static_cast<BYTE>(channel))) return 1;
    if (const std::string* pin = Flag(options, "--pin")) stack.TheAir().SetPairingPin(ReadPin(*pin));
    std::printf("%s \"%s\" listening on channel %lu\n", FormatAddress(stack.TheAir().Local().address).c_str(),
                Narrow(stack.TheAir().Local().name).c_str(), channel);
    std::fflush(stdout);
    auto deadline = Clock::now() + std::chrono::seconds(seconds);
    while (seconds == 0 || Clock::now() < deadline) {
        std::unique_ptr<CRfcCommand> m = stack.Next(200);
        if (!m) continue;
        bool ended = false;
        if (IsIndication(*m, RFC_SERVICE_START)) {
            stack.Send(CRfcStartResponse(TRUE));
        } else if (IsIndication(*m, RFC_SERVICE_ESTABLISHMENT)) {
            stack.Send(CRfcEstablishmentResponse(m->GetChannel(), TRUE));
            std::printf("channel %u open\n", m->GetChannel());
        } else if (IsIndication(*m, RFC_SERVICE_DATA)) {
            auto* data = static_cast<CRfcData*>(m.get());
            std::printf("received %u bytes: %s\n", data->GetLength(),
                        Printable(data->GetData(), data->GetLength()).c_str());
            if (echo) stack.Send(CRfcDataRequest(m->GetChannel(), data->GetLength(), data->GetData()));
        } else if (IsIndication(*m, RFC_SERVICE_RELEASE)) {
            std::printf("channel %u released\n", m->GetChannel());
            ended = true;
        } else if (IsIndication(*m, RFC_SERVICE_CLOSE)) {
            std::printf("link closed\n");
            ended = true;
        } else if (IsIndication(*m, RFC_SERVICE_LOST_LINK)) {
            std::printf("link lost\n");
            ended = true;
        } else if (m->GetPrimitive() == RFC_PRIMITIVE_INDICATION) {
            AcceptRequest(stack, *m);
        }
        std::fflush(stdout);
        if (ended && once) return 0;
    }
    return 0;
}

int Send(const Options& options) {
    CBdAddress address;
    unsigned long channel = 0, waitMs = 2000, hold = 0;
    if (options.args.size() < 5 || !ParseAddress(options.args[2], &address) ||
        !ParseNumber(options.args[3], 30, &channel) || channel == 0)
        return Usage("air send ADDRESS CHANNEL TEXT [--wait MS] [--hold SECONDS]");
    if (const std::string* w = Flag(options, "--wait"); w && !ParseNumber(*w, 600000, &waitMs))
        return Usage("air send ... --wait MS");
    if (const std::string* h = Flag(options, "--hold"); h && !ParseNumber(*h, 3600, &hold))
        return Usage("air send ... --hold SECONDS");
    const std::string& text = options.args[4];
    BYTE ch = static_cast<BYTE>(channel);
    StackSession stack;
    if (!stack.Open() || !stack.Register(0)) return 1;
    stack.Send(CRfcStartRequest(address));
    std::unique_ptr<CRfcCommand> m = stack.Next(5000);
    if (!m || !IsConfirm(*m, RFC_SERVICE_START) || !m->GetAccept()) {
        std::printf("%s cannot be reached\n", FormatAddress(address).c_str());
        return 3;
    }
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
    bool open = confirm && confirm->GetAccept();
    if (!open) {
        std::printf("channel %lu on %s refused\n", channel, FormatAddress(address).c_str());
        stack.Send(CRfcCloseRequest());
        return 1;
    }
    std::printf("channel %lu open\n", channel);
    for (size_t at = 0; at < text.size(); at += 1000) {
        WORD n = static_cast<WORD>(std::min<size_t>(1000, text.size() - at));
        stack.Send(CRfcDataRequest(ch, n, reinterpret_cast<const BYTE*>(text.data()) + at));
    }
    std::printf("sent %zu bytes\n", text.size());
    std::fflush(stdout);
    // What comes back within the wait (an echo, an answer), then hold the
    // link open if asked, telling what happens to it.
    size_t received = 0;
    int code = 0;
    auto until = Clock::now() + std::chrono::milliseconds(waitMs) + std::chrono::seconds(hold);
    auto echoUntil = Clock::now() + std::chrono::milliseconds(waitMs);
    while (Clock::now() < until && code == 0) {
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
    if (code == 0) {
        stack.Send(CRfcReleaseRequest(ch));
        stack.Send(CRfcCloseRequest());
    }
    return code;
}

int Pair(const Options& options) {
    CBdAddress address;
    if (options.args.size() != 4 || !ParseAddress(options.args[2], &address)) return Usage("air pair ADDRESS PIN|-");
    std::string pin = ReadPin(options.args[3]);
    if (pin.empty()) return Usage("air pair ADDRESS PIN|-  (the PIN may not be empty)");
    StackSession stack;
    if (!stack.Open()) return 1;
    host::air::PairStatus status = stack.TheAir().Pair(address, pin);
    pin.assign(pin.size(), '\0');
    std::printf("%s: %s\n", FormatAddress(address).c_str(), host::air::PairStatusText(status));
    return status == host::air::PairStatus::kOk ? 0 : 1;
}

int Unpair(const Options& options) {
    CBdAddress address;
    if (options.args.size() != 3 || !ParseAddress(options.args[2], &address)) return Usage("air unpair ADDRESS");
    host::air::RegistryKeyStore().Forget(address);
    return 0;
}

struct Sub {
    const char* name;
    int (*run)(const Options&);
    bool saves;  // writes settings: the registry is saved afterwards
};
constexpr Sub kSubs[] = {
    {"show", Show, false},    {"on", On, true},         {"off", Off, true},
    {"set", Set, true},       {"expose", Expose, true}, {"unexpose", Unexpose, true},
    {"peer", Peer, true},     {"unpeer", Unpeer, true}, {"scan", Scan, false},
    {"listen", Listen, true}, {"send", Send, true},     {"pair", Pair, true},
    {"unpair", Unpair, true},
};

}  // namespace

int Air(const Options& options) {
    const Sub* sub = nullptr;
    for (const Sub& s : kSubs)
        if (options.args.size() >= 2 && options.args[1] == s.name) sub = &s;
    if (sub == nullptr) {
        std::fprintf(stderr, "usage:\n%s", kAirUsage);
        return 2;
    }
    if (!BootRegistry()) return 1;
    int code = sub->run(options);
    int saved = sub->saves ? SaveRegistry() : 0;
    return code != 0 ? code : saved;
}

}  // namespace handheld
