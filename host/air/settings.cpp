/*
 * Loads the air's settings from the registry, writes single values back, and provides two stores
 * for link keys. ReadAirSettings starts from defaults and lets usable registry values replace
 * them, so a missing or malformed value does not fail the load. Registry access for settings goes
 * through a small handle owner, and the writers report success only after a flush. One key store
 * hands keys to the stack; the other keeps them in a map guarded by a mutex.
 */
#include "air/settings.h"

#include <charconv>
#include <cstring>

#include "air/address_text.h"
#include "air/rendezvous.h"
#include "posix/random_bytes.h"

namespace host::air {
namespace {

constexpr DWORD kDefaultClass = 0x100114;  // object transfer; computer, palm-sized
constexpr size_t kMaxText = 260;

// An open registry key, closed when it goes.
class Key {
public:
    // A failed open leaves key_ null. The reading methods then return nothing, so a reader need
    // not check, while writers test Get() first.
    Key(const std::u16string& path, bool create) {
        if (create) {
            DWORD disposition = 0;
            if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, &key_, &disposition) !=
                ERROR_SUCCESS)
                key_ = nullptr;
        } else if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) {
            key_ = nullptr;
        }
    }
    ~Key() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    // A copy would close the same handle a second time.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY Get() const { return key_; }

    std::optional<std::u16string> String(const char16_t* name) const {
        WCHAR text[kMaxText + 1] = {};
        // The query is offered one unit less than the zeroed buffer holds, so the text stays
        // terminated even if the stored value is not.
        DWORD size = kMaxText * sizeof(WCHAR), type = 0;
        if (key_ == nullptr ||
            RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
            type != REG_SZ)
            return std::nullopt;
        // The size is in bytes and usually includes the terminator: "PDA" comes back as 8 bytes,
        // so four units are searched and three are kept.
        return std::u16string(text, wcsnlen(text, size / sizeof(WCHAR)));
    }
    std::optional<DWORD> Dword(const char16_t* name) const {
        DWORD value = 0, size = sizeof(value), type = 0;
        if (key_ == nullptr ||
            RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
            type != REG_DWORD)
            return std::nullopt;
        return value;
    }
    // Every value: name, type and bytes.
    template <typename F>
    void ForEachValue(F f) const {
        if (key_ == nullptr) return;
        for (DWORD i = 0;; ++i) {
            WCHAR name[64] = {};
            DWORD cchName = 63, type = 0;
            BYTE data[kMaxText * sizeof(WCHAR)] = {};
            // The last unit is held back from the call and stays zero, so string data without a
            // terminator still ends inside the buffer.
            DWORD size = sizeof(data) - sizeof(WCHAR);
            LONG rc = RegEnumValueW(key_, i, name, &cchName, nullptr, &type, data, &size);
            if (rc == ERROR_NO_MORE_ITEMS) return;
            // A value that cannot be read, for instance because its name is too long for the
            // buffer, is skipped and the next index is tried.
            if (rc != ERROR_SUCCESS) continue;
            f(std::u16string(name, cchName), type, data, size);
        }
    }

private:
    HKEY key_ = nullptr;
};

std::u16string Sub(const std::u16string& subkey) { return std::u16string(kAirKey) + u"\\" + subkey; }

std::string Narrow(const std::u16string& text) { return ToUtf8(text); }

CBdAddress RandomAddress() {
    uint8_t b[3] = {};
    if (posix::RandomBytes(b, sizeof(b)) != sizeof(b)) b[0] = b[1] = b[2] = 0x5A;
    // A locally made NAP/UAP keeps random handhelds apart from the
    // stack's built-in default address.
    return CBdAddress((DWORD(b[0]) << 16) | (DWORD(b[1]) << 8) | b[2], 0x48, 0x00AE);
}

