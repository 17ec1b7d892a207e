// Property sheets: pages (HPROPSHEETPAGE records copied from the program's
// PROPSHEETPAGE) and the sheet that runs them, kept with the sheet window.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

namespace host::commctrl {

// A page as the program described it: its PROPSHEETPAGE bytes copied whole
// (dwSize may cover data of the program's own after the structure; the
// page procedure gets this copy at WM_INITDIALOG).
struct PageRecord {
    std::vector<BYTE> bytes;
    PROPSHEETPAGEW* page() { return reinterpret_cast<PROPSHEETPAGEW*>(bytes.data()); }
    bool created = false;  // PSPCB_CREATE answered
};

// Pages are handed out as handles only while they live; anything else is refused.
HPROPSHEETPAGE NewPage(const PROPSHEETPAGEW& page);
PageRecord* PageOf(HPROPSHEETPAGE handle);
// Ends a page: PSPCB_RELEASE and the parent's reference count.
void ReleasePage(HPROPSHEETPAGE handle);
// The page's dialog, a child of `sheet`, or null (the callback refused it,
// or its template is missing).
HWND CreatePageWindow(HWND sheet, PageRecord& page);
// The title a page shows on its tab.
std::u16string PageTitle(PageRecord& page);

struct SheetRecord {
    DWORD flags = 0;
    PFNPROPSHEETCALLBACK callback = nullptr;
    PROPSHEETHEADERW header{};  // the program's header, for PSCB_INITIALIZED
    std::u16string caption;
    std::vector<HPROPSHEETPAGE> pages;
    std::vector<HWND> windows;  // by page; null until first shown
    int current = -1;
    int start = 0;
    DWORD wizard_buttons = PSWIZB_NEXT;
    INT_PTR result = 0;  // ID_PSRESTARTWINDOWS/ID_PSREBOOTSYSTEM bits asked for by pages
    bool modal = false;
    bool ended = false;
    bool cancel_to_close = false;
    std::vector<HWND> changed;  // pages that reported PSM_CHANGED
    HWND tab = nullptr;
    RECT page_area{};  // where pages lie, in the sheet's client coordinates
};

bool IsWizard(const SheetRecord& sheet);
std::shared_ptr<SheetRecord> SheetOf(HWND sheet);
void AttachSheet(HWND sheet, std::shared_ptr<SheetRecord> record);

// The sheet's procedure (property_sheet.cpp) and its layout
// (property_sheet_layout.cpp).
BOOL CALLBACK SheetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void CreateSheetControls(HWND sheet, SheetRecord& record);
void LayOutSheet(HWND sheet, SheetRecord& record, HWND first_page);
// Pages, tabs and buttons placed in the sheet's client area as it is now.
void PlaceSheetControls(HWND sheet, SheetRecord& record);
void UpdateWizardButtons(HWND sheet, const SheetRecord& record);

}  // namespace host::commctrl
