// Property sheet pages: CreatePropertySheetPageW, DestroyPropertySheetPage,
// and a page's dialog made from its template.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "commctrl/property_sheet.h"
#include "core/win_result.h"
#include "dialogs/dialog_create.h"
#include "dialogs/dialog_template.h"

namespace host::commctrl {
namespace {

std::mutex pages_lock;
std::set<PageRecord*>& LivePages() {
    static std::set<PageRecord*> pages;
    return pages;
}

// The styles of a window of its own that a page's template may ask for.
constexpr DWORD kFrameStyles = WS_CAPTION | WS_POPUP | WS_SYSMENU | WS_THICKFRAME;

// A page shows inside its sheet: whatever frame and caption its template
// asks for, it is a plain child (its title is its tab's).
void PlainChild(HWND page, HWND sheet) {
    const DWORD style = static_cast<DWORD>(GetWindowLongW(page, GWL_STYLE));
    const DWORD ex_style = static_cast<DWORD>(GetWindowLongW(page, GWL_EXSTYLE));
    SetWindowLongW(page, GWL_STYLE, static_cast<LONG>((style & ~kFrameStyles) | WS_CHILD));
    // A control parent: the sheet's Tab and arrow keys walk into the page's controls.
    SetWindowLongW(page, GWL_EXSTYLE,
                   static_cast<LONG>((ex_style & ~(WS_EX_DLGMODALFRAME | WS_EX_CAPTIONOKBTN | WS_EX_CONTEXTHELP)) |
                                     WS_EX_CONTROLPARENT));
    SetWindowPos(page, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    // A template made as a pop-up gave the page an owner: it becomes the
    // sheet's child, so that it moves with the sheet.
    if (!IsChild(sheet, page)) SetParent(page, sheet);
}

// The page's dialog template, from the program's memory or its module.
Result<dialogs::DialogTemplate> PageTemplate(const PROPSHEETPAGEW& page) {
    if (page.dwFlags & PSP_DLGINDIRECT) return dialogs::ReadProgramTemplate(page.pResource);
    HRSRC found = FindResourceW(page.hInstance, page.pszTemplate, RT_DIALOG);
    HGLOBAL loaded = found ? LoadResource(page.hInstance, found) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) return Error{ERROR_RESOURCE_NAME_NOT_FOUND};
    return dialogs::ParseDialogTemplate(static_cast<const BYTE*>(bytes), SizeofResource(page.hInstance, found));
}

// The caption of the page's dialog template.
std::u16string TemplateTitle(const PROPSHEETPAGEW& page) {
    auto parsed = PageTemplate(page);
    return parsed.Ok() ? parsed->title : std::u16string();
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
    auto tmpl = PageTemplate(*page);
    if (!tmpl.Ok()) return host::Fail(tmpl.ErrorCode(), HWND{nullptr});
    // Made a child from the start, as the sheet's own: a page made as a
    // pop-up would take the activation from the sheet when it shows.
    dialogs::DialogTemplate child = *tmpl;
    child.style = (child.style & ~kFrameStyles) | WS_CHILD;
    const LPARAM param = reinterpret_cast<LPARAM>(page);
    HWND hwnd = host::Deliver(dialogs::CreateDialogFromTemplate(
                                  child, dialogs::DialogRequest{page->hInstance, sheet, page->pfnDlgProc, param}),
                              nullptr);
    if (hwnd != nullptr) PlainChild(hwnd, sheet);
    return hwnd;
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
    // Without a title of its own, the page's tab shows its template's caption.
    return TemplateTitle(*page);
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
