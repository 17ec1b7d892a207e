// The help viewer at a topic of the program's help file, the web browser,
// and the shell's execute call they share.
#include <shellapi.h>

#include "app_state.h"
#include "nrvnapp.h"

namespace {

constexpr size_t kParameterChars = 256;  // longer parameters are cut

// The maker's home page, opened when the device has no browser program.
constexpr WCHAR kHomePage[] = u"http://www.norvanelabs.com/";

constexpr const WCHAR* kBrowsers[] = {u"\\Windows\\iexplore.exe", u"\\Windows\\iesample.exe"};

bool Exists(LPCWSTR path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

BOOL Launch(LPCWSTR verb, LPCWSTR file, LPCWSTR parameters) {
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof(info);
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info);
}

}  // namespace

BOOL Nrvn_ShellExecute(LPCWSTR pszFile, LPCWSTR pszParameters) { return Launch(nullptr, pszFile, pszParameters); }

void Nrvn_ShowHelp(LPCWSTR pszTopic) {
    const nrvn::AppState& state = nrvn::State();
    if (state.help_file[0] == 0 || state.help_viewer[0] == 0) return;
    WCHAR parameters[kParameterChars];
    if (pszTopic != nullptr && pszTopic[0] != 0) {
        // The viewer's topics are anchors: blanks become underscores.
        WCHAR topic[kParameterChars];
        wcsncpy_s(topic, kParameterChars, pszTopic, _TRUNCATE);
        for (WCHAR* c = topic; *c != 0; ++c) {
            if (*c == u' ') *c = u'_';
        }
        _snwprintf(parameters, kParameterChars, u"file:%s#%s", state.help_file, topic);
    } else {
        _snwprintf(parameters, kParameterChars, u"file:%s", state.help_file);
    }
    parameters[kParameterChars - 1] = 0;
    Nrvn_ShellExecute(state.help_viewer, parameters);
}

BOOL Nrvn_OpenWebPage(LPCWSTR pszParameters) {
    for (LPCWSTR browser : kBrowsers) {
        if (Exists(browser)) return Nrvn_ShellExecute(browser, pszParameters);
    }
    return Launch(u"open", kHomePage, nullptr);
}
