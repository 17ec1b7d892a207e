// The device's special folders, as a Pocket PC lays them out.
#include <windows.h>
#include <shlobj.h>

#include <string_view>

#include "core/win_result.h"

namespace {

// Answers a folder id with a fixed device path. The lookup walks a constant table, and when the
// caller asks for creation it builds the folder and its parents before copying the path out. A
// failure reaches the caller through host::Fail, with the buffer not yet written.
struct Folder {
    int csidl;
    std::u16string_view path;
};

constexpr Folder kFolders[] = {
    {CSIDL_DESKTOP, u"\\Windows\\Desktop"},
    {CSIDL_DESKTOPDIRECTORY, u"\\Windows\\Desktop"},
    {CSIDL_PROGRAMS, u"\\Windows\\Start Menu\\Programs"},
    {CSIDL_PERSONAL, u"\\My Documents"},
    {CSIDL_FAVORITES, u"\\Windows\\Favorites"},
    {CSIDL_STARTUP, u"\\Windows\\StartUp"},
    {CSIDL_RECENT, u"\\Windows\\Recent"},
    {CSIDL_STARTMENU, u"\\Windows\\Start Menu"},
    {CSIDL_MYMUSIC, u"\\My Documents\\My Music"},
    {CSIDL_MYVIDEO, u"\\My Documents\\My Videos"},
    {CSIDL_FONTS, u"\\Windows\\Fonts"},
    {CSIDL_APPDATA, u"\\Application Data"},
    {CSIDL_WINDOWS, u"\\Windows"},
    {CSIDL_PROGRAM_FILES, u"\\Program Files"},
    {CSIDL_MYPICTURES, u"\\My Documents\\My Pictures"},
};

// Creates each missing folder on the way; ERROR_SUCCESS or why not.
DWORD CreateFolders(std::u16string_view path) {
    // Each pass creates one longer prefix: "\Windows\Start Menu\Programs" is cut at 8, then at 19,
    // then taken whole when find gives npos. Starting at 1 skips the root separator, which needs
    // no creating.
    for (size_t cut = path.find(u'\\', 1);; cut = path.find(u'\\', cut + 1)) {
        const std::u16string prefix(path.substr(0, cut));
        // Creation may be refused for a folder that is already there, so another error counts only
        // if the path is not a directory.
        if (!CreateDirectoryW(prefix.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            const DWORD attributes = GetFileAttributesW(prefix.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_PATH_NOT_FOUND;
        }
        if (cut == std::u16string_view::npos) return ERROR_SUCCESS;
    }
}

}  // namespace

BOOL SHGetSpecialFolderPath(HWND, LPWSTR lpszPath, int nFolder, BOOL fCreate) {
    if (lpszPath == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    for (const auto& f : kFolders) {
        if (f.csidl != nFolder) continue;
        if (fCreate) {
            const DWORD error = CreateFolders(f.path);
            if (error != ERROR_SUCCESS) return host::Fail(error);
        }
        // The table's views are copied by length and ended by hand; the buffer must hold the path
        // plus a terminator.
        wmemcpy(lpszPath, f.path.data(), f.path.size());
        lpszPath[f.path.size()] = 0;
        return TRUE;
    }
    return host::Fail(ERROR_INVALID_PARAMETER);
}
