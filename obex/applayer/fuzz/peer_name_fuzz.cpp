// Names from a remote peer through the object store: SETPATH steps (in one
// chunk or two), and the names of objects to send, receive and delete in the
// current folder. Checks: the current folder never leaves the root and is
// made only of plain folder names; every name the store accepts for the
// current folder is one plain name; nothing outside the shared folder is
// touched.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <host_testing/device.h>

#include "obapp_hooks.h"
#include "obstore.h"

extern "C" void App_UpdateProgressBar(DWORD, DWORD, DWORD) {}

namespace {

constexpr WCHAR kOutside[] = u"\\Windows\\outside.txt";
constexpr char kOutsideText[] = "outside";

void Require(bool condition) {
    if (!condition) abort();
}

// One name the device's file system can hold: checked here independently
// of the store.
bool IsPlainName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    for (WCHAR c : name) {
        if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) return false;
    }
    return true;
}

void RequireInsideRoot() {
    const std::u16string root = OBSTORE_RootFolder();
    const std::u16string current = OBSTORE_CurrentFolder();
    Require(current.size() <= 127);
    Require(current.compare(0, root.size(), root) == 0);
    std::u16string rest = current.substr(root.size());
    while (!rest.empty()) {
        Require(rest[0] == u'\\');
        size_t end = rest.find(u'\\', 1);
        std::u16string_view name = std::u16string_view(rest).substr(1, end == std::u16string::npos ? end : end - 1);
        // A step in progress may leave one trailing "\".
        Require(IsPlainName(name) || (name.empty() && end == std::u16string::npos));
        rest = end == std::u16string::npos ? std::u16string() : rest.substr(end);
    }
}

bool OutsideIntact() {
    FILE* file = _wfopen(kOutside, u"rb");
    if (file == nullptr) return false;
    char text[16] = {};
    size_t n = fread(text, 1, sizeof text, file);
    fclose(file);
    return std::string(text, n) == kOutsideText;
}

void SetPath(const std::u16string& name, uint8_t flags) {
    OBSTORE_BackToRoot();
    OBSTORE_ChangeFolder(u"docs", 8, TRUE, FALSE);
    OBSTORE_CommitFolder(0, FALSE);
    size_t split = flags % (name.size() + 1);
    std::u16string first = name.substr(0, split);
    std::u16string second = name.substr(split);
    if (OBSTORE_ChangeFolder(first.c_str(), static_cast<WORD>(first.size() * 2), TRUE, flags & 0x10) == OBRSP_SUCCESS) {
        OBSTORE_ChangeFolder(second.c_str(), static_cast<WORD>(second.size() * 2 + 2), FALSE, FALSE);
    }
    RequireInsideRoot();
    OBSTORE_CommitFolder(static_cast<BYTE>((flags >> 5) & 1), FALSE);
    RequireInsideRoot();
}

void ObjectNamed(const std::u16string& name, uint8_t flags) {
    ObjectStoreEntry* entry = OBSTORE_TakeEntry();
    Require(entry != nullptr);
    OBSTORE_ExtendName(entry, name.c_str(), 0);
    const std::u16string stored = entry->name;
    switch (flags % 3) {
        case 0:
            if (OBSTORE_Open(entry, TRUE) == OBRSP_SUCCESS) Require(stored.empty() || IsPlainName(stored));
            OBSTORE_FinishEntry(&entry);
            break;
        case 1:
            if (OBSTORE_Create(entry, TRUE) == OBRSP_SUCCESS) Require(stored.empty() || IsPlainName(stored));
            OBSTORE_EraseEntry(&entry, TRUE);
            break;
        default:
            // A delete of a name that does not exist (or an empty folder).
            OBSTORE_EraseEntry(&entry, TRUE);
            break;
    }
    Require(entry == nullptr);
    Require(OutsideIntact());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static std::unique_ptr<host_testing::TempDeviceRoot> root = std::make_unique<host_testing::TempDeviceRoot>();
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"\\Software\\Norvane Labs\\Bluetooth\\OBEX");
    OBSTORE_SetupInbox();
    FILE* file = _wfopen(kOutside, u"wb");
    if (file != nullptr) {
        fwrite(kOutsideText, 1, sizeof kOutsideText - 1, file);
        fclose(file);
    }
    CreateDirectoryW(u"\\My Documents\\Bluetooth Shared Folder\\docs", nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    std::u16string name;
    for (size_t i = 1; i + 1 < size && name.size() < 300; i += 2) {
        WCHAR unit = static_cast<WCHAR>(data[i] | (data[i + 1] << 8));
        if (unit == 0) break;
        name += unit;
    }
    SetPath(name, flags);
    ObjectNamed(name, flags);
    return 0;
}
