// Where the parser's complaints go: the registered MimeErrorHandler, and the
// user for the one failure the user must know about.
#pragma once

#include <windows.h>

namespace vobject {

// "<message> at line <line>" to the handler; nothing without a handler.
void ReportParseError(const char* message, int line);
// The text as it is, to the handler.
void ReportParseText(const WCHAR* text);
// Tells the user that a received file held more than one parse can take.
void ShowTooManyObjectsNotice();

}  // namespace vobject
