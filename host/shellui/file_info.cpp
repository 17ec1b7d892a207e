// SHGetFileInfo: a file's icon in the system image lists, its display and
// type names and attributes, from the file itself or (with
// SHGFI_USEFILEATTRIBUTES) from its name and the attributes given.
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

#include "shellui/system_icons.h"

namespace host::shellui {
namespace {

// Describes a file by its name and attributes alone, without reading its contents. The extension
// picks an icon index and a type name from a table, and the directory attribute overrides both.
// SHGetFileInfo first settles the attributes, from the caller or from the file, then fills the
// fields asked for and returns either 1 or the system image list.
struct FileKind {
    const char16_t* extension;  // with its dot; null: the default
    int icon;
    const char16_t* type;
};

// The entry with the null extension must stay last: KindOf returns the last element when nothing
// matches.
const FileKind kKinds[] = {
    {u".exe", kApplicationIcon, u"Application"},
    {u".txt", kTextIcon, u"Text Document"},
    {u".vcf", kVCardIcon, u"vCard File"},
    {u".vcs", kVCalendarIcon, u"vCalendar File"},
    {u".wav", kSoundIcon, u"Sound"},
    {u".bmp", kImageIcon, u"Bitmap Image"},
    {u".jpg", kImageIcon, u"JPEG Image"},
    {u".htm", kHtmlIcon, u"HTML Document"},
    {u".html", kHtmlIcon, u"HTML Document"},
    {u".cab", kSetupIcon, u"Setup File"},
    {nullptr, kFileIcon, u"File"},
};

const FileKind& KindOf(const std::u16string& name) {
    const size_t dot = name.find_last_of(u'.');
    const size_t slash = name.find_last_of(u"\\/");
    // A dot counts only after the last separator: in "\my.dir\file" the dot is at 3 and the slash
    // at 7, so the default is used.
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash)) {
        const std::u16string ext = name.substr(dot);
        for (const FileKind& k : kKinds) {
            // Case is ignored, so ".TXT" is found as ".txt".
            if (k.extension && _wcsicmp(k.extension, ext.c_str()) == 0) return k;
        }
    }
    return kKinds[std::size(kKinds) - 1];
}

void CopyTo(WCHAR* out, size_t capacity, const std::u16string& text) {
    // Cuts long text to leave room for the terminator: a capacity of 80 keeps 79 characters. The
    // capacity must be at least 1, or the subtraction wraps.
    const size_t n = std::min(text.size(), capacity - 1);
    std::copy_n(text.data(), n, out);
    out[n] = 0;
}

}  // namespace

}  // namespace host::shellui

DWORD_PTR SHGetFileInfo(LPCWSTR pszPath, DWORD dwFileAttributes, SHFILEINFO* psfi, UINT cbFileInfo, UINT uFlags) {
    using namespace host::shellui;
    // A null psfi is allowed, for callers that want only the return value; the size is checked
    // only when there is a record to fill.
    if (pszPath == nullptr || (psfi != nullptr && cbFileInfo < sizeof(SHFILEINFO))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string path(pszPath);
    DWORD attributes = dwFileAttributes;
    // With the flag set the file need not exist, and a bare name will do.
    if (!(uFlags & SHGFI_USEFILEATTRIBUTES)) {
        attributes = GetFileAttributesW(pszPath);
        if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    }
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const FileKind& kind = KindOf(path);
    // A folder called "a.txt" still gets a folder icon; the open form applies to folders only.
    const int icon = folder ? ((uFlags & SHGFI_OPENICON) ? kOpenFolderIcon : kFolderIcon) : kind.icon;
    const bool small = (uFlags & SHGFI_SMALLICON) != 0;
    if (psfi != nullptr) {
        *psfi = SHFILEINFO{};
        // Set whatever the flags are, so the index is there even when no icon handle is wanted.
        psfi->iIcon = icon;
        // The caller owns the icon and destroys it.
        if (uFlags & SHGFI_ICON) psfi->hIcon = ImageList_GetIcon(SystemImageList(small), icon, ILD_NORMAL);
        if (uFlags & SHGFI_ATTRIBUTES) psfi->dwAttributes = attributes;
        if (uFlags & SHGFI_DISPLAYNAME) {
            const size_t slash = path.find_last_of(u"\\/");
            CopyTo(psfi->szDisplayName, MAX_PATH, slash == std::u16string::npos ? path : path.substr(slash + 1));
        }
        if (uFlags & SHGFI_TYPENAME) CopyTo(psfi->szTypeName, 80, folder ? u"Folder" : kind.type);
    }
    // The small flag picks the same list here as for hIcon, so the returned list and iIcon belong
    // together.
    if (uFlags & SHGFI_SYSICONINDEX) return reinterpret_cast<DWORD_PTR>(SystemImageList(small));
    return 1;
}
