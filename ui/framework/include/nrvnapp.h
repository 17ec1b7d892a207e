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
#include <commctrl.h>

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

// ---- Help, web launch and window placement ---------------------------------------

// Starts `pszFile` through the shell's execute call with `pszParameters`;
// the shell's result (non-zero on success).
BOOL Nrvn_ShellExecute(LPCWSTR pszFile, LPCWSTR pszParameters);
// Starts the help viewer ("peghelp.exe") on the program's help file:
// "file:<help file>#<topic>" with blanks in the topic written as "_", or
// "file:<help file>" for a NULL or empty topic; cut at 255 characters.
// Nothing without a help file.
void Nrvn_ShowHelp(LPCWSTR pszTopic);
// Starts "\Windows\iexplore.exe", else "\Windows\iesample.exe", with
// `pszParameters` (normally a page's address); without either, opens the
// maker's home page. The shell's result.
BOOL Nrvn_OpenWebPage(LPCWSTR pszParameters);

// The dialog's help topic (at most 63 characters kept), opened by its help
// request when the program asked for help topics. Returns 1, or 0 for a
// window that is no framework dialog.
int Nrvn_SetHelpTopic(HWND hDlg, LPCWSTR pszTopic);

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

// ---- Screen-variant dialogs ------------------------------------------------

// The questions and hooks the frame procedures send straight to a dialog's
// own procedure (never through the message queue). A procedure that does
// not handle one returns 0, the default.
#define NRVNM_NOAUTOLAYOUT (WM_USER + 200)   // no re-layout on a size change (Pocket PC build)
#define NRVNM_SIZE (WM_USER + 201)           // Pocket PC build
#define NRVNM_HASCOMMANDBAR (WM_USER + 202)  // own command bar or title: controls stay in place
#define NRVNM_NOMENUBAR (WM_USER + 203)      // Pocket PC build
#define NRVNM_NOERASE (WM_USER + 204)        // the frame leaves the background alone
#define NRVNM_SHINITFLAGS (WM_USER + 205)    // Pocket PC build
#define NRVNM_PAINT (WM_USER + 206)          // from WM_PAINT: wParam the DC, lParam the PAINTSTRUCT
#define NRVNM_NOOKBUTTON (WM_USER + 207)     // no caption OK button; controls move up 26, not 13

#define NRVN_TEMPLATE_CHARS 64
#define NRVN_TEMPLATE_VARIANTS 5

// One per open framework dialog or property page, kept in the window's
// GWL_USERDATA from WM_INITDIALOG until the dialog ends. Owned by the
// framework; programs read it (NrvnDialogBox hands it to WM_INITDIALOG).
typedef struct NrvnPageRecord {
    DLGPROC pfnUserProc;
    // "<base>_P", "_L", "_S", "_W" and "_F" (never chosen).
    WCHAR szTemplate[NRVN_TEMPLATE_VARIANTS][NRVN_TEMPLATE_CHARS];
    WCHAR szHelpTopic[NRVN_TEMPLATE_CHARS];
    LPARAM lInitParam;  // what WM_INITDIALOG carries when fPassInitParam is set
    DWORD fPassInitParam;
    DWORD idHeaderPlaceholder;  // 0: no header bitmap
    DWORD idHeaderBitmap;
    DWORD idHeaderMask;
    DWORD idCommandBarMenu;
    DWORD idTitleIcon;  // drawn by the Pocket PC build
    DWORD idTitleIconHiRes;
    HWND hwndExtra[2];  // destroyed with the dialog when the first is set
    HFONT hBoldFont;    // created on first use, deleted with the record
    HFONT hUnderlineFont;
    HWND hwndColorList;  // the dialog's ColorList, or NULL
    HMENU hCommandBarMenu;
    HWND hwndCommandBar;
    HBRUSH hbrBackground;  // a solid brush of crBackground
    COLORREF crBackground;
    DWORD fNoAutoLayout;  // the answers to the NRVNM questions
    DWORD fHasCommandBar;
    DWORD fNoMenuBar;
    DWORD fNoErase;
    DWORD fNoOkButton;
    DWORD fShifted;         // the controls sit moved up
    HPROPSHEETPAGE hPage;   // a page added to a running sheet
    DWORD fStarted;         // WM_INITDIALOG arrived: the dialog was created
    DWORD fFreedOnRelease;  // an added page's record goes when the platform releases the page
} NrvnPageRecord;

// Shows the modal dialog `pszBaseName` in the variant that fits the screen,
// from `hInstance` (the resource instance). The procedure gets the record
// as the WM_INITDIALOG lParam. Returns EndDialog's value, or -1 when the
// dialog could not be created (after a stop box naming the template).
int NrvnDialogBox(HINSTANCE hInstance, LPCWSTR pszBaseName, HWND hwndParent, DLGPROC pfnDlgProc);
// The same; the procedure gets `lInitParam` as the WM_INITDIALOG lParam.
int NrvnDialogBoxParam(HINSTANCE hInstance, LPCWSTR pszBaseName, HWND hwndParent, DLGPROC pfnDlgProc,
                       LPARAM lInitParam);
