// The link keys of bonded devices, in the stack's registry key.
#include <cstdio>

#include "corvex_air.h"

namespace {

constexpr char16_t kLinkKeys[] = u"Software\\Corvex\\Air\\LinkKeys";

// The value's name: the address as twelve hexadecimal digits, most significant first.
std::u16string ValueName(const CBdAddress& peer) {
    // Twelve digits and the terminating null. NAP 0x0012, UAP 0x34 and LAP 0x56789A give
    // "00123456789A".
    char text[13];
    // The mask holds the LAP to 24 bits, since %06X sets a minimum width and a larger value would
    // push the last digits out of the buffer.
    std::snprintf(text, sizeof(text), "%04X%02X%06X", static_cast<unsigned>(peer.GetNap()),
                  static_cast<unsigned>(peer.GetUap()), static_cast<unsigned>(peer.GetLap() & 0xFFFFFF));
    return std::u16string(text, text + 12);
}

// An open registry key, closed when it goes.
class Key {
public:
    // Loading and forgetting pass false, so neither creates the key when no device has been bonded
    // yet.
    explicit Key(bool create) {
        LONG result = create ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, kLinkKeys, 0, nullptr, 0, 0, nullptr, &key_, nullptr)
                             : RegOpenKeyExW(HKEY_LOCAL_MACHINE, kLinkKeys, 0, KEY_READ, &key_);
        if (result != ERROR_SUCCESS) key_ = nullptr;
    }
    ~Key() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    // A copy would close the same handle a second time.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

extern "C" {

// The value is read into a local buffer and copied out once its type and exact size are right, so
// the caller's buffer is unchanged on FALSE.
__declspec(dllexport) BOOL CorvexLoadLinkKey(const CBdAddress* pPeer, BYTE* pKey) {
    if (pPeer == nullptr || pKey == nullptr) return FALSE;
    Key keys(false);
    BYTE key[corvex::kLinkKeyBytes] = {};
    DWORD size = sizeof(key), type = 0;
    if (keys.Get() == nullptr ||
        RegQueryValueExW(keys.Get(), ValueName(*pPeer).c_str(), nullptr, &type, key, &size) != ERROR_SUCCESS ||
        type != REG_BINARY || size != sizeof(key))
        return FALSE;
    for (DWORD i = 0; i < sizeof(key); ++i) pKey[i] = key[i];
    return TRUE;
}

// Replaces a key already stored for the device. TRUE means that the flush succeeded too, so the
// key is on its way to surviving a loss of power.
__declspec(dllexport) BOOL CorvexSaveLinkKey(const CBdAddress* pPeer, const BYTE* pKey) {
    if (pPeer == nullptr || pKey == nullptr) return FALSE;
    Key keys(true);
    return keys.Get() != nullptr &&
           RegSetValueExW(keys.Get(), ValueName(*pPeer).c_str(), 0, REG_BINARY, pKey, corvex::kLinkKeyBytes) ==
               ERROR_SUCCESS &&
           RegFlushKey(keys.Get()) == ERROR_SUCCESS;
}

// FALSE also when nothing was stored for the device.
__declspec(dllexport) BOOL CorvexForgetLinkKey(const CBdAddress* pPeer) {
    if (pPeer == nullptr) return FALSE;
    Key keys(false);
    return keys.Get() != nullptr && RegDeleteValueW(keys.Get(), ValueName(*pPeer).c_str()) == ERROR_SUCCESS &&
           RegFlushKey(keys.Get()) == ERROR_SUCCESS;
}

}  // extern "C"
