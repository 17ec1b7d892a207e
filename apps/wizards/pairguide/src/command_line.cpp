#include "wizard_config.h"

namespace pairguide {

CommandLine ParseCommandLine(LPCWSTR line) {
    CommandLine result;
    wcsncpy_s(result.configPath, kConfigPathChars, kDefaultConfigPath, _TRUNCATE);
    result.givenPath = kDefaultConfigPath;
    if (line == nullptr || wcsnlen(line, 3) < 3) return result;
    if (line[0] >= u'0' && line[0] < u'0' + kDeviceTypeCount) result.deviceType = line[0] - u'0';
    // The second character separates the type from the path, whatever it is.
    result.givenPath = line + 2;
    // A path that does not fit is refused, never cut: a cut path could name
    // another file.
    if (result.givenPath.size() < kConfigPathChars)
        wcsncpy_s(result.configPath, kConfigPathChars, result.givenPath.c_str(), _TRUNCATE);
    else
        result.configPath[0] = 0;
    return result;
}

}  // namespace pairguide
