/*
 * Creates, frees and looks up the record behind a framework dialog or page. LPTR clears the
 * memory, so a null handle means nothing to release, and FreePageRecord relies on that for members
 * filled in later. AttachRecord stores the bare pointer in the window, so freeing a record does
 * not clear it there.
 */
#include "page_record.h"

#include "template_variant.h"

namespace nrvn {

static_assert(NRVN_TEMPLATE_CHARS == kTemplateNameChars && NRVN_TEMPLATE_VARIANTS == kVariantCount);

NrvnPageRecord* AllocPageRecord(DLGPROC user_proc, LPCWSTR base) {
    auto* record = static_cast<NrvnPageRecord*>(LocalAlloc(LPTR, sizeof(NrvnPageRecord)));
    if (record == nullptr) return nullptr;
    // Nothing but the memory is owned yet, so LocalFree alone undoes the allocation.
    if (!FormatVariantNames(base, record->szTemplate)) {
        LocalFree(record);
        return nullptr;
    }
    record->pfnUserProc = user_proc;
    record->crBackground = GetSysColor(COLOR_STATIC);
    record->hbrBackground = CreateSolidBrush(record->crBackground);
    return record;
}

void FreePageRecord(NrvnPageRecord* record) {
    if (record == nullptr) return;
    if (record->hwndColorList != nullptr) DestroyColorList(record->hwndColorList);
    if (record->hBoldFont != nullptr) DeleteObject(record->hBoldFont);
    if (record->hUnderlineFont != nullptr) DeleteObject(record->hUnderlineFont);
    if (record->hbrBackground != nullptr) DeleteObject(record->hbrBackground);
    LocalFree(record);
}

NrvnPageRecord* RecordOf(HWND dialog) {
    return reinterpret_cast<NrvnPageRecord*>(GetWindowLongW(dialog, GWL_USERDATA));
}

void AttachRecord(HWND dialog, NrvnPageRecord* record) {
    SetWindowLongW(dialog, GWL_USERDATA, reinterpret_cast<LONG_PTR>(record));
}

}  // namespace nrvn
