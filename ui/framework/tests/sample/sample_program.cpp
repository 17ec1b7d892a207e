// NrvnSample, a program written on the framework: its main dialog shows
// what the framework tells it (texts from its resource library, the KVR
// revision, the screen and its frame), draws a header bitmap, device icons
// at the screen's resolution and a separator line, colours its title and
// status line, links to the maker's web page, opens its settings dialog, a
// property sheet of a device (whose services page joins the running sheet),
// and its help
// ("\Windows\NrvnSample.htm", at each dialog's own topic).
//
// Command line: "-own" keeps the program's own resources (no library is
// looked for); "-wizard" runs its pairing wizard instead (the exit code is
// the wizard's result).
#include <windows.h>

#include "nrvnapp.h"
#include "sample_ids.h"

namespace {

constexpr int kIconSize = 16;  // at 96 dots per inch
constexpr COLORREF kStatusText = RGB(255, 255, 255);
constexpr COLORREF kStatusBack = RGB(0, 70, 180);
constexpr COLORREF kTitleText = RGB(0, 0, 156);
// Posted by the general page to itself: the services page joins the sheet.
constexpr UINT kAddServicesPage = WM_APP + 1;

// If any of the last three flags is set, the device offers services, and the general page adds the
// services page to its sheet.
struct Device {
    BOOL trusted;
    BOOL serial;
    BOOL object_push;
    BOOL dial_up;
};

struct Settings {
    WCHAR name[32];
    BOOL discoverable;
    BOOL paired_only;
    // The index in the dialog's list of ports, not the port's number: 0 is "COM5:", 2 is "COM7:".
    // With nothing selected, CB_GETCURSEL gives -1.
    int port;
};

// Set by Nrvn_InitApp, or to the program itself with "-own". Dialogs and pages take their
// templates from it, so it must be set before any of them opens.
HINSTANCE g_resources = nullptr;
HINSTANCE g_program = nullptr;
// Made in InitMain and destroyed at the main dialog's WM_DESTROY. It may be null, and PaintMain
// then draws no icons.
HIMAGELIST g_icons = nullptr;
Settings g_settings = {u"Pocket PC", TRUE, FALSE, 0};
Device g_device = {FALSE, TRUE, TRUE, FALSE};
// The property sheet's working copy, filled from g_device before the sheet opens and copied back
// only if the sheet reports a change.
Device g_edited;

// A null text empties the control, so callers can pass the result of ResStr as it is.
void SetText(HWND dialog, int id, LPCWSTR text) { SetDlgItemTextW(dialog, id, text != nullptr ? text : u""); }

// Values that the format does not use are ignored by wsprintfW, so a caller with one or two
// numbers leaves the rest at 0. A missing format string gives an empty text.
void Format(HWND dialog, int id, UINT format_id, int a, int b = 0, int c = 0, int d = 0) {
    LPCWSTR format = ResStr(format_id);
    WCHAR text[128];
    wsprintfW(text, format != nullptr ? format : u"", a, b, c, d);
    SetText(dialog, id, text);
}

void ShowStatus(HWND dialog, LPCWSTR text) {
    SetText(dialog, IDC_STATUS, text);
    Nrvn_SetTextAndBkColor(dialog, IDC_STATUS, kStatusText, kStatusBack);
}

void DescribeScreen(HWND dialog) {
    Format(dialog, IDC_SCREEN, IDS_SCREEN, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
           GetLogPixelsX());
    RECT frame{};
    BOOL large = FALSE;
    Nrvn_GetFrameRect(&frame, &large);
    // The frame's four edges are shown only for a large screen; a small one gets a fixed text.
    if (large) {
        Format(dialog, IDC_FRAME, IDS_LARGE_SCREEN, frame.left, frame.top, frame.right, frame.bottom);
    } else {
        SetText(dialog, IDC_FRAME, ResStr(IDS_SMALL_SCREEN));
    }
}

void DescribeIcons(HWND dialog) {
    int made_at = 0;
    int made_at_y = 0;
    GetBitmapResourceDpi(g_resources, MAKEINTRESOURCEW(IDB_DEVICES), &made_at, &made_at_y);
    Format(dialog, IDC_DETAILS, IDS_DETAILS, made_at, GetScreenDeviceCaps(LOGPIXELSX));
    // Stays hidden until the user ticks IDC_ADVANCED, which OnCommand turns into a show or a hide.
    Nrvn_HideItem(dialog, IDC_DETAILS);
}

void InitMain(HWND dialog, const NrvnPageRecord* record) {
    Nrvn_SetHeaderBitmap(dialog, IDC_HEADER, IDB_HEADER, IDB_HEADER_MASK);
    Nrvn_SetTextColor(dialog, IDC_TITLE, kTitleText);
    Nrvn_HideItem(dialog, IDC_ICONS);  // the icons are drawn in its place
    SetText(dialog, IDC_SOURCE, ResStr(IDS_SOURCE));
    Format(dialog, IDC_KVR, IDS_KVR, static_cast<int>(Nrvn_GetKvrRev()));
    DescribeScreen(dialog);
    DescribeIcons(dialog);
    Nrvn_SetBoldFont(dialog, IDC_STATUS);
    // The layout's name in the dialog's one bold font, made just above.
    Nrvn_SetControlFont(dialog, IDC_LAYOUT, record->hBoldFont);
    ShowStatus(dialog, ResStr(IDS_READY));
    InflateByEdge(GetDlgItem(dialog, IDC_STATUS));
    Nrvn_MakeHyperlink(dialog, IDC_LINK);
    // The link carries the id of the string with its page's address. OnCommand reads the id back
    // at a click, so the address can change in the resources alone.
    Nrvn_SetItemData(dialog, IDC_LINK, IDS_WEB_PAGE);
    Nrvn_SetHelpTopic(dialog, ResStr(IDS_HELP_TOPIC));
    // The library's own note, read as another program would read it.
    WCHAR note[64];
    // The tick box that reveals the details can be used only if the note was found; its text is
    // not shown anywhere.
    if (Nrvn_LoadModuleString(g_program, IDS_LIBRARY_NOTE, note, 64)) {
        Nrvn_EnableItem(dialog, IDC_ADVANCED);
    } else {
        Nrvn_DisableItem(dialog, IDC_ADVANCED);
    }
    // Scales the icon with the screen: 16 pixels at 96 dots per inch, 16 * 192 / 96 = 32 at 192.
    // Multiplying first keeps the whole-number division from losing the fraction.
    int icon = kIconSize * GetLogPixelsX() / 96;
    g_icons =
        Nrvn_LoadImageList(g_resources, MAKEINTRESOURCEW(IDB_DEVICES), icon, 1, RGB(255, 0, 255), IMAGE_BITMAP, 0);
}

// The control's rectangle in the dialog's client coordinates. A RECT is laid out as two POINTs,
// hence the 2 in MapWindowPoints. It works for a hidden control too, which PaintMain needs for the
// place of IDC_ICONS.
RECT PlaceOf(HWND dialog, int id) {
    RECT place{};
    GetWindowRect(GetDlgItem(dialog, id), &place);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

void PaintMain(HWND dialog, HDC dc) {
    RECT icons = PlaceOf(dialog, IDC_ICONS);
    int count = g_icons != nullptr ? ImageList_GetImageCount(g_icons) : 0;
    int cx = 0;
    int cy = 0;
    if (g_icons != nullptr) ImageList_GetIconSize(g_icons, &cx, &cy);
    for (int i = 0; i < count; ++i) {
        // Each icon starts one and a half widths after the one before: with 16 pixel icons at 0,
        // 24 and 48 from the left of the placeholder, with 32 pixel ones at 0, 48 and 96.
        ImageList_Draw(g_icons, i, dc, icons.left + i * (cx + cx / 2), icons.top, ILD_TRANSPARENT);
    }
    // A separator under the title, in units of 96 dots per inch.
    int scale_x = GetLogPixelsX() > 96 ? 2 : 1;
    int scale_y = GetLogPixelsY() > 96 ? 2 : 1;
    RECT title = PlaceOf(dialog, IDC_TITLE);
    // DrawDpiLine is given units of 96 dots per inch while PlaceOf gives pixels, so the pixels are
    // divided by the scale first. With the title's bottom at 60 on a screen of 192 dots per inch,
    // the line is asked for at 60 / 2 + 1 = 31.
    DrawDpiLine(dc, title.left / scale_x, title.bottom / scale_y + 1, title.right / scale_x,
                title.bottom / scale_y + 1);
}

BOOL CALLBACK SettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored the pointer. Messages that come earlier, such as
    // NRVNM_NOOKBUTTON, must therefore not use it.
    auto* settings = reinterpret_cast<Settings*>(GetWindowLongW(dialog, DWL_USER));
    switch (message) {
        case NRVNM_NOOKBUTTON:
            return TRUE;  // its own OK and Cancel buttons
        case WM_INITDIALOG: {
            settings = reinterpret_cast<Settings*>(lParam);
            // Keeps the caller's Settings for later messages. The dialog does not own it; the
            // caller must keep it alive until the dialog has closed.
            SetWindowLongW(dialog, DWL_USER, lParam);
            Nrvn_SetPageColor(dialog, RGB(255, 255, 225));
            Nrvn_SetHelpTopic(dialog, u"Bluetooth settings");
            SetDlgItemTextW(dialog, IDC_NAME, settings->name);
            CheckDlgButton(dialog, IDC_DISCOVERABLE, settings->discoverable ? BST_CHECKED : BST_UNCHECKED);
            CheckRadioButton(dialog, IDC_EVERYONE, IDC_PAIRED, settings->paired_only ? IDC_PAIRED : IDC_EVERYONE);
            for (const WCHAR* port : {u"COM5:", u"COM6:", u"COM7:"}) {
                SendDlgItemMessageW(dialog, IDC_PORT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port));
            }
            SendDlgItemMessageW(dialog, IDC_PORT, CB_SETCURSEL, static_cast<WPARAM>(settings->port), 0);
            return TRUE;
        }
        case WM_COMMAND:
            // Only OK writes to the caller's Settings. Cancel falls through to the shared
            // EndDialog below and leaves them as they were.
            if (LOWORD(wParam) == IDOK) {
                GetDlgItemTextW(dialog, IDC_NAME, settings->name, 32);
                settings->discoverable = IsDlgButtonChecked(dialog, IDC_DISCOVERABLE) == BST_CHECKED;
                settings->paired_only = IsDlgButtonChecked(dialog, IDC_PAIRED) == BST_CHECKED;
                settings->port = static_cast<int>(SendDlgItemMessageW(dialog, IDC_PORT, CB_GETCURSEL, 0, 0));
            }
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                // The button's id becomes the dialog's result, which OpenSettings compares with
                // IDOK.
                EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

void OpenSettings(HWND dialog) {
    // The dialog works on this copy, which outlives it because the call returns only when the
    // dialog has closed. g_settings changes in one step, and only after OK.
    Settings edited = g_settings;
    if (NrvnDialogBoxParam(g_resources, u"SETTINGS", dialog, SettingsProc, reinterpret_cast<LPARAM>(&edited)) == IDOK) {
        g_settings = edited;
        WCHAR text[64];
        LPCWSTR format = ResStr(IDS_SAVED);
        wsprintfW(text, format != nullptr ? format : u"%s", g_settings.name);
        ShowStatus(dialog, text);
    } else {
        ShowStatus(dialog, ResStr(IDS_UNCHANGED));
    }
}

void Check(HWND page, int id, BOOL on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }

BOOL Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// Declared ahead because the general page names it when it adds the services page.
BOOL CALLBACK ServicesPageProc(HWND page, UINT message, WPARAM, LPARAM lParam);

// The pages keep what the user changes in g_edited; OK applies it.
BOOL CALLBACK GeneralPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetDlgItemTextW(page, IDC_DEVICE_NAME, u"Name: Smartphone 7");
        SetDlgItemTextW(page, IDC_DEVICE_ADDRESS, u"Address: 00.11.22.33.44.55");
        Check(page, IDC_TRUSTED, g_edited.trusted);
        // A device that offers services gets their page once the sheet runs.
        if (g_edited.serial || g_edited.object_push || g_edited.dial_up) PostMessageW(page, kAddServicesPage, 0, 0);
        return TRUE;
    }
    if (message == kAddServicesPage) {
        // Handled from a posted message, so WM_INITDIALOG has returned and the sheet is running by
        // the time the page is added. The sheet is the page's parent window.
        PROPSHEETPAGEW services{};
        services.hInstance = g_resources;
        services.pszTemplate = u"SERVICES";
        services.pfnDlgProc = ServicesPageProc;
        Nrvn_AddPropertySheetPage(GetParent(page), &services);
        return TRUE;
    }
    // The sheet sends PSN_APPLY when the changes are to be kept. Returning FALSE afterwards, which
    // is 0 or PSNRET_NOERROR, lets the sheet go on and close.
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_APPLY) {
        g_edited.trusted = Checked(page, IDC_TRUSTED);
    }
    return FALSE;
}

