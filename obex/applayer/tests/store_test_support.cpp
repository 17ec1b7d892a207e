/*
 * Gives the store tests their fixture, file and registry helpers, and short forms of whole peer
 * operations. SetUp removes the registry key, sets up the inbox and clears the recorded progress
 * calls; TearDown checks that no entry is still taken. Receive and Send each take an entry through
 * Named, run it through the store and give it back, while SetPath runs one folder change up to its
 * commit. TakeSnapshot and Changes compare the whole file system before and after a step, so a
 * test can prove that nothing else was touched.
 */
#include "store_test_support.h"

#include <cstdio>

// Records each progress report for the tests to inspect. The C linkage keeps the name unmangled
// for a caller that declares it that way.
extern "C" void App_UpdateProgressBar(DWORD progressId, DWORD bytesDone, DWORD objectLength) {
    obstore_test::ProgressCalls().push_back({progressId, bytesDone, objectLength});
}

namespace obstore_test {
namespace {

constexpr WCHAR kObexKey[] = u"\\Software\\Norvane Labs\\Bluetooth\\OBEX";

void Walk(const std::u16string& folder, Snapshot& out) {
    WIN32_FIND_DATAW found;
    std::u16string pattern = folder + u"\\*";
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    // A folder without matches adds nothing here; an empty folder still appears, because its
    // parent's walk records it before descending.
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        std::u16string path = folder + u"\\" + found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out[Utf8(path)] = "<dir>";
            Walk(path, out);
        } else {
            out[Utf8(path)] = ReadFile(path);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

std::string Utf8(std::u16string_view text) {
    if (text.empty()) return {};
    // The first call only measures and the second fills. The length is passed explicitly, so n
    // counts no terminator. Empty text returns earlier because the API fails on a length of 0.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::u16string Utf16(std::string_view text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

void WriteFile(std::u16string_view path, std::string_view bytes) {
    FILE* f = _wfopen(std::u16string(path).c_str(), u"wb");
    // A fatal failure returns from this helper only, and the calling test runs on. It also needs a
    // void function, so the helper returns nothing.
    ASSERT_NE(f, nullptr) << Utf8(path);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

std::string ReadFile(std::u16string_view path) {
    FILE* f = _wfopen(std::u16string(path).c_str(), u"rb");
    // A marker instead of an empty string, so a missing file can be told from an empty one.
    if (f == nullptr) return "(missing)";
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    fclose(f);
    return out;
}

bool Exists(std::u16string_view path) {
    return GetFileAttributesW(std::u16string(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(std::u16string_view path) {
    DWORD attributes = GetFileAttributesW(std::u16string(path).c_str());
    // The first test is needed: INVALID_FILE_ATTRIBUTES has all bits set, so a missing path would
    // otherwise pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::u16string Join(std::u16string_view folder, std::u16string_view name) {
    std::u16string out(folder);
    if (out.empty() || out.back() != u'\\') out += u'\\';
    return out + std::u16string(name);
}

Snapshot TakeSnapshot() {
    Snapshot out;
    // Starting from an empty path makes the search pattern \* and every recorded path begin with
    // one backslash.
    Walk(u"", out);
    return out;
}

// Lists removed (-) and altered (~) paths first, then added ones (+). A renamed file shows up as
// one removal and one addition.
std::vector<std::string> Changes(const Snapshot& before, const Snapshot& after) {
    std::vector<std::string> out;
    for (const auto& [path, contents] : before) {
        auto it = after.find(path);
        if (it == after.end()) {
            out.push_back("-" + path);
        } else if (it->second != contents) {
            out.push_back("~" + path);
        }
    }
    for (const auto& [path, contents] : after) {
        if (!before.count(path)) out.push_back("+" + path);
    }
    return out;
}

void SetObexSetting(const WCHAR* name, std::u16string_view value) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kObexKey, 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
    std::u16string text(value);
    // The size is in bytes and includes the terminator: \Inbox has 6 characters, so (6 + 1) * 2 =
    // 14. An empty value is still written, as 2 bytes.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
}

std::vector<Progress>& ProgressCalls() {
    static std::vector<Progress> calls;
    return calls;
}

void StoreTest::SetUp() {
    // The registry outlives a device root in memory; start without the key.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kObexKey);
    ASSERT_TRUE(OBSTORE_SetupInbox());
    ProgressCalls().clear();
}

void StoreTest::TearDown() {
    // Both entries must be free at the end of a test. They aren't handed back here, so the next
    // test relies on OBSTORE_SetupInbox to free them.
    ObjectStoreEntry* first = OBSTORE_TakeEntry();
    ObjectStoreEntry* second = OBSTORE_TakeEntry();
    EXPECT_TRUE(first != nullptr && second != nullptr) << "an entry was not given back";
    // Closes whatever a failed test left open.
    OBSTORE_SetupInbox();
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kObexKey);
}

ObjectStoreEntry* StoreTest::Named(std::u16string_view name) {
    ObjectStoreEntry* entry = OBSTORE_TakeEntry();
    // Not a fatal check, since those need a void function. Callers can get null and must test for
    // it.
    EXPECT_NE(entry, nullptr);
    if (entry != nullptr) {
        EXPECT_EQ(OBSTORE_ExtendName(entry, std::u16string(name).c_str(), 0), OBRSP_SUCCESS);
    }
    return entry;
}

BYTE StoreTest::Receive(std::u16string_view name, std::string_view bytes) {
    ObjectStoreEntry* entry = Named(name);
    if (entry == nullptr) return 0;
    BYTE created = OBSTORE_Create(entry, TRUE);
    if (created != OBRSP_SUCCESS) {
        // The failed create leaves the entry with this function, so it is given back here, or
        // TearDown would find it missing.
        OBSTORE_EraseEntry(&entry, TRUE);
        return created;
    }
    EXPECT_EQ(OBSTORE_StoreBlock(entry, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<WORD>(bytes.size())),
              OBRSP_SUCCESS);
    return OBSTORE_FinishEntry(&entry);
}

std::string StoreTest::Send(std::u16string_view name, std::u16string_view type) {
    ObjectStoreEntry* entry = Named(name);
    if (entry == nullptr) return "(no entry)";
    if (!type.empty()) OBSTORE_ExtendType(entry, std::u16string(type).c_str());
    BYTE opened = OBSTORE_Open(entry, TRUE);
    std::string out;
    if (opened != OBRSP_SUCCESS) {
        char text[32];
        snprintf(text, sizeof text, "(refused 0x%02X)", opened);
        out = text;
        // A refused open must not leave a file on the entry.
        EXPECT_EQ(entry->file, nullptr);
    } else {
        // Fetches the whole object as one block, so with the WORD length it suits objects of up to
        // 65535 bytes.
        out.resize(OBSTORE_EntryLength(entry));
        EXPECT_EQ(OBSTORE_FetchBlock(entry, reinterpret_cast<BYTE*>(out.data()), static_cast<WORD>(out.size())),
                  OBRSP_SUCCESS);
    }
    // Runs after a refusal as well, so the entry is given back either way.
    OBSTORE_FinishEntry(&entry);
    return out;
}

// One SETPATH as the server layer runs it: the Name's start (first chunk of
// length 0), its text, then the commit at the final response.
BYTE SetPath(std::u16string_view name, BYTE flags) {
    BYTE result = OBSTORE_ChangeFolder(u"", 0, TRUE, (flags & OBSETPATH_BACKUP) != 0);
    if (result != OBRSP_SUCCESS) return result;
    std::u16string text(name);
    // The length is in bytes with the terminator: "docs" gives 4 * 2 + 2 = 10.
    result = OBSTORE_ChangeFolder(text.c_str(), static_cast<WORD>(text.size() * 2 + 2), FALSE, FALSE);
    if (result != OBRSP_SUCCESS) return result;
    // The back-up was already made by the first call. The bit is cleared because the commit makes
    // a back-up of its own when it is set.
    return OBSTORE_CommitFolder(static_cast<BYTE>(flags & ~OBSETPATH_BACKUP), TRUE);
}

}  // namespace obstore_test
