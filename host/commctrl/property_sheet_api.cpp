// PropertySheetW: the sheet's pages from the header, the callback's
// questions (PSCB_GETVERSION, PSCB_GETTITLE, PSCB_PRECREATE), and the sheet
// run modal or left modeless.
#include <memory>

#include "commctrl/property_sheet.h"
#include "dialogs/template_writer.h"

namespace host::commctrl {
namespace {

using dialogs::DialogTemplateWriter;

// The pages the header names: an array of PROPSHEETPAGE records (each as
// long as its own dwSize says) or of page handles.
bool CollectPages(const PROPSHEETHEADERW& h, SheetRecord& s) {
    // A null page array is refused only when the header counts pages. With no pages the function
    // succeeds and both lists stay empty.
    if (h.nPages > 0 && h.ppsp == nullptr) return false;
    const BYTE* at = reinterpret_cast<const BYTE*>(h.ppsp);
    for (UINT i = 0; i < h.nPages; ++i) {
        HPROPSHEETPAGE page = nullptr;
        if (h.dwFlags & PSH_PROPSHEETPAGE) {
            const auto* record = reinterpret_cast<const PROPSHEETPAGEW*>(at);
            page = NewPage(*record);
            // Records lie end to end and may differ in length, so the step is this record's own
            // size. NewPage has already refused sizes that are too small or above 0x10000, so the
            // step is never zero.
            if (page) at += record->dwSize;
        } else {
            page = h.phpage[i];
            if (PageOf(page) == nullptr) page = nullptr;
        }
        // The pages gathered so far stay in the list, so that the caller can release them.
        if (page == nullptr) return false;
        s.pages.push_back(page);
        // Kept in step with the pages: index i names the same page in both lists.
        s.windows.push_back(nullptr);
    }
    return true;
}

int StartPage(const PROPSHEETHEADERW& h, SheetRecord& s) {
    // Without PSH_USEPSTARTPAGE the header gives an index. With it, the start page is named by
    // title, and an unmatched or null title falls back to page 0.
    if (!(h.dwFlags & PSH_USEPSTARTPAGE)) return static_cast<int>(h.nStartPage);
    for (size_t i = 0; i < s.pages.size(); ++i) {
        PageRecord* page = PageOf(s.pages[i]);
        if (page && h.pStartPage && PageTitle(*page) == h.pStartPage) return static_cast<int>(i);
    }
    return 0;
}

std::u16string Caption(const PROPSHEETHEADERW& h) {
    std::u16string caption;
    if (h.pszCaption && IS_INTRESOURCE(h.pszCaption)) {
        WCHAR text[128] = {};
        LoadStringW(h.hInstance, static_cast<UINT>(reinterpret_cast<UINT_PTR>(h.pszCaption)), text, 128);
        caption = text;
    } else if (h.pszCaption) {
        caption = h.pszCaption;
    }
    // "Display" becomes "Properties for Display"; a wizard's caption is left as given.
    if ((h.dwFlags & PSH_PROPTITLE) && !(h.dwFlags & PSH_WIZARD)) caption = u"Properties for " + caption;
    return caption;
}

// The callback's questions before the sheet exists: its version and its title.
void AskCallback(SheetRecord& s) {
    if (!(s.flags & PSH_USECALLBACK) || s.callback == nullptr) return;
    s.callback(nullptr, PSCB_GETVERSION, 0);
    WCHAR title[257] = {};
    s.callback(nullptr, PSCB_GETTITLE, reinterpret_cast<LPARAM>(title));
    title[256] = 0;
    // A title from the callback replaces the whole caption, prefix included; an empty answer keeps
    // the header's. This must run before FrameTemplate, which writes the caption into the
    // template.
    if (title[0]) s.caption = title;
}

std::vector<DWORD> FrameTemplate(SheetRecord& s) {
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    // A modal dialog is shown by its own loop, but a modeless one appears only if its template is
    // visible.
    if (s.flags & PSH_MODELESS) style |= WS_VISIBLE;
    const DWORD ex_style = ((s.flags & PSH_MAXIMIZE) && !IsWizard(s)) ? WS_EX_CAPTIONOKBTN : 0;
    DialogTemplateWriter writer(style, ex_style, 0, 0, 200, 160, s.caption);
    std::vector<BYTE> bytes = writer.Write();
    if ((s.flags & PSH_USECALLBACK) && s.callback) {
        // The callback may edit the template in place, so the copy below is made after it returns.
        s.callback(nullptr, PSCB_PRECREATE, reinterpret_cast<LPARAM>(bytes.data()));
    }
    // Dialog templates must start on a DWORD boundary, hence the copy into DWORDs, rounded up: 50
    // bytes take 13 words.
    std::vector<DWORD> words((bytes.size() + 3) / 4);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}

}  // namespace
}  // namespace host::commctrl

INT_PTR PropertySheetW(LPCPROPSHEETHEADERW lppsph) {
    using namespace host::commctrl;
    if (lppsph == nullptr || lppsph->dwSize < sizeof(PROPSHEETHEADERW) - sizeof(PFNPROPSHEETCALLBACK)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    auto sheet = std::make_shared<SheetRecord>();
    SheetRecord& s = *sheet;
    s.header = *lppsph;
    s.flags = lppsph->dwFlags;
    // A header too short to hold the callback field is accepted, and its callback is ignored.
    s.callback = lppsph->dwSize >= sizeof(PROPSHEETHEADERW) ? lppsph->pfnCallback : nullptr;
    s.caption = Caption(*lppsph);
    s.modal = !(s.flags & PSH_MODELESS);
    if (!CollectPages(*lppsph, s)) {
        // Only pages made here from PROPSHEETPAGE records are released. Handles passed in by the
        // program are left alone.
        for (size_t i = 0; (lppsph->dwFlags & PSH_PROPSHEETPAGE) && i < s.pages.size(); ++i) ReleasePage(s.pages[i]);
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    s.start = StartPage(*lppsph, s);
    AskCallback(s);
    const std::vector<DWORD> frame = FrameTemplate(s);
    const auto* tmpl = reinterpret_cast<LPCDLGTEMPLATEW>(frame.data());
    // This is the address of a local shared_ptr. A modeless sheet outlives it, so the procedure
    // must take its own copy while the window is being created.
    const auto param = reinterpret_cast<LPARAM>(&sheet);
    if (s.modal) {
        return DialogBoxIndirectParamW(lppsph->hInstance, tmpl, lppsph->hwndParent, SheetProc, param);
    }
    HWND hwnd = CreateDialogIndirectParamW(lppsph->hInstance, tmpl, lppsph->hwndParent, SheetProc, param);
    return reinterpret_cast<INT_PTR>(hwnd);
}