BOOL CALLBACK ServicesPageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        Check(page, IDC_SERIAL, g_edited.serial);
        Check(page, IDC_OBJECT_PUSH, g_edited.object_push);
        Check(page, IDC_DIAL_UP, g_edited.dial_up);
        return TRUE;
    }
    // Each page writes only its own fields. If this page never gets to write, g_edited still holds
    // the values copied from g_device, so no service is lost.
    if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_APPLY) {
        g_edited.serial = Checked(page, IDC_SERIAL);
        g_edited.object_push = Checked(page, IDC_OBJECT_PUSH);
        g_edited.dial_up = Checked(page, IDC_DIAL_UP);
    }
    return FALSE;
}

void OpenProperties(HWND dialog) {
    g_edited = g_device;
    PROPSHEETPAGEW pages[1] = {};
    pages[0].pszTemplate = u"GENERAL";
    pages[0].pfnDlgProc = GeneralPageProc;
    PROPSHEETHEADERW header{};
    header.hwndParent = dialog;
    header.hInstance = g_resources;
    header.pszCaption = u"Device Properties";
    header.nPages = 1;
    // A positive result means changes were applied. With 0 or a negative one, g_device and the
    // status line stay as they are.
    if (Nrvn_PropertySheet(&header, pages) > 0) {
        g_device = g_edited;
        ShowStatus(dialog, ResStr(IDS_PROPERTIES_SAVED));
    }
}

