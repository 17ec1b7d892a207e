// The program's texts from its resource instance, its message boxes, the
// screen's scale, and the bounded copies every fixed buffer of the program
// goes through.
#pragma once

#include <windows.h>

#include <stddef.h>

const WCHAR* CbString(UINT id);
// A message box with the program's caption "Norvane OBEX".
int CbBox(HWND owner, const WCHAR* text, UINT flags);
constexpr UINT kCbWarning = MB_SETFOREGROUND | MB_TOPMOST | MB_ICONEXCLAMATION;
// The screen's dots per inch (96 when it cannot be read).
int CbScreenDpi();
// A height in pixels of a 96 dots-per-inch screen, at the screen's resolution.
LONG CbScaled(LONG pixels);

// Bounded copy that always terminates; FALSE when `source` was cut.
BOOL CbCopy(WCHAR* target, size_t units, const WCHAR* source);
// Bounded append; FALSE (target unchanged) when it does not fit.
BOOL CbAppend(WCHAR* target, size_t units, const WCHAR* source);
