// Property sheet pages: CreatePropertySheetPageW, DestroyPropertySheetPage,
// and a page's dialog made from its template.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "commctrl/property_sheet.h"

namespace host::commctrl {
namespace {

std::mutex pages_lock;
std::set<PageRecord*>& LivePages() {
    static std::set<PageRecord*> pages;
    return pages;
}

}  // namespace

HPROPSHEETPAGE NewPage(const PROPSHEETPAGEW& page) {
    if (page.dwSize < sizeof(PROPSHEETPAGEW) - sizeof(UINT*) || page.dwSize > 0x10000) return nullptr;
    auto* record = new PageRecord;
    record->bytes.assign(std::max<size_t>(page.dwSize, sizeof(PROPSHEETPAGEW)), 0);
    std::memcpy(record->bytes.data(), &page, page.dwSize);
    record->page()->dwSize = page.dwSize;
    std::lock_guard<std::mutex> hold(pages_lock);
    LivePages().insert(record);
    PROPSHEETPAGEW* copy = record->page();
    if ((copy->dwFlags & PSP_USEREFPARENT) && copy->pcRefParent) ++*copy->pcRefParent;
    return reinterpret_cast<HPROPSHEETPAGE>(record);
}

PageRecord* PageOf(HPROPSHEETPAGE handle) {
    auto* record = reinterpret_cast<PageRecord*>(handle);
    std::lock_guard<std::mutex> hold(pages_lock);
    return LivePages().count(record) ? record : nullptr;
}

void ReleasePage(HPROPSHEETPAGE handle) {
    PageRecord* record = nullptr;
    {
        std::lock_guard<std::mutex> hold(pages_lock);
        auto* candidate = reinterpret_cast<PageRecord*>(handle);
        if (LivePages().erase(candidate) == 0) return;
        record = candidate;
    }
    PROPSHEETPAGEW* page = record->page();
    if ((page->dwFlags & PSP_USECALLBACK) && page->pfnCallback) page->pfnCallback(nullptr, PSPCB_RELEASE, page);
    if ((page->dwFlags & PSP_USEREFPARENT) && page->pcRefParent) --*page->pcRefParent;
    delete record;
}

HWND CreatePageWindow(HWND sheet, PageRecord& record) {
    PROPSHEETPAGEW* page = record.page();
    if (!record.created && (page->dwFlags & PSP_USECALLBACK) && page->pfnCallback) {
        if (page->pfnCallback(nullptr, PSPCB_CREATE, page) == 0) return nullptr;  // the program refused the page
    }
    record.created = true;
    const LPARAM param = reinterpret_cast<LPARAM>(page);
    if (page->dwFlags & PSP_DLGINDIRECT) {
        return CreateDialogIndirectParamW(page->hInstance, page->pResource, sheet, page->pfnDlgProc, param);
    }
    return CreateDialogParamW(page->hInstance, page->pszTemplate, sheet, page->pfnDlgProc, param);
}

std::u16string PageTitle(PageRecord& record) {
    PROPSHEETPAGEW* page = record.page();
    if ((page->dwFlags & PSP_USETITLE) && page->pszTitle) {
        if (IS_INTRESOURCE(page->pszTitle)) {
            WCHAR text[128] = {};
            LoadStringW(page->hInstance, static_cast<UINT>(reinterpret_cast<UINT_PTR>(page->pszTitle)), text, 128);
            return text;
        }
        return page->pszTitle;
    }
    return {};
}

}  // namespace host::commctrl

HPROPSHEETPAGE CreatePropertySheetPageW(LPCPROPSHEETPAGEW lppsp) {
    if (lppsp == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HPROPSHEETPAGE page = host::commctrl::NewPage(*lppsp);
    if (page == nullptr) SetLastError(ERROR_INVALID_PARAMETER);
    return page;
}

BOOL DestroyPropertySheetPage(HPROPSHEETPAGE hPage) {
    if (host::commctrl::PageOf(hPage) == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    host::commctrl::ReleasePage(hPage);
    return TRUE;
}
