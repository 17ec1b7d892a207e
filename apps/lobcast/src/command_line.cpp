#include "command_line.h"

namespace {

// Copies [from, to) into `out`; FALSE (and `out` empty) when it does not fit.
BOOL CopySpan(const WCHAR* from, const WCHAR* to, WCHAR* out, size_t units) {
    const size_t count = static_cast<size_t>(to - from);
    if (count >= units) {
        out[0] = 0;
        return FALSE;
    }
    wcsncpy(out, from, count);
    out[count] = 0;
    return TRUE;
}

// The text after `key` and its opening quote, up to the first of `stops`
// (or the end of the line).
BOOL TakeQuoted(const WCHAR* line, const WCHAR* key, const WCHAR* stops, WCHAR* out, size_t units) {
    out[0] = 0;
    const WCHAR* at = wcsstr(line, key);
    if (at == nullptr) return TRUE;
    at += wcslen(key);
    if (*at == u'"') ++at;
    const WCHAR* end = wcspbrk(at, stops);
    return CopySpan(at, end != nullptr ? end : at + wcslen(at), out, units);
}

void SetError(WCHAR* error, size_t units, const WCHAR* format, const WCHAR* text) {
    _snwprintf(error, units, format, text);
    error[units - 1] = 0;
}

}  // namespace

BOOL LcParseSwitch(const WCHAR** at, WCHAR* error, size_t errorUnits) {
    const WCHAR* p = *at;
    if (*p != u'-' && *p != u'/') {
        SetError(error, errorUnits, u"Unrecognized command line option %s", p);
        return FALSE;
    }
    const WCHAR letter = p[1];
    switch (letter) {
        case u'f':
            *at = p + wcslen(p);  // the rest of the line is the push's arguments
            return TRUE;
        case u'p':
        case u'x':
            *at = p + 2;
            return TRUE;
        default:
            _snwprintf(error, errorUnits, u"Unrecognized command line switch '%c'", static_cast<int>(letter));
            error[errorUnits - 1] = 0;
            return FALSE;
    }
}

BOOL LcParseCommandLine(const WCHAR* line, WCHAR* error, size_t errorUnits) {
    error[0] = 0;
    if (line == nullptr) return TRUE;
    // The program copies its line, path and address into fixed buffers:
    // what does not fit is refused rather than cut.
    if (wcsnlen(line, kCommandLineUnits) >= kCommandLineUnits) {
        SetError(error, errorUnits, u"Command line longer than %s characters.", u"255");
        return FALSE;
    }
    const WCHAR* at = line;
    while (*at != 0) {
        if (*at == u' ') {
            ++at;
            continue;
        }
        if (!LcParseSwitch(&at, error, errorUnits)) return FALSE;
    }
    if (wcsstr(line, u"-f:") != nullptr) {
        WCHAR path[kPathUnits];
        WCHAR address[kAddressUnits];
        if (!LcParsePushArgs(line, path, kPathUnits, address, kAddressUnits)) {
            SetError(error, errorUnits, u"Device address longer than %s characters.", u"23");
            return FALSE;
        }
    }
    return TRUE;
}

BOOL LcParsePushArgs(const WCHAR* line, WCHAR* path, size_t pathUnits, WCHAR* address, size_t addressUnits) {
    const BOOL fits =
        TakeQuoted(line, u"-f:", u"\"", path, pathUnits) && TakeQuoted(line, u"-bd:", u"\" ,", address, addressUnits);
    if (!fits) {
        path[0] = 0;
        address[0] = 0;
    }
    return fits;
}