BOOL OnCommand(HWND dialog, int id, int code) {
    switch (id) {
        case IDOK:
        case IDCANCEL:
            EndDialog(dialog, id);
            return TRUE;
        case IDC_SETTINGS:
            OpenSettings(dialog);
            return TRUE;
        case IDC_PROPERTIES:
            OpenProperties(dialog);
            return TRUE;
        case IDC_HELPBUTTON:
            Nrvn_ShowHelp(ResStr(IDS_HELP_TOPIC));
            return TRUE;
        case IDC_LINK:
            // Other notifications from the link are taken as handled without opening anything.
            if (code == STN_CLICKED) {
                auto page = static_cast<UINT>(GetWindowLongW(GetDlgItem(dialog, IDC_LINK), GWL_USERDATA));
                Nrvn_OpenWebPage(ResStr(page));
            }
            return TRUE;
        case IDC_ADVANCED:
            if (IsDlgButtonChecked(dialog, IDC_ADVANCED) == BST_CHECKED) {
                Nrvn_ShowItem(dialog, IDC_DETAILS);
            } else {
                Nrvn_HideItem(dialog, IDC_DETAILS);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

BOOL CALLBACK MainProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // The framework passes the dialog's record as the init parameter; InitMain takes the
            // bold font from it.
            InitMain(dialog, reinterpret_cast<const NrvnPageRecord*>(lParam));
            return TRUE;
        case NRVNM_PAINT:
            PaintMain(dialog, reinterpret_cast<HDC>(wParam));
            return TRUE;
        case WM_COMMAND:
            return OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
        case WM_DESTROY:
            // Cleared after the destroy, so that a late paint finds no list instead of a dead
            // handle.
            if (g_icons != nullptr) ImageList_Destroy(g_icons);
            g_icons = nullptr;
            return FALSE;
        default:
            return FALSE;
    }
}

// The wizard's one page of its own: the device's name, which Next needs.
BOOL CALLBACK DeviceProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
    // Next is the only command this page handles; the rest goes back to the wizard.
    if (message != WM_COMMAND || LOWORD(wParam) != NRVN_WIZ_NEXT) return FALSE;
    WCHAR name[32] = {};
    GetDlgItemTextW(page, IDC_WIZ_DEVICE, name, 32);
    if (name[0] == 0) {
        SetText(page, IDC_WIZ_HINT, ResStr(IDS_WIZ_NEED_NAME));
        // Holds the wizard on this page, with the hint telling the user why. Otherwise an empty
        // name would reach the finish text.
        Nrvn_WizardEndPage(page, NRVN_WIZ_HOLD, 0);
        return TRUE;
    }
    WCHAR finish[128];
    LPCWSTR format = ResStr(IDS_WIZ_FINISH_TEXT);
    wsprintfW(finish, format != nullptr ? format : u"%s", name);
    // The finish text contains the name just typed, so it is set here, on the way out of the page,
    // and not in RunPairingWizard.
    Nrvn_WizardSetFinishText(finish);
    return TRUE;
}

