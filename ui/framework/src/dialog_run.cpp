/*
 * Prepares the record a dialog runs on, opens the modal dialog from a named template, and shows
 * the box for one that could not open. NrvnDialogBoxEx calls these steps in turn and frees the
 * record after the last attempt. In between, the record travels to the frame procedure as the
 * creation value of WM_INITDIALOG.
 */
#include "dialog_run.h"

#include "page_record.h"

namespace nrvn {

NrvnPageRecord* NewDialogRecord(DLGPROC user_proc, LPCWSTR base, LPARAM init_param, BOOL pass_init_param) {
    NrvnPageRecord* record = AllocPageRecord(user_proc, base);
    if (record == nullptr) {
        // A base name too long for the variant names is refused whole.
        ReportDialogFailure(base != nullptr ? base : u"", ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    record->lInitParam = init_param;
    record->fPassInitParam = pass_init_param ? 1 : 0;
    return record;
}

INT_PTR RunDialogTemplate(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC frame, NrvnPageRecord* record,
                          DWORD* error) {
    *error = ERROR_SUCCESS;
    HRSRC found = FindResourceW(instance, name, RT_DIALOG);
    HGLOBAL loaded = found != nullptr ? LoadResource(instance, found) : nullptr;
    auto* layout = loaded != nullptr ? static_cast<LPCDLGTEMPLATEW>(LockResource(loaded)) : nullptr;
    if (layout == nullptr) {
        *error = GetLastError();
        return -1;
    }
    SetLastError(ERROR_SUCCESS);
    INT_PTR result = DialogBoxIndirectParamW(instance, layout, parent, frame, reinterpret_cast<LPARAM>(record));
    // A dialog may itself end with -1. InitDialog sets fStarted, so a -1 after that leaves *error
    // at ERROR_SUCCESS, and NrvnDialogBoxEx neither tries the fallback template nor reports a
    // failure.
    if (result == -1 && !record->fStarted) *error = GetLastError();
    return result;
}

void ReportDialogFailure(LPCWSTR name, DWORD error) {
    WCHAR text[160];
    _snwprintf(text, 160, u"Attempted to open dialog resource %s, but failed with error %d.", name,
               static_cast<int>(error));
    // _snwprintf writes no terminator when the text fills the buffer, so a long name is cut at 159
    // characters here.
    text[159] = 0;
    MessageBoxW(nullptr, text, u"NrvnDialogBox()", MB_ICONSTOP | MB_TOPMOST);
}

}  // namespace nrvn

// Both builds' dialog cores take these two forms.
int NrvnDialogBox(HINSTANCE hInstance, LPCWSTR pszBaseName, HWND hwndParent, DLGPROC pfnDlgProc) {
    // With FALSE, WM_INITDIALOG hands the program's procedure the record's address instead of this
    // 0.
    return NrvnDialogBoxEx(hInstance, pszBaseName, hwndParent, pfnDlgProc, 0, FALSE);
}

int NrvnDialogBoxParam(HINSTANCE hInstance, LPCWSTR pszBaseName, HWND hwndParent, DLGPROC pfnDlgProc,
                       LPARAM lInitParam) {
    return NrvnDialogBoxEx(hInstance, pszBaseName, hwndParent, pfnDlgProc, lInitParam, TRUE);
}
