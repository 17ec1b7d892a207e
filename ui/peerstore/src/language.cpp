// The installed package's language, named by Peerstore's string table.
#include "peerstore.h"

#include "module_strings.h"
#include "peerstore_ids.h"

namespace {

constexpr size_t kLanguageChars = 40;

// Indexed by the result: compared exactly, letter case included.
constexpr LPCWSTR kLanguages[] = {
    TEXT("CHINESE"), TEXT("ENGLISH"),  TEXT("FRENCH"),     TEXT("GERMAN"),
    TEXT("ITALIAN"), TEXT("JAPANESE"), TEXT("PORTUGUESE"), TEXT("SPANISH"),
};

}  // namespace

PEERSTORE_API int GetCurrentLanguage(void) {
    WCHAR language[kLanguageChars];
    peerstore::LoadModuleString(IDS_LANGUAGE, language, kLanguageChars);
    for (int index = 0; index < static_cast<int>(sizeof kLanguages / sizeof kLanguages[0]); ++index)
        if (wcscmp(language, kLanguages[index]) == 0) return index;
    return PEERSTORE_LANG_UNKNOWN;
}
