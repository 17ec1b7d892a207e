// Property sheets whose pages get the framework dialog's treatment: a
// screen-variant template, a record, styling, colours, header bitmap and
// help. The sheet fills a small screen and is sized to its page and centred
// on a large one. Pages can be added to a running sheet.
#include <vector>

#include "app_state.h"
#include "dialog_styling.h"
#include "frame_messages.h"
#include "nrvnapp.h"
#include "page_record.h"
#include "template_variant.h"

namespace nrvn {
namespace {

constexpr int kShift = 13;

int CALLBACK DefaultSheetCallback(HWND, UINT, LPARAM) { return 0; }

bool HasDialog(HINSTANCE instance, LPCWSTR name) { return FindResourceW(instance, name, RT_DIALOG) != nullptr; }

bool IsLargeScreen() {
    BOOL large = FALSE;
    Nrvn_GetFrameRect(nullptr, &large);
    return large != FALSE;
}

// Sized to the page, edges and title outside, and centred.
void FitSheetToPage(HWND page) {
    HWND sheet = GetParent(page);
    RECT rect{};
    GetWindowRect(page, &rect);
    int width = rect.right - rect.left + GetSystemMetrics(SM_CXEDGE);
    int height = rect.bottom - rect.top + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU);
    SetWindowPos(sheet, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Nrvn_CenterWindow(sheet);
}

BOOL InitPage(HWND page, WPARAM wParam, LPARAM lParam) {
    auto* description = reinterpret_cast<PROPSHEETPAGEW*>(lParam);
    auto* record = reinterpret_cast<NrvnPageRecord*>(description->lParam);
    AttachRecord(page, record);
    record->fStarted = 1;
    AskLayoutQuestions(page, record, false);
    StyleDialogControls(page);
    if (IsLargeScreen()) FitSheetToPage(page);
    ShiftControlsUp(page, record, kShift);
    return CallUser(record, page, WM_INITDIALOG, wParam, lParam);
}

BOOL OnNotify(HWND page, const NrvnPageRecord* record, WPARAM wParam, LPARAM lParam) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->code == PSN_HELP) PostMessageW(page, WM_HELP, 0, 0);
    if (header != nullptr && header->code == PSN_APPLY) SetWindowLongW(page, DWL_MSGRESULT, PSNRET_NOERROR);
    return CallUser(record, page, WM_NOTIFY, wParam, lParam);
}

// An added page's record goes when both its window and the platform's page
// are gone, in either order; a tab never opened makes no window at all.
UINT CALLBACK ReleaseAddedPage(HWND, UINT message, PROPSHEETPAGEW* page) {
    if (message != PSPCB_RELEASE || page == nullptr) return 1;
    auto* record = reinterpret_cast<NrvnPageRecord*>(page->lParam);
    record->hPage = nullptr;
    if (!record->fStarted) FreePageRecord(record);  // else its window's WM_DESTROY frees it
    return 1;
}

// Lets an added page go with its record (its window is gone or was never made).
void ReleasePage(NrvnPageRecord* record) {
    record->fStarted = 0;
    if (!record->fFreedOnRelease) {
        DestroyPropertySheetPage(record->hPage);
        FreePageRecord(record);
    } else if (record->hPage != nullptr) {
        DestroyPropertySheetPage(record->hPage);  // its release frees the record
    } else {
        FreePageRecord(record);  // released already while the window stood
    }
}

BOOL OnDestroy(HWND page, NrvnPageRecord* record, WPARAM wParam, LPARAM lParam) {
    DestroyExtraWindows(record);
    BOOL result = CallUser(record, page, WM_DESTROY, wParam, lParam);
    // A page added to a running sheet owns its record.
    if (record->hPage != nullptr || record->fFreedOnRelease) {
        AttachRecord(page, nullptr);
        ReleasePage(record);
    }
    return result;
}

BOOL CALLBACK NrvnPageFrameProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) return InitPage(page, wParam, lParam);
    NrvnPageRecord* record = RecordOf(page);
    if (record == nullptr) return FALSE;
    BOOL result = FALSE;
    if (HandleFrameMessage(page, record, message, wParam, lParam, &result)) return result;
    switch (message) {
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                EndDialog(page, 0);
                return TRUE;
            }
            break;
        case WM_NOTIFY:
            return OnNotify(page, record, wParam, lParam);
        case WM_DESTROY:
            return OnDestroy(page, record, wParam, lParam);
        default:
            if (IsControlColorMessage(message)) {
                // A page's own procedure never answers these.
                auto* dc = reinterpret_cast<HDC>(wParam);
                auto* control = reinterpret_cast<HWND>(lParam);
                if (!HandleControlColor(record, dc, control, &result)) {
                    HandlePageBackground(record, message, dc, control, &result);
                }
                return result;
            }
            break;
    }
    return CallUser(record, page, message, wParam, lParam);
}