// A 16-bit service class UUID in hexadecimal, "0x1106" or "1106".
bool ParseServiceClass(const std::u16string& text, WORD* serviceClass) {
    std::string digits = Narrow(text);
    if (digits.starts_with("0x") || digits.starts_with("0X")) digits.erase(0, 2);
    unsigned value = 0;
    const char* end = digits.data() + digits.size();
    auto [stop, error] = std::from_chars(digits.data(), end, value, 16);
    // Four digits at most keep the value within a WORD, and the stop check refuses trailing
    // characters. "0x1106" gives 0x1106, "11g6" stops at the g and fails, and "0x" leaves no
    // digits and fails.
    if (digits.empty() || digits.size() > 4 || error != std::errc() || stop != end) return false;
    *serviceClass = static_cast<WORD>(value);
    return true;
}

bool ParseChannel(const std::u16string& text, BYTE* channel) {
    // Two digits are enough for the highest channel, 30. A leading zero is accepted, so "07" gives
    // 7.
    if (text.empty() || text.size() > 2) return false;
    unsigned v = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
    }
    if (v < 1 || v > 30) return false;
    *channel = static_cast<BYTE>(v);
    return true;
}

}  // namespace

AirSettings ReadAirSettings(bool keepAddress) {
    AirSettings settings;
    settings.local.address = RandomAddress();
    settings.local.name = u"Handheld";
    settings.local.classOfDevice = kDefaultClass;
    Key air(kAirKey, false);
    // Only a DWORD of exactly 1 turns the air on; a missing value or one of another type leaves it
    // off.
    settings.enabled = air.Dword(u"Enabled").value_or(0) == 1;
    bool haveAddress = false;
    if (auto text = air.String(u"Address")) haveAddress = ParseAddress(Narrow(*text), &settings.local.address);
    settings.addressKept = haveAddress;
    // Storing the random address lets the next start load the same one. If the air is off and the
    // caller did not ask to keep it, the address lasts for this result only, and addressKept stays
    // false.
    if ((settings.enabled || keepAddress) && !haveAddress)
        settings.addressKept = WriteAirString(u"Address", FromUtf8(FormatAddress(settings.local.address)));
    if (auto name = air.String(u"Name")) settings.local.name = *name;
    // A class of device has 24 bits, and ParseEntry rejects an entry with a larger one.
    if (auto cod = air.Dword(u"ClassOfDevice")) settings.local.classOfDevice = *cod & 0xFFFFFF;
    if (auto folder = air.String(u"Rendezvous"); folder && !folder->empty()) settings.rendezvous = Narrow(*folder);
    // A clock offset that differs between handhelds, as real radios' do.
    settings.local.clockOffset = static_cast<WORD>(settings.local.address.GetLap() & 0x7FFF);

    // Each value's name is a channel and its data the port: "3" with 40123 sets exposed[3]. A
    // value that does not fit this form is skipped, and the rest still load.
    Key(Sub(u"Expose"), false).ForEachValue([&](const std::u16string& name, DWORD type, const BYTE* data, DWORD size) {
        BYTE channel = 0;
        DWORD port = 0;
        if (type != REG_DWORD || size != sizeof(DWORD) || !ParseChannel(name, &channel)) return;
        // The bytes are copied because a BYTE buffer need not be aligned for a DWORD.
        std::memcpy(&port, data, sizeof(port));
        if (port <= 65535) settings.exposed[channel] = static_cast<uint16_t>(port);
    });
    Key(Sub(u"TcpPeers"), false)
        .ForEachValue([&](const std::u16string& name, DWORD type, const BYTE* data, DWORD size) {
            CBdAddress address;
            Endpoint endpoint;
            if (type != REG_SZ || !ParseAddress(Narrow(name), &address)) return;
            std::u16string text(reinterpret_cast<const char16_t*>(data), size / sizeof(char16_t));
            // The size normally counts the stored terminator, so the text is cut at the first zero
            // before it is parsed.
            text.resize(wcsnlen(text.c_str(), text.size()));
            if (!ParseLoopbackEndpoint(Narrow(text), &endpoint)) return;
            settings.tcpPeers[AddressValue(address)] = endpoint;
            // Services are read only for a peer whose address and endpoint were accepted. The
            // subkey is looked up by the value's name as written, not by a reformatted address, so
            // both must be spelled alike.
            Key(Sub(u"TcpPeerServices\\" + name), false)
                .ForEachValue(
                    [&](const std::u16string& service, DWORD serviceType, const BYTE* value, DWORD valueSize) {
                        WORD serviceClass = 0;
                        DWORD channel = 0;
                        if (serviceType != REG_DWORD || valueSize != sizeof(DWORD) ||
                            !ParseServiceClass(service, &serviceClass))
                            return;
                        std::memcpy(&channel, value, sizeof(channel));
                        if (channel >= 1 && channel <= 30)
                            settings.tcpPeerServices[AddressValue(address)][serviceClass] = static_cast<BYTE>(channel);
                    });
        });
    return settings;
}