int RunPairingWizard() {
    static const NrvnWizardPage kPages[] = {{u"DEVICE", DeviceProc, 0}};
    NrvnWizard wizard{};
    wizard.cbSize = sizeof(wizard);
    wizard.nPages = 1;
    // Only the device page is counted in nPages. The intro and finish pages come from this flag
    // and take the titles and texts below.
    wizard.fIntroFinish = 1;
    wizard.fConfirmCancel = 1;
    wizard.pszTitle = ResStr(IDS_WIZ_TITLE);
    wizard.idBitmapPortrait = IDB_WIZ_PORTRAIT;
    wizard.idBitmapLandscape = IDB_WIZ_LANDSCAPE;
    wizard.idBitmapSquare = IDB_WIZ_SQUARE;
    wizard.pszIntroTitle = ResStr(IDS_WIZ_INTRO_TITLE);
    wizard.pszIntroText = ResStr(IDS_WIZ_INTRO_TEXT);
    wizard.pszFinishTitle = ResStr(IDS_WIZ_FINISH_TITLE);
    wizard.pPages = kPages;
    return Nrvn_Wizard(&wizard);
}

// Looks for the option anywhere in the command line, so order and neighbours do not matter:
// "-wizard -own" has both. A null command line has none.
bool HasOption(LPCWSTR command_line, LPCWSTR option) { return command_line != nullptr && wcsstr(command_line, option); }

}  // namespace

extern "C" __declspec(dllexport) int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPWSTR command_line, int) {
    g_program = instance;
    bool own = HasOption(command_line, u"-own");
    Nrvn_InitApp(instance, own ? nullptr : &g_resources, u"\\Windows\\NrvnSample.htm", 1);
    // With "-own" Nrvn_InitApp gets no place to store a library, so g_resources would stay null
    // and no template could be found. It must be set before the dialog or wizard below.
    if (own) g_resources = instance;
    int result = HasOption(command_line, u"-wizard") ? RunPairingWizard()
                                                     : NrvnDialogBox(g_resources, u"MAIN", nullptr, MainProc);
    Nrvn_ExitApp();
    return result;
}
