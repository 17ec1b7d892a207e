/*
 * Lays out, reads back and dumps registry keys under HKEY_LOCAL_MACHINE, and keeps Peerstore.dll
 * loaded around a test. Value writers go through SetRaw, which creates the key if needed, and
 * single-value readers search the list that ValuesOf returns. Device records are stored and read
 * through the library itself, while CacheService writes its keys directly. Registry handles live
 * in Key objects and close when the helper returns.
 */
#include "peerstore_test_support.h"

#include <cstring>

namespace peerstore_test {
namespace {

// Owns one registry handle for a scope. After a failed open or create get() is null, which is what
// callers test, and the destructor closes nothing. Copying is off because two owners would close
// the same handle twice.
class Key {
public:
    Key(const std::u16string& path, bool create) {
        LONG result = create
                          ? RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, &key_, nullptr)
                          : RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, 0, &key_);
        if (result != ERROR_SUCCESS) key_ = nullptr;
    }
    Key(HKEY parent, const std::u16string& name) {
        if (RegOpenKeyExW(parent, name.c_str(), 0, 0, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~Key() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

std::vector<StoredValue> ValuesOfKey(HKEY key) {
    std::vector<StoredValue> values;
    for (DWORD index = 0;; ++index) {
        char16_t name[16384];
        DWORD chars = 16384;
        DWORD size = 0;
        if (RegEnumValueW(key, index, name, &chars, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) break;
        StoredValue value;
        value.name = name;
        value.data.resize(size);
        // The first call overwrote chars with the length of the name, so the full capacity must be
        // restored before the second call writes the name again. That call fetches the type and
        // the bytes, now that data has the size the first one reported.
        chars = 16384;
        RegEnumValueW(key, index, name, &chars, nullptr, &value.type, value.data.data(), &size);
        values.push_back(std::move(value));
    }
    return values;
}

void Dump(HKEY key, const std::string& path, std::string& out) {
    // A REG_DWORD named Count holding 5 directly in the root comes out as "HKLM [Count] 4: 5 0 0
    // 0".
    for (const StoredValue& value : ValuesOfKey(key)) {
        out +=
            path + " [" + std::string(value.name.begin(), value.name.end()) + "] " + std::to_string(value.type) + ":";
        for (BYTE b : value.data) out += " " + std::to_string(b);
        out += "\n";
    }
    // Each subkey's path goes out before its contents, so a key without values still shows in the
    // dump and creating or deleting one changes the text.
    for (DWORD index = 0;; ++index) {
        char16_t name[256];
        DWORD chars = 256;
        if (RegEnumKeyExW(key, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        Key sub(key, name);
        std::string subPath = path + "\\" + std::string(name, name + chars);
        out += subPath + "\n";
        Dump(sub.get(), subPath, out);
    }
}

}  // namespace

void SetRaw(const std::u16string& key, const std::u16string& name, DWORD type, const std::vector<BYTE>& data) {
    Key k(key, true);
    ASSERT_NE(k.get(), nullptr);
    ASSERT_EQ(RegSetValueExW(k.get(), name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())),
              ERROR_SUCCESS);
}

void SetDword(const std::u16string& key, const std::u16string& name, DWORD value) {
    SetRaw(key, name, REG_DWORD, DwordBytes(value));
}

void SetText(const std::u16string& key, const std::u16string& name, const std::u16string& text) {
    SetRaw(key, name, REG_SZ, TextBytes(text));
}

void CreateKey(const std::u16string& key) {
    Key k(key, true);
    ASSERT_NE(k.get(), nullptr);
}

bool KeyExists(const std::u16string& key) { return Key(key, false).get() != nullptr; }

std::vector<StoredValue> ValuesOf(const std::u16string& key) {
    Key k(key, false);
    return k.get() == nullptr ? std::vector<StoredValue>{} : ValuesOfKey(k.get());
}

StoredValue ValueOf(const std::u16string& key, const std::u16string& name) {
    for (StoredValue& value : ValuesOf(key))
        if (value.name == name) return value;
    return StoredValue{name, REG_NONE, {}};
}

DWORD DwordOf(const std::u16string& key, const std::u16string& name) {
    StoredValue value = ValueOf(key, name);
    // Stands for a missing value, another type or a length other than 4, so a test sees a mismatch
    // rather than a plausible 0.
    DWORD number = 0xDEADBEEF;
    if (value.type == REG_DWORD && value.data.size() == 4) std::memcpy(&number, value.data.data(), 4);
    return number;
}

std::u16string TextOf(const std::u16string& key, const std::u16string& name) {
    StoredValue value = ValueOf(key, name);
    std::u16string text(value.data.size() / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), value.data.data(), text.size() * 2);
    // Without a terminator find gives npos and substr keeps the whole text; a missing value gives
    // an empty string.
    return text.substr(0, text.find(u'\0'));
}

std::string DumpRegistry() {
    std::string out;
    Dump(HKEY_LOCAL_MACHINE, "HKLM", out);
    return out;
}

std::vector<BYTE> Bytes(std::initializer_list<int> bytes) {
    std::vector<BYTE> out;
    for (int b : bytes) out.push_back(static_cast<BYTE>(b));
    return out;
}

std::vector<BYTE> TextBytes(const std::u16string& text, bool terminator) {
    std::vector<BYTE> out((text.size() + (terminator ? 1 : 0)) * 2, 0);
    if (!text.empty()) std::memcpy(out.data(), text.data(), text.size() * 2);
    return out;
}

std::vector<BYTE> DwordBytes(DWORD value) {
    std::vector<BYTE> out(4);
    std::memcpy(out.data(), &value, 4);
    return out;
}

std::u16string DeviceKey(const std::u16string& address) { return std::u16string(kDevicesKey) + u"\\" + address; }

std::u16string PortKey(const std::u16string& portName) { return std::u16string(kBluetoothKey) + u"\\" + portName; }

DeviceRecord EmptyRecord(const std::u16string& address) {
    DeviceRecord record{};
    // copy adds no terminator, so stopping one character short keeps the last zero from record{}
    // in place; a longer address is cut.
    address.copy(record.Address, PEERSTORE_ADDRESS_CHARS - 1);
    return record;
}

DeviceRecord StoreDevice(const std::u16string& address, const std::u16string& name, DWORD defaultDev,
                         BYTE rfcommChannel, DWORD deviceClass) {
    DeviceRecord record = EmptyRecord(address);
    name.copy(record.DeviceName, PEERSTORE_NAME_CHARS - 1);
    record.DefaultDev = defaultDev;
    record.RfcommChannel = rfcommChannel;
    record.DeviceClass = deviceClass;
    WriteDeviceRecord(&record);
    return record;
}

void CacheService(const std::u16string& address, WORD serviceClass, const std::u16string& instance, int channel) {
    char16_t hex[8];
    // There is no zero padding: 0x1101 gives "1101" and 0x3 gives "3". A WORD needs at most 4
    // digits, so the buffer has room for the terminator.
    swprintf(hex, 8, u"%x", static_cast<unsigned>(serviceClass));
    std::u16string key = DeviceKey(address) + u"\\Services\\" + hex + u"\\" + instance;
    CreateKey(key);
    if (channel >= 0) SetDword(key, u"RFCOMM Channel", static_cast<DWORD>(channel));
}

DeviceRecord ReadBack(const std::u16string& address) {
    DeviceRecord record = EmptyRecord(address);
    EXPECT_EQ(ReadDeviceRecord(&record), 1) << "no record for the device";
    return record;
}

void PeerstoreTest::SetUp() {
    module_ = LoadLibraryW(u"Peerstore.dll");
    ASSERT_NE(module_, nullptr);
}

void PeerstoreTest::TearDown() {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so module_ can be null here.
    // The library is freed while root_, a member of the fixture, still exists.
    if (module_ != nullptr) FreeLibrary(module_);
}

}  // namespace peerstore_test