// The stored size includes the terminating zero, as REG_SZ expects: "PDA" takes 8 bytes. The key
// is created if absent, so this also works before any setting exists.
bool WriteAirString(const std::u16string& name, const std::u16string& value) {
    Key air(kAirKey, true);
    return air.Get() != nullptr &&
           RegSetValueExW(air.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS &&
           RegFlushKey(air.Get()) == ERROR_SUCCESS;
}

bool WriteAirDword(const std::u16string& name, DWORD value) {
    Key air(kAirKey, true);
    return air.Get() != nullptr &&
           RegSetValueExW(air.Get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof(value)) == ERROR_SUCCESS &&
           RegFlushKey(air.Get()) == ERROR_SUCCESS;
}

// The size is in bytes and is stored as given, so for a string the caller must count the
// terminator too.
bool WriteAirSubValue(const std::u16string& subkey, const std::u16string& name, DWORD type, const void* data,
                      DWORD size) {
    Key key(Sub(subkey), true);
    return key.Get() != nullptr &&
           RegSetValueExW(key.Get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS &&
           RegFlushKey(key.Get()) == ERROR_SUCCESS;
}

// Opens the subkey without creating it, so deleting from an absent one leaves no empty key behind.
// ERROR_SUCCESS means that the deletion was flushed as well.
LONG DeleteAirSubValue(const std::u16string& subkey, const std::u16string& name) {
    Key key(Sub(subkey), false);
    if (key.Get() == nullptr) return ERROR_FILE_NOT_FOUND;
    LONG result = RegDeleteValueW(key.Get(), name.c_str());
    return result == ERROR_SUCCESS ? RegFlushKey(key.Get()) : result;
}

// The stack keeps them (corvex_air.h); the air only pairs.
std::optional<LinkKey> RegistryKeyStore::Load(const CBdAddress& peer) {
    LinkKey key{};
    if (!CorvexLoadLinkKey(&peer, key.data())) return std::nullopt;
    return key;
}

void RegistryKeyStore::Save(const CBdAddress& peer, const LinkKey& key) { CorvexSaveLinkKey(&peer, key.data()); }

void RegistryKeyStore::Forget(const CBdAddress& peer) { CorvexForgetLinkKey(&peer); }

std::optional<LinkKey> MemoryKeyStore::Load(const CBdAddress& peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = keys_.find(AddressValue(peer));
    if (it == keys_.end()) return std::nullopt;
    // Returns a copy made under the lock, so a later Save or Forget on another thread cannot
    // change what the caller holds.
    return it->second;
}

void MemoryKeyStore::Save(const CBdAddress& peer, const LinkKey& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A key saved earlier for the same peer is replaced.
    keys_[AddressValue(peer)] = key;
}

void MemoryKeyStore::Forget(const CBdAddress& peer) {
    std::lock_guard<std::mutex> lock(mutex_);
    keys_.erase(AddressValue(peer));
}

}  // namespace host::air
