/*
 * File helpers for the tests over the Windows file calls, taking device paths in UTF-16. Failures
 * come back as false or empty bytes, so the caller decides what they mean.
 */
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
    // A short write counts as failure too, though the truncated file stays.
    return ok && written == bytes.size();
}

// A missing file, a failed read and an empty file all give empty bytes; Exists tells the first
// apart.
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
    // "obp15300.tmp" to "obp15379.tmp"; from 15380 on are stored objects' names.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + u"\\obp153??.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool temporary = false;
    do {
        const std::u16string name = found.cFileName;
        // The wildcards match more than digits, so both places are checked: "obp15379.tmp" passes
        // with 7 and 9, "obp15380.tmp" fails on its 8. The length test comes first and keeps the
        // indexing in range.
        const bool digits =
            name.size() == 12 && name[6] >= u'0' && name[6] <= u'7' && name[7] >= u'0' && name[7] <= u'9';
        // A folder with such a name doesn't count.
        temporary = temporary || (digits && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return temporary;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace obapp_test
