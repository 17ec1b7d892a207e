/*
 * Derives the resource library's path from a module's path as text alone, without checking that
 * such a file exists. ResourceLibraryNameOf fetches the path of a loaded module and hands it to
 * ResourceLibraryName.
 */
#include "resource_library_name.h"

#include "app_state.h"

namespace nrvn {

bool ResourceLibraryName(LPCWSTR module_path, LPWSTR out, size_t out_chars) {
    if (out == nullptr || out_chars == 0) return false;
    out[0] = 0;
    if (module_path == nullptr) return false;
    size_t length = wcslen(module_path);
    // A dot in a folder name ("\Storage Card\v1.2\Peerview") is no extension.
    const WCHAR* file_name = wcsrchr(module_path, u'\\');
    const WCHAR* dot = wcsrchr(file_name != nullptr ? file_name : module_path, u'.');
    size_t stem = dot != nullptr ? static_cast<size_t>(dot - module_path) : length;
    static constexpr WCHAR kSuffix[] = u"Res.dll";
    constexpr size_t kSuffixChars = sizeof(kSuffix) / sizeof(kSuffix[0]) - 1;
    // The 1 is for the terminating null: \Windows\Peerview.exe has a stem of 17, so out needs 17 +
    // 7 + 1 = 25 characters.
    if (stem + kSuffixChars + 1 > out_chars) return false;
    wcsncpy_s(out, out_chars, module_path, stem);
    wcscat_s(out, out_chars, kSuffix);
    return true;
}

bool ResourceLibraryNameOf(HMODULE module, LPWSTR out, size_t out_chars) {
    if (out != nullptr && out_chars > 0) out[0] = 0;
    WCHAR path[kPathChars];
    DWORD length = GetModuleFileNameW(module, path, kPathChars);
    // A length that fills the buffer means the path was cut.
    if (length == 0 || length >= kPathChars) return false;
    return ResourceLibraryName(path, out, out_chars);
}

}  // namespace nrvn