// Gives the page a record, the variant that fits the screen and the page
// frame procedure. Null when the page names no template by text or has
// neither that variant nor its fallback (the sheet would show it empty, and
// its record would never be freed).
NrvnPageRecord* PreparePage(PROPSHEETPAGEW* page) {
    if (page->pszTemplate == nullptr || IS_INTRESOURCE(page->pszTemplate)) return nullptr;
    NrvnPageRecord* record = AllocPageRecord(page->pfnDlgProc, page->pszTemplate);
    if (record == nullptr) return nullptr;
    HINSTANCE resources = ResourceInstance();
    TemplateVariant variant = ChooseVariant();
    if (!HasDialog(resources, record->szTemplate[variant])) variant = PageFallbackVariant();
    if (!HasDialog(resources, record->szTemplate[variant])) {
        FreePageRecord(record);
        return nullptr;
    }
    page->dwSize = sizeof(PROPSHEETPAGEW);
    page->pszTemplate = record->szTemplate[variant];
    page->pfnDlgProc = NrvnPageFrameProc;
    page->lParam = reinterpret_cast<LPARAM>(record);
    page->hInstance = resources;
    return record;
}

void FreeRecords(std::vector<NrvnPageRecord*>& records) {
    for (NrvnPageRecord* record : records) FreePageRecord(record);
    records.clear();
}

// Serves a modeless sheet until its last page is gone or the program quits;
// a quit is posted again for the program's own loop.
void RunModeless(HWND sheet) {
    ShowWindow(sheet, SW_SHOW);
    MSG message{};
    while (SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0) != 0) {
        if (!GetMessageW(&message, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    DestroyWindow(sheet);
}

}  // namespace
}  // namespace nrvn

INT_PTR Nrvn_PropertySheet(PROPSHEETHEADERW* psh, PROPSHEETPAGEW* ppsp) {
    using namespace nrvn;
    if (psh == nullptr || (ppsp == nullptr && psh->nPages > 0)) return -1;
    std::vector<NrvnPageRecord*> records;
    for (UINT i = 0; i < psh->nPages; ++i) {
        NrvnPageRecord* record = PreparePage(&ppsp[i]);
        if (record == nullptr) {
            FreeRecords(records);
            return -1;
        }
        records.push_back(record);
    }
    psh->dwSize = sizeof(PROPSHEETHEADERW);
    psh->ppsp = ppsp;
    if (psh->pfnCallback == nullptr) psh->pfnCallback = DefaultSheetCallback;
    psh->dwFlags |= PSH_PROPSHEETPAGE;
    if (!IsLargeScreen()) psh->dwFlags |= PSH_MAXIMIZE;
    INT_PTR result = PropertySheetW(psh);
    if (result == -1) {
        FreeRecords(records);
        return -1;
    }
    if (psh->dwFlags & PSH_MODELESS) RunModeless(reinterpret_cast<HWND>(result));
    FreeRecords(records);
    return result;
}

HPROPSHEETPAGE Nrvn_AddPropertySheetPage(HWND hwndSheet, PROPSHEETPAGEW* ppsp) {
    using namespace nrvn;
    if (ppsp == nullptr) return nullptr;
    NrvnPageRecord* record = PreparePage(ppsp);
    if (record == nullptr) return nullptr;
    // Without a callback of the caller's, the platform's release frees the record.
    if (!(ppsp->dwFlags & PSP_USECALLBACK) || ppsp->pfnCallback == nullptr) {
        ppsp->dwFlags |= PSP_USECALLBACK;
        ppsp->pfnCallback = ReleaseAddedPage;
        record->fFreedOnRelease = 1;
    }
    HPROPSHEETPAGE page = CreatePropertySheetPageW(ppsp);
    if (page == nullptr) {
        FreePageRecord(record);
        return nullptr;
    }
    record->hPage = page;
    if (!SendMessageW(hwndSheet, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(page))) {
        ReleasePage(record);
        return nullptr;
    }
    return page;
}
