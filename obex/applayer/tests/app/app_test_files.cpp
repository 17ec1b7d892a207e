#include "app_test_files.h"

namespace obapp_test {

const std::u16string kInbox = u"\\My Documents\\Bluetooth Shared Folder";

std::u16string InInbox(const std::u16string& name) { return kInbox + u"\\" + name; }

bool Exists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool WriteDeviceFile(const std::u16string& path, const Bytes& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

Bytes ReadDeviceFile(const std::u16string& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    Bytes bytes(GetFileSize(file, nullptr));
    DWORD read = 0;
    if (!bytes.empty() && !ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) read = 0;
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

bool TemporaryFileIn(const std::u16string& folder) {
    for (unsigned number = 15300; number <= 15379; ++number) {
        std::u16string name = u"obp00000.tmp";
        unsigned digits = number;
        for (size_t i = 7; digits != 0; --i, digits /= 10) name[i] = static_cast<char16_t>(u'0' + digits % 10);
        if (Exists(folder + u"\\" + name)) return true;
    }
    return false;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace obapp_test
