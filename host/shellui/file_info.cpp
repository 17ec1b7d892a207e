// SHGetFileInfo: a file's icon in the system image lists, its display and
// type names and attributes, from the file itself or (with
// SHGFI_USEFILEATTRIBUTES) from its name and the attributes given.
#include <shellapi.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "shellui/shellui_services.h"

namespace host::shellui {
namespace {

// Until GDI's image lists exist, the system lists are names only.
std::mutex lists_lock;
HIMAGELIST large_list = reinterpret_cast<HIMAGELIST>(static_cast<uintptr_t>(0x7FFF0010));
HIMAGELIST small_list = reinterpret_cast<HIMAGELIST>(static_cast<uintptr_t>(0x7FFF0014));

struct FileKind {
    const char16_t* extension;  // with its dot; null: the default
    int icon;
    const char16_t* type;
};

// The system image lists' icons: 0 and 1 a closed and an open folder.
constexpr int kFolderIcon = 0;
constexpr int kOpenFolderIcon = 1;
const FileKind kKinds[] = {
    {u".exe", 3, u"Application"},    {u".txt", 4, u"Text Document"}, {u".vcf", 5, u"vCard File"},
    {u".vcs", 6, u"vCalendar File"}, {u".wav", 7, u"Sound"},         {u".bmp", 8, u"Bitmap Image"},
    {u".jpg", 8, u"JPEG Image"},     {u".htm", 9, u"HTML Document"}, {u".html", 9, u"HTML Document"},
    {u".cab", 10, u"Setup File"},    {nullptr, 2, u"File"},
};

const FileKind& KindOf(const std::u16string& name) {
    const size_t dot = name.find_last_of(u'.');
    const size_t slash = name.find_last_of(u"\\/");
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) {
        const std::u16string ext = name.substr(dot);
        for (const FileKind& k : kKinds) {
            if (k.extension && _wcsicmp(k.extension, ext.c_str()) == 0) return k;
        }
    }
    return kKinds[std::size(kKinds) - 1];
}

void CopyTo(WCHAR* out, size_t capacity, const std::u16string& text) {
    const size_t n = std::min(text.size(), capacity - 1);
    std::copy_n(text.data(), n, out);
    out[n] = 0;
}

}  // namespace

void SetSystemImageLists(HIMAGELIST large, HIMAGELIST small) {
    std::lock_guard<std::mutex> hold(lists_lock);
    large_list = large;
    small_list = small;
}

}  // namespace host::shellui

DWORD_PTR SHGetFileInfo(LPCWSTR pszPath, DWORD dwFileAttributes, SHFILEINFO* psfi, UINT cbFileInfo, UINT uFlags) {
    using namespace host::shellui;
    if (pszPath == nullptr || (psfi != nullptr && cbFileInfo < sizeof(SHFILEINFO))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string path(pszPath);
    DWORD attributes = dwFileAttributes;
    if (!(uFlags & SHGFI_USEFILEATTRIBUTES)) {
        attributes = GetFileAttributesW(pszPath);
        if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    }
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const FileKind& kind = KindOf(path);
    const int icon = folder ? ((uFlags & SHGFI_OPENICON) ? kOpenFolderIcon : kFolderIcon) : kind.icon;
    if (psfi != nullptr) {
        *psfi = SHFILEINFO{};
        psfi->iIcon = icon;
        if (uFlags & SHGFI_ATTRIBUTES) psfi->dwAttributes = attributes;
        if (uFlags & SHGFI_DISPLAYNAME) {
            const size_t slash = path.find_last_of(u"\\/");
            CopyTo(psfi->szDisplayName, MAX_PATH, slash == std::u16string::npos ? path : path.substr(slash + 1));
        }
        if (uFlags & SHGFI_TYPENAME) CopyTo(psfi->szTypeName, 80, folder ? u"Folder" : kind.type);
        // Icons of their own come with GDI; until then none is handed out.
    }
    if (uFlags & SHGFI_SYSICONINDEX) {
        std::lock_guard<std::mutex> hold(lists_lock);
        return reinterpret_cast<DWORD_PTR>((uFlags & SHGFI_SMALLICON) ? small_list : large_list);
    }
    return 1;
}
