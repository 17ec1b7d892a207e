/*
 * Hands parse messages, errors with their line number added, to a single handler kept in a global.
 */
#include "parse_report.h"

#include "vobject.h"

namespace vobject {

namespace {
MimeErrorHandler g_handler = nullptr;
}

void ReportParseText(const WCHAR* text) {
    if (g_handler) g_handler(text);
}

void ReportParseError(const char* message, int line) {
    if (!g_handler) return;
    WCHAR text[256];
    wsprintfW(text, TEXT("%hs at line %d"), message, line);
    g_handler(text);
}

}  // namespace vobject

// A new handler replaces the last; null silences reports.
VOBJECT_API void registerMimeErrorHandler(MimeErrorHandler handler) { vobject::g_handler = handler; }
