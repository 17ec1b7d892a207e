// Dialogs by template name: the module's RT_DIALOG resource, found and read
// through the platform's resource calls.
#include "core/win_result.h"
#include "dialogs/modal_loop.h"

namespace host::dialogs {
namespace {

Result<DialogTemplate> LoadTemplate(HINSTANCE instance, LPCWSTR name) {
    HRSRC info = FindResourceW(instance, name, RT_DIALOG);
    if (info == nullptr) return Error{GetLastError()};
    HGLOBAL data = LoadResource(instance, info);
    const void* bytes = data ? LockResource(data) : nullptr;
    if (bytes == nullptr) return Error{GetLastError()};
    // The resource's size bounds the parse: its bytes come from a file.
    return ParseDialogTemplate(static_cast<const BYTE*>(bytes), SizeofResource(instance, info));
}

}  // namespace
}  // namespace host::dialogs

using namespace host::dialogs;

INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
    auto tmpl = LoadTemplate(hInstance, lpTemplateName);
    if (!tmpl.Ok()) return host::Fail(tmpl.ErrorCode(), INT_PTR{-1});
    return RunModalDialog(*tmpl, DialogRequest{hInstance, hWndParent, lpDialogFunc, dwInitParam});
}

HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
    auto tmpl = LoadTemplate(hInstance, lpTemplateName);
    if (!tmpl.Ok()) return host::Fail(tmpl.ErrorCode(), HWND{nullptr});
    return host::Deliver(
        CreateDialogFromTemplate(*tmpl, DialogRequest{hInstance, hWndParent, lpDialogFunc, dwInitParam}), nullptr);
}
