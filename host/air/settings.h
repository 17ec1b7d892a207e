// The air's settings, from the registry of the handheld's device root
// (HKLM\Software\Corvex\Air), and where it keeps link keys.
//
//   Enabled        DWORD   1: reach other handhelds over the air; else the
//                          stack stays on its loopback air (one handheld alone)
//   Address        REG_SZ  "00:0A:3B:12:34:56"; written on first use when absent
//   Name           REG_SZ  the device name others see
//   ClassOfDevice  DWORD   class of device others see
//   Rendezvous     REG_SZ  folder of the rendezvous (default: see rendezvous.h)
//   Expose\<ch>    DWORD   TCP port on 127.0.0.1 where server channel <ch> is
//                          also reachable as plain OBEX over TCP (or any byte stream);
//                          0: any free port, which the air reports once it listens
//   TcpPeers\<address>  REG_SZ  "127.0.0.1:650": a device whose channels are
//                          that TCP endpoint (a standard tool acting as a peer)
//   LinkKeys\<address>  REG_BINARY  16-byte link key of a bonded device (the
//                          stack keeps them: CorvexLoadLinkKey and its kin)
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "air/socket.h"
#include "corvex_air.h"

namespace host::air {

inline constexpr char16_t kAirKey[] = u"Software\\Corvex\\Air";

struct AirSettings {
    bool enabled = false;
    corvex::AirDevice local;
    bool addressKept = false;                // the address is stored (else chosen for this reading only)
    std::filesystem::path rendezvous;        // empty: Rendezvous::DefaultFolder()
    std::map<BYTE, uint16_t> exposed;        // server channel -> TCP port (0: any free one)
    std::map<ULONGLONG, Endpoint> tcpPeers;  // AddressValue -> endpoint
    // AddressValue -> service class (UUID16) -> RFCOMM channel: what a plain TCP peer offers to searches.
    std::map<ULONGLONG, std::map<WORD, BYTE>> tcpPeerServices;
};

// Reads the settings; with no address stored yet, picks a random one, and
// with the air enabled (or `keepAddress`) stores it so the handheld keeps it.
AirSettings ReadAirSettings(bool keepAddress = false);
// Writes one setting (the handheld tool's "air" commands).
bool WriteAirString(const std::u16string& name, const std::u16string& value);
bool WriteAirDword(const std::u16string& name, DWORD value);
bool WriteAirSubValue(const std::u16string& subkey, const std::u16string& name, DWORD type, const void* data,
                      DWORD size);
// ERROR_SUCCESS, ERROR_FILE_NOT_FOUND when there is no such value, or why
// the change was not saved.
LONG DeleteAirSubValue(const std::u16string& subkey, const std::u16string& name);

using LinkKey = std::array<uint8_t, corvex::kLinkKeyBytes>;

// Link keys of bonded devices.
class KeyStore {
public:
    virtual ~KeyStore() = default;
    virtual std::optional<LinkKey> Load(const CBdAddress& peer) = 0;
    virtual void Save(const CBdAddress& peer, const LinkKey& key) = 0;
    virtual void Forget(const CBdAddress& peer) = 0;
};

// Keys under LinkKeys in the registry, where the stack keeps them, flushed
// to the device root at once.
class RegistryKeyStore final : public KeyStore {
public:
    std::optional<LinkKey> Load(const CBdAddress& peer) override;
    void Save(const CBdAddress& peer, const LinkKey& key) override;
    void Forget(const CBdAddress& peer) override;
};

class MemoryKeyStore final : public KeyStore {
public:
    std::optional<LinkKey> Load(const CBdAddress& peer) override;
    void Save(const CBdAddress& peer, const LinkKey& key) override;
    void Forget(const CBdAddress& peer) override;

private:
    std::mutex mutex_;  // the air thread saves while callers read
    std::map<ULONGLONG, LinkKey> keys_;
};

}  // namespace host::air