int NrvnDialogBoxEx(HINSTANCE hInstance, LPCWSTR pszBaseName, HWND hwndParent, DLGPROC pfnDlgProc, LPARAM lInitParam,
                    BOOL fPassInitParam);
// Hides the placeholder control `idPlaceholder` and draws bitmap `idBitmap`
// over its place on every paint, transparent where mask `idMask` is set.
// Returns 1.
int Nrvn_SetHeaderBitmap(HWND hDlg, int idPlaceholder, int idBitmap, int idMask);
// Puts a command bar with menu `idMenu` (from the resource instance) on the
// dialog, keeping the bar, its menu and the id in the record; controls the
// frame moved up go back down first. Returns 1 (0 without a record or bar).
int Nrvn_CreateCommandBar(HWND hDlg, int idMenu);

// Pocket PC build: the bitmaps the dialog's title bar draws as its icon, at
// 96 dots per inch and above (0: the default icon). Returns 1.
int Nrvn_SetTitleIcons(HWND hDlg, DWORD idIcon, DWORD idIconHiRes);

// ---- Property sheets -------------------------------------------------------------

// PropertySheet with every page treated as a framework dialog: each page's
// template (a name, the base of its variants) becomes the variant that fits
// the screen ("_L" when missing on a wider screen, else "_P"), its
// procedure the page frame procedure and its lParam the page's record (the
// caller's value is not kept). The header gets the pages, a callback when
// it has none and, on a small screen, PSH_MAXIMIZE; both are changed in
// place. A modeless sheet is served here until its last page is gone (or
// the program quits). The platform's result, or -1 (records freed).
INT_PTR Nrvn_PropertySheet(PROPSHEETHEADERW* psh, PROPSHEETPAGEW* ppsp);
// Adds a page prepared the same way to a running sheet; its record lives
// until the page window goes. The page, or NULL when the sheet refuses it.
HPROPSHEETPAGE Nrvn_AddPropertySheetPage(HWND hwndSheet, PROPSHEETPAGEW* ppsp);

// ---- Screen resolution ---------------------------------------------------------

// A capability of the screen's device context, or -1 without one.
int GetScreenDeviceCaps(int nIndex);
// The screen's dots per inch, read once.
int GetLogPixelsX(void);
int GetLogPixelsY(void);

// ---- Fonts, colours and controls -----------------------------------------------

// The dialog's one bold (weight 700) or underlined (weight 400) font of 8
// points, made from the first control it is given to, set on control `id`.
// Return 1, or 0 when the control or font does not exist.
int Nrvn_SetBoldFont(HWND hDlg, int id);
int Nrvn_SetUnderlineFont(HWND hDlg, int id);
// Sets `hFont` on control `id` without redrawing; 0 when either is missing.
int Nrvn_SetControlFont(HWND hDlg, int id, HFONT hFont);

// Control `id` draws its text in `crText` on the dialog's background colour
// of now (or on `crBack`). Return 1.
int Nrvn_SetTextColor(HWND hDlg, int id, COLORREF crText);
int Nrvn_SetTextAndBkColor(HWND hDlg, int id, COLORREF crText, COLORREF crBack);
// The dialog's background colour from now on. Returns 1.
int Nrvn_SetPageColor(HWND hDlg, COLORREF crBack);

// The ColorList: a hidden list box that maps a control to its text and
// background colours.
typedef struct NrvnColorPair {
    COLORREF crText;
    COLORREF crBack;
} NrvnColorPair;
HWND CreateColorList(void);
// Adds an entry for `hwndControl`; returns its index, or -1.
int AddColorListItem(HWND hwndList, HWND hwndControl, COLORREF crText, COLORREF crBack);
// The entry's index (and its colours through `ppColors`, when not NULL), or -1.
int FindColorListItem(HWND hwndList, HWND hwndControl, NrvnColorPair** ppColors);
// Removes entry `index`; -1 when it has no colours.
int DeleteColorListItem(HWND hwndList, int index);
void DestroyColorList(HWND hwndList);

// Underlines static control `id` and, when it has SS_NOTIFY, draws it blue;
// returns 1. Any other control gives 0; a static without SS_NOTIFY stays
// underlined, gets a warning box and gives 0.
int Nrvn_MakeHyperlink(HWND hDlg, int id);
// Show, hide, enable or disable control `id`: 1, or 0 when the control does
// not exist. Nrvn_SetItemData keeps a value in its user data and returns 1.
int Nrvn_ShowItem(HWND hDlg, int id);
int Nrvn_HideItem(HWND hDlg, int id);
int Nrvn_EnableItem(HWND hDlg, int id);
int Nrvn_DisableItem(HWND hDlg, int id);
int Nrvn_SetItemData(HWND hDlg, int id, DWORD dwData);

// ---- Images at the screen's resolution -----------------------------------------

