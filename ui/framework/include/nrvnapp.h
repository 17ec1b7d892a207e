// NrvnApp, the application UI framework: a static library linked into each
// program that uses it, so every program (or library) keeps its own copy of
// the framework's state.
//
// A program calls Nrvn_InitApp once at start. Its texts, dialog templates,
// bitmaps and icons then come from its resource library ("<program>Res.dll"
// beside the program), or from the program itself when there is none.
// Dialogs and property pages are shown in the screen variant that fits the
// screen ("<name>_P", "_L", "_S" or "_W"), through the framework's frame
// procedures, which style them and ask the program's procedure the NRVNM
// questions below. Everything runs on the program's user-interface thread.
#pragma once

#include <windows.h>

// ---- Program initialisation, resource library and strings ------------------

// Binds the program's resource library: the module's path without its
// extension followed by "Res.dll". With `phResInstance` NULL no library is
// looked for and the module keeps its own resources. The instance chosen
// (the library, or `hInstance` when it is missing) is stored in
// *phResInstance. `pszHelpFile` NULL or empty: the program has no help.
// `dwHelpTopics` non-zero opens a dialog's own help topic on a help request.
// Returns 1.
int Nrvn_InitApp(HINSTANCE hInstance, HINSTANCE* phResInstance, LPCWSTR pszHelpFile, DWORD dwHelpTopics);
// Frees the resource library; the module's own resources serve from then on.
void Nrvn_ExitApp(void);
// The string `uID` of the resource instance, read in place (never copied,
// never freed by the caller; every string table is stored NUL-terminated).
// NULL when the string does not exist. Before Nrvn_InitApp it shows a stop
// box and returns NULL.
LPCWSTR ResStr(UINT uID);
// Reads string `uID` from another module's resource library (the same name
// rule, applied to `hModule`'s path) into `pszBuffer` (`cchBuffer`
// characters). Returns 1 when a string was read; otherwise the buffer holds
// an empty string and the result is 0.
int Nrvn_LoadModuleString(HMODULE hModule, UINT uID, LPWSTR pszBuffer, int cchBuffer);
// HKEY_LOCAL_MACHINE "Software\Norvane Labs\KVR" KVRRev, or 0 when missing.
DWORD Nrvn_GetKvrRev(void);

// ---- Screen ----------------------------------------------------------------

// 1 when the screen is taller than wide, -1 when wider than tall, 0 square.
int GetScreenOrientation(void);

// ---- Window placement -------------------------------------------------------

// Centres `hWnd` on the work area (the screen when that cannot be read),
// keeping its size and Z order, when the work area is at least 20 pixels
// wider than the window; otherwise leaves it where it is.
void Nrvn_CenterWindow(HWND hWnd);
// Moves every child window of `hWnd` down by `dy` pixels (up when
// negative), keeping sizes, without repainting.
void OffsetChildWindows(HWND hWnd, int dy);
// Grows a child window by the edge size on every side, in its parent.
void InflateByEdge(HWND hWnd);
// A large screen (at least 260 pixels wide when taller than wide, else at
// least 340) gets a 240 x 320 (portrait) or 320 x 240 frame centred on it in
// *prc and TRUE in *pfLarge; a small one gets CW_USEDEFAULT in every field
// and FALSE. Either output may be NULL. Returns 1.
int Nrvn_GetFrameRect(RECT* prc, BOOL* pfLarge);
