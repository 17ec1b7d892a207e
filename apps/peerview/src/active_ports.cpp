/*
 * Finds out whether a favourite role's serial port is loaded by walking the subkeys of the
 * active-driver key in the registry. A role bit becomes a table index through PortRoleIndex;
 * FindActivePort then compares each driver entry with that table row, first by port key and, for
 * the built-in port, by friendly name. Registry handles are held by Key objects, so the early
 * returns and continues close what was opened. Nothing is cached: a call reads the registry
 * afresh.
 */
#include "active_ports.h"

#include <string.h>

#include "peerstore.h"
#include "peerview_ids.h"
#include "program_state.h"

namespace {

constexpr LPCWSTR kNodewardKey = u"\\Software\\Norvane Labs\\Nodeward\\1.0";
constexpr LPCWSTR kActiveKey = u"\\Drivers\\Active";
constexpr DWORD kTextChars = 256;

struct PortRole {
    DWORD role;
    LPCWSTR port_key;
    UINT built_in_text;  // 0: no built-in port
};

// A row's position is the role index that PortRoleIndex returns and that the BuiltInPort value is
// compared with, so rows must keep their order. A row left out would leave a null port_key at the
// end.
const PortRole kPortRolesTable[kPortRoles] = {
    {FAVORITE_PHONE, u"Software\\Norvane Labs\\Bluetooth\\Norvane BT Phone", IDS_PORT_PHONE},
    {FAVORITE_LAP, u"Software\\Norvane Labs\\Bluetooth\\Norvane BT LAP", IDS_PORT_LAP},
    {FAVORITE_DESKTOP, u"Software\\Norvane Labs\\Bluetooth\\Norvane BT Desktop", IDS_PORT_DESKTOP},
    {FAVORITE_PRINTER, u"Software\\Norvane Labs\\Bluetooth\\Norvane BT Printer", IDS_PORT_PRINTER},
    {FAVORITE_FAX, u"Software\\Norvane Labs\\Bluetooth\\Norvane BT FAX", IDS_PORT_FAX},
    {FAVORITE_COM, u"Software\\Norvane Labs\\Bluetooth\\Norvane BT COM Port", IDS_PORT_COM},
    {FAVORITE_COM2, u"Software\\Norvane Labs\\Bluetooth\\Norvane BT COM Port 2", 0},
};

// Holds an open key and closes it.
class Key {
public:
    Key(HKEY root, LPCWSTR path) {
        if (RegOpenKeyExW(root, path, 0, 0, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~Key() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    // A copy would close the same handle a second time.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    bool Open() const { return key_ != nullptr; }
    HKEY get() const { return key_; }

    // A REG_SZ value, terminated within `chars`.
    bool ReadText(LPCWSTR value, WCHAR* text, DWORD chars) const {
        if (key_ == nullptr) return false;
        // Offers the query one character less than the buffer, 510 of 512 bytes for 256
        // characters. With the buffer cleared first, the last character stays 0 even when the
        // stored text has no terminator; a longer value makes the query fail.
        DWORD size = (chars - 1) * sizeof(WCHAR);
        DWORD type = 0;
        memset(text, 0, chars * sizeof(WCHAR));
        return RegQueryValueExW(key_, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
               type == REG_SZ;
    }

private:
    HKEY key_ = nullptr;
};

// False means that the Nodeward key is missing. A key without a readable BuiltInPort value still
// succeeds and yields 0, the index of the phone role.
bool ReadBuiltInPort(DWORD* built_in) {
    Key nodeward(HKEY_LOCAL_MACHINE, kNodewardKey);
    if (!nodeward.Open()) return false;
    DWORD size = sizeof(*built_in);
    DWORD type = 0;
    if (RegQueryValueExW(nodeward.get(), u"BuiltInPort", nullptr, &type, reinterpret_cast<BYTE*>(built_in), &size) !=
        ERROR_SUCCESS) {
        *built_in = 0;
    }
    return true;
}

bool IsBuiltInPort(const PortRole& role, LPCWSTR driver_key) {
    Key driver(HKEY_LOCAL_MACHINE, driver_key);
    WCHAR friendly[kTextChars];
    return driver.ReadText(u"FriendlyName", friendly, kTextChars) && wcscmp(friendly, Text(role.built_in_text)) == 0;
}

// Reads into a local buffer first, so `name` is untouched when the entry has no usable "Name"; the
// 0 then lets the search go on with the next entry.
int TakeName(const Key& entry, LPWSTR name) {
    WCHAR found[kPortNameChars];
    if (!entry.ReadText(u"Name", found, kPortNameChars)) return 0;
    if (name != nullptr) wcscpy(name, found);
    return 1;
}

}  // namespace

int PortRoleIndex(DWORD role) {
    for (int i = 0; i < kPortRoles; ++i) {
        if (kPortRolesTable[i].role == role) return i;
    }
    return -1;
}

int FindActivePort(int role_index, LPWSTR name) {
    // Also catches the -1 of PortRoleIndex, so its result can be passed on unchecked.
    if (role_index < 0 || role_index >= kPortRoles) return 0;
    const PortRole& role = kPortRolesTable[role_index];
    DWORD built_in = 0;
    if (!ReadBuiltInPort(&built_in)) return 0;
    Key active(HKEY_LOCAL_MACHINE, kActiveKey);
    if (!active.Open()) return 0;
    for (DWORD index = 0;; ++index) {
        WCHAR sub[kTextChars] = {};
        // Set again in each round because the call overwrites it with the length of the name
        // found.
        DWORD chars = kTextChars - 1;
        if (RegEnumKeyExW(active.get(), index, sub, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        WCHAR path[2 * kTextChars];
        wsprintfW(path, u"%s\\%s", kActiveKey, sub);
        Key entry(HKEY_LOCAL_MACHINE, path);
        WCHAR driver_key[kTextChars];
        if (!entry.ReadText(u"Key", driver_key, kTextChars)) continue;
        if (_wcsicmp(driver_key, role.port_key) == 0) {
            if (TakeName(entry, name)) return 1;
        } else if (static_cast<DWORD>(role_index) == built_in && role.built_in_text != 0 &&
                   IsBuiltInPort(role, driver_key)) {
            if (TakeName(entry, name)) return 1;
        }
    }
    return 0;
}