// ImageList_LoadImage for pictures made for another screen resolution: a
// bitmap whose stored resolution differs from the screen's is rescaled so
// that each image is `cx` screen pixels wide and keeps its height in inches.
// Other types, `cx` 0 and bitmaps at the screen's resolution go to the
// platform loader unchanged.
HIMAGELIST Nrvn_LoadImageList(HINSTANCE hi, LPCWSTR lpbmp, int cx, int cGrow, COLORREF crMask, UINT uType, UINT uFlags);
// The resolution stored in a bitmap resource's header, in dots per inch
// (96 when none is stored, never less). Returns 1, or 0 with both outputs 0
// when the resource is missing.
int GetBitmapResourceDpi(HINSTANCE hInstance, LPCWSTR lpszName, int* pnDpiX, int* pnDpiY);
// Rescales a bitmap made of `nAcross` x `nDown` equal tiles so that each
// tile is `cxTile` x `cyTile` (one of them 0: kept in proportion). The new
// bitmap goes to *phbmOut; tiles already of that size leave it untouched.
// Returns 1, or 0 on failure.
int StretchBitmapTiles(HBITMAP hbmSource, HBITMAP* phbmOut, int cxTile, int cyTile, int nAcross, int nDown);
// A line from (x1, y1) to (x2, y2); above 96 dots per inch two pixels wide
// and at doubled coordinates. Returns the line call's result.
BOOL DrawDpiLine(HDC hdc, int x1, int y1, int x2, int y2);

// ---- Full-screen wizards ---------------------------------------------------------

// One interior page: the base name of its template's variants, its dialog
// procedure and a value the engine does not read.
typedef struct NrvnWizardPage {
    LPCWSTR pszTemplate;
    DLGPROC pfnDlgProc;
    DWORD dwFlags;
} NrvnWizardPage;

// A wizard as the program describes it. With fIntroFinish the engine draws
// an intro page (page 0) and a finish page (the last) itself, from the texts
// and the header picture of the screen's shape ("IDD_WIZ_STD" of the
// resource library is their template); the page total is then nPages + 2.
typedef struct NrvnWizard {
    DWORD cbSize;  // sizeof(NrvnWizard), or the wizard is refused
    int nPages;    // entries in pPages
    int nStartPage;
    DWORD fIntroFinish;
    DWORD fConfirmCancel;  // Cancel asks "Are you sure ...?" first
    HWND hwndParent;       // owner of the wizard's window
    LPCWSTR pszTitle;      // the window text of every page and the name in the cancel question
    DWORD dwUser[3];       // kept, never read
    DWORD idBitmapSquare;  // header pictures per screen shape
    DWORD idBitmapPortrait;
    DWORD idBitmapLandscape;
    LPCWSTR pszIntroTitle;  // each may be NULL
    LPCWSTR pszIntroText;
    LPCWSTR pszFinishTitle;
    LPCWSTR pszFinishText;
    const NrvnWizardPage* pPages;
} NrvnWizard;

// The codes a wizard page ends with (Nrvn_WizardEndPage), and what the engine
// does next.
#define NRVN_WIZ_CANCEL 1  // end the wizard with 0 (after a Yes when it confirms)
#define NRVN_WIZ_LAST 5    // the last page
#define NRVN_WIZ_NEXT 6    // the next page; on the last page end the wizard with 1
#define NRVN_WIZ_BACK 7    // the previous page (none before the first)
#define NRVN_WIZ_JUMP 16   // the target page (page 0 for a target outside the wizard)
#define NRVN_WIZ_HOLD 17   // not an end: keeps the page open while it handles Next or Back
#define NRVN_WIZ_LINK 18   // the finish page's link was tapped: end the wizard with 2

// The buttons the engine puts on every page.
#define IDC_WIZ_CANCEL 500
#define IDC_WIZ_BACK 501
#define IDC_WIZ_NEXT 502

// Runs the wizard: 1 when the user finished, 2 when the finish page's link
// ended it, 0 when it was cancelled or closed, or refused (a NULL
// descriptor, a wrong size, a start page outside the wizard, no pages, or a
// window that could not be made). One wizard at a time per module: a call
// while one runs is refused.
int Nrvn_Wizard(const NrvnWizard* pWizard);
// Ends page `hPage` with `nCode` (NRVN_WIZ_*); `nTarget` is the page that
// NRVN_WIZ_JUMP goes to. Returns 1 when the page ends, 0 when it stays (a
// hold, or a cancel the user declined).
int Nrvn_WizardEndPage(HWND hPage, int nCode, int nTarget);
// Replace the engine's copy of a text (NULL leaves none); the finish texts
// and link may change while the wizard runs.
void Nrvn_WizardSetIntroTitle(LPCWSTR pszText);
void Nrvn_WizardSetIntroText(LPCWSTR pszText);
void Nrvn_WizardSetFinishTitle(LPCWSTR pszText);
void Nrvn_WizardSetFinishText(LPCWSTR pszText);
void Nrvn_WizardSetFinishLink(LPCWSTR pszText);
// With `fBack` non-zero the finish page's Back button is enabled and goes to
// page `nTarget`.
void Nrvn_WizardSetFinishBack(BOOL fBack, int nTarget);
// Shows or hides the current page's three buttons.
void Nrvn_WizardShowButtons(BOOL fShow);
