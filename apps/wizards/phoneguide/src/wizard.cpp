/*
 * Runs the wizard's property sheet from start to finish. Run starts Quorl, makes the fonts, icon
 * and picture, creates the pages in kSheetOrder and stays inside PropertySheetW until the sheet
 * closes; then it undoes all this. Each page carries a pointer to its entry in contexts_, through
 * which PhonePageProc reaches the state the pages share, so the Wizard must outlive the sheet.
 */
#include <aygshell.h>
#include <commctrl.h>

#include <cstdlib>

#include "nrvnapp.h"
#include "peerstore.h"
#include "phoneguide.h"
#include "phoneguide_ids.h"
#include "quorl.h"
#include "title_font.h"

namespace phoneguide {

BOOL CALLBACK PhonePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);  // wizard_pages.cpp

namespace {

// Pixels at 96 dots per inch; the screen's resolution scales them as it
// scales the pages' dialog units, so a title wraps in its box alike.
constexpr int kTitleHeight = 18;
constexpr int kTitleHeightNarrow = 17;  // the French and German titles are longer

HFONT MakeLanguageTitleFont() {
    const int language = GetCurrentLanguage();
    return MakeTitleFont(language == PEERSTORE_LANG_FRENCH || language == PEERSTORE_LANG_GERMAN ? kTitleHeightNarrow
                                                                                                : kTitleHeight);
}

// The sheet as the shell shows a full-screen dialog: an empty menu bar and
// the whole work area.
int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM) {
    if (message == PSCB_GETVERSION) return 0x20C;
    if (message == PSCB_INITIALIZED) {
        SHMENUBARINFO bar = {};
        bar.cbSize = sizeof(bar);
        bar.hwndParent = sheet;
        bar.dwFlags = SHCMBF_EMPTYBAR;
        SHCreateMenuBar(&bar);
        SHINITDLGINFO init = {SHIDIM_FLAGS, sheet, SHIDIF_SIZEDLGFULLSCREEN};
        SHInitDialog(&init);
    }
    return 0;
}

// The welcome and result picture, drawn for 96 dots per inch: above that it
// is stretched to twice its size, as the pages' dialog units grow.
HBITMAP LoadPicture(HINSTANCE instance) {
    auto picture =
        static_cast<HBITMAP>(LoadImageW(instance, MAKEINTRESOURCEW(IDB_WIZARD), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    HDC screen = GetDC(nullptr);
    const bool doubled = GetDeviceCaps(screen, LOGPIXELSX) > 96;
    ReleaseDC(nullptr, screen);
    BITMAP look{};
    // Without a readable size there is nothing to double, so the picture is returned as loaded,
    // which may be null.
    if (picture == nullptr || !doubled || GetObjectW(picture, sizeof(look), &look) != static_cast<int>(sizeof(look)))
        return picture;
    HBITMAP scaled = nullptr;
    if (!StretchBitmapTiles(picture, &scaled, 2 * look.bmWidth, 2 * std::abs(look.bmHeight), 1, 1) || scaled == nullptr)
        return picture;  // the small picture rather than none
    // The original goes only once its replacement exists, so the caller has exactly one bitmap to
    // delete.
    DeleteObject(picture);
    return scaled;
}

}  // namespace

// Called as each page is destroyed and again at the end of Run; the flag lets only the first call
// release the mutex. It must run on the thread that owns the mutex, as Windows requires.
void Program::ReleaseMutexOnce() {
    if (!mutexHeld) return;
    OutputDebugStringW(u"Releaseing Mutex\r\n");
    ReleaseMutex(mutex);
    mutexHeld = false;
}

Wizard::Wizard(Program& program) : program_(program), search_(program.instance, 0, /*boxOnBondedTestFailure=*/false) {}

std::u16string Wizard::String(UINT id) const {
    WCHAR text[1024];
    int length = LoadStringW(program_.instance, id, text, 1024);
    // A missing string comes back empty, and one longer than the buffer is cut to 1023 characters.
    return std::u16string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

// Only the fonts decide the result; a missing icon or picture stays null, which FreeLook allows
// for.
bool Wizard::MakeLook() {
    for (HFONT& font : titleFonts_) font = MakeLanguageTitleFont();
    const int iconSize = GetSystemMetrics(SM_CXSMICON);
    icon_ = static_cast<HICON>(LoadImageW(program_.instance, MAKEINTRESOURCEW(IDI_PHONEGUIDE), IMAGE_ICON, iconSize,
                                          iconSize, LR_DEFAULTCOLOR));
    picture_ = LoadPicture(program_.instance);
    return titleFonts_[0] != nullptr && titleFonts_[1] != nullptr;
}

// Call this after the sheet has closed, since its controls still draw with these handles. It also
// takes the smaller fonts that FitTitle left in the contexts. Each handle is cleared once freed,
// so a second call does nothing.
void Wizard::FreeLook() {
    for (HFONT& font : titleFonts_)
        if (font != nullptr) DeleteObject(font), font = nullptr;
    for (PageContext& context : contexts_)
        if (context.fittedTitle != nullptr) DeleteObject(context.fittedTitle), context.fittedTitle = nullptr;
    if (icon_ != nullptr) DestroyIcon(icon_), icon_ = nullptr;
    if (picture_ != nullptr) DeleteObject(picture_), picture_ = nullptr;
}

void Wizard::Run(HWND owner) {
    const std::u16string caption = String(IDS_CAPTION);
    // Nothing has been made at this point, so this early return owes neither QuorlDeinit nor
    // FreeLook.
    if (QuorlInit() != 0) {
        MessageBoxW(owner, String(IDS_NO_BLUETOOTH).c_str(), caption.c_str(), MB_OK | MB_ICONSTOP | MB_TOPMOST);
        return;
    }
    MakeLook();
    HPROPSHEETPAGE pages[kPageCount] = {};
    int made = 0;
    for (; made < kPageCount; ++made) {
        contexts_[made] = {this, kSheetOrder[made], nullptr};
        PROPSHEETPAGEW page = {};
        page.dwSize = sizeof(page);
        page.hInstance = program_.instance;
        page.pszTemplate = MAKEINTRESOURCEW(kSheetOrder[made]);
        page.pfnDlgProc = PhonePageProc;
        // This pointer comes back to PhonePageProc with WM_INITDIALOG, and the page window keeps
        // it until it is destroyed. It must therefore point into contexts_, not at a local.
        page.lParam = reinterpret_cast<LPARAM>(&contexts_[made]);
        if ((pages[made] = CreatePropertySheetPageW(&page)) == nullptr) break;
    }
    if (made == kPageCount) {
        PROPSHEETHEADERW header = {};
        header.dwSize = sizeof(header);
        header.dwFlags = PSH_WIZARD | PSH_USECALLBACK;
        header.hwndParent = owner;
        header.hInstance = program_.instance;
        header.pszCaption = caption.c_str();
        header.nPages = kPageCount;
        header.phpage = pages;
        header.pfnCallback = SheetCallback;
        PropertySheetW(&header);
    } else {
        // PropertySheetW destroys the pages it is given, but here it was never called. If the page
        // at index 3 fails, made is 3 and pages 0 to 2 are destroyed by hand.
        for (int i = 0; i < made; ++i) DestroyPropertySheetPage(pages[i]);
    }
    // Usually a page's WM_DESTROY has done this already; the call matters when no page window was
    // ever created.
    program_.ReleaseMutexOnce();
    program_.sheet = nullptr;
    QuorlDeinit();
    FreeLook();
}

}  // namespace phoneguide
