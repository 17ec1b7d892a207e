// The About box: the product and version, the list of the package's modules
// with the file version of each, the web address and the build date.
#include "about_box.h"

#include <commctrl.h>
#include <stdio.h>
#include <winver.h>

#include "nrvnapp.h"
#include "program_state.h"
#include "resource.h"

namespace {

// Opening the dialog does nearly all the work: WM_INITDIALOG sets the fonts, links and product
// texts, then has FillModules build a two-column list from the paths below. FillModules asks
// VersionText for each file's version and puts it beside the bare file name. Afterwards the dialog
// procedure only answers commands, and nothing is remembered between messages, so the versions are
// read from the files anew each time the dialog is created.
constexpr const WCHAR* kModules[] = {u"\\Windows\\Farshelf.exe", u"\\Windows\\Parcelink.dll",
                                     u"\\Windows\\Lobcast.exe",  u"\\Windows\\Pitchbox.dll",
                                     u"\\Windows\\Catchbox.exe", u"\\Windows\\CatchboxDll.dll"};

// The fallback text goes in first, so every early return leaves a terminated string for the list.
// The buffer must hold at least one unit, since units - 1 is used as an index.
void VersionText(const WCHAR* path, WCHAR* out, size_t units) {
    wcsncpy(out, FsString(IDS_FS_NO_VERSION), units - 1);
    out[units - 1] = 0;
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    if (size == 0) return;
    void* block = LocalAlloc(LMEM_FIXED, size);
    if (block == nullptr) return;
    // On success this points into block, not to a copy, so the numbers must be formatted before
    // LocalFree.
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (GetFileVersionInfoW(path, 0, size, block) &&
        VerQueryValueW(block, u"\\", reinterpret_cast<void**>(&info), &length) && info != nullptr) {
        _snwprintf(out, units, u"%d.%d.%d.%d", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                   HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
        out[units - 1] = 0;
    }
    LocalFree(block);
}

void FillModules(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_FS_MODULES);
    ListView_DeleteAllItems(list);
    // Column 0 is deleted until the call fails, as the columns behind it move up each time.
    while (ListView_DeleteColumn(list, 0)) {
    }
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
    const int k = FsScale();
    RECT client;
    GetClientRect(list, &client);
    // The version column takes what is left after the borders and a vertical scroll bar. With k =
    // 1, a client width of 230, a border of 1 and a bar of 13 it gets 230 - 143 - 2 - 13 = 72.
    const int widths[2] = {143 * k,
                           client.right - 143 * k - 2 * GetSystemMetrics(SM_CXBORDER) - GetSystemMetrics(SM_CXVSCROLL)};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = widths[i];
        column.pszText = const_cast<WCHAR*>(FsString(i == 0 ? IDS_FS_MODULE : IDS_FS_VERSION));
        ListView_InsertColumn(list, i, &column);
    }
    int row = 0;
    for (const WCHAR* path : kModules) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        // Every path in kModules must contain a backslash, because the result of wcsrchr is used
        // without a null check.
        item.pszText = const_cast<WCHAR*>(wcsrchr(path, u'\\') + 1);
        const int index = ListView_InsertItem(list, &item);
        if (index < 0) continue;
        WCHAR version[32];
        VersionText(path, version, 32);
        LVITEMW sub{};
        sub.iSubItem = 1;
        sub.pszText = version;
        // The version is set at the index the list returned, which need not equal the requested
        // row if the control sorts its items.
        SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&sub));
        ++row;
    }
}

}  // namespace

BOOL CALLBACK BrowserAboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            Nrvn_SetBoldFont(dialog, IDC_FS_ABOUT_NAME);
            Nrvn_SetBoldFont(dialog, IDC_FS_ABOUT_VERSION);
            Nrvn_MakeHyperlink(dialog, IDC_FS_WEB);
            Nrvn_MakeHyperlink(dialog, IDC_FS_MORE);
            SetDlgItemTextW(dialog, IDC_FS_ABOUT_NAME, FsString(IDS_FS_PRODUCT));
            SetDlgItemTextW(dialog, IDC_FS_ABOUT_VERSION, FsString(IDS_FS_PRODUCT_VERSION));
            FillModules(dialog);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    EndDialog(dialog, 1);
                    return TRUE;
                case IDC_FS_WEB: {
                    WCHAR address[256] = {};
                    GetDlgItemTextW(dialog, IDC_FS_WEB, address, 256);
                    Nrvn_ShellExecute(u"\\windows\\iexplore.exe", address);
                    return TRUE;
                }
                case IDC_FS_MORE: {
                    WCHAR text[128];
                    // The leading u"" makes the joined date and time literals UTF-16, as the
                    // format expects. They tell when this source file was compiled.
                    _snwprintf(text, 128, u"%s:\n%s", FsString(IDS_FS_BUILD_DATE), u"" __DATE__ " " __TIME__);
                    text[127] = 0;
                    MessageBoxW(dialog, text, u"More", MB_ICONINFORMATION);
                    return TRUE;
                }
                default:
                    return FALSE;
            }
        default:
            return FALSE;
    }
}
