// The program's texts from its resource instance, its message boxes, and
// the bounded copies every fixed buffer of the program goes through.
#include "catchbox_text.h"

#include "program_state.h"

const WCHAR* CbString(UINT id) {
    // Given no buffer and size 0, LoadStringW returns a pointer to the string inside the resource,
    // so callers must neither write to it nor free it.
    const WCHAR* text = reinterpret_cast<const WCHAR*>(LoadStringW(App().resources, id, nullptr, 0));
    return text != nullptr ? text : u"";
}

int CbBox(HWND owner, const WCHAR* text, UINT flags) { return MessageBoxW(owner, text, u"Norvane OBEX", flags); }

BOOL CbCopy(WCHAR* target, size_t units, const WCHAR* source) {
    if (units == 0) return FALSE;
    size_t i = 0;
    // Stops one unit early to leave room for the NUL: with 4 units, "abcd" becomes "abc", and the
    // uncopied "d" makes the result FALSE.
    for (; i + 1 < units && source[i] != 0; ++i) target[i] = source[i];
    target[i] = 0;
    return source[i] == 0;
}

BOOL CbAppend(WCHAR* target, size_t units, const WCHAR* source) {
    const size_t used = wcslen(target);
    if (used + wcslen(source) + 1 > units) return FALSE;
    wcscpy(target + used, source);
    return TRUE;
}

int CbScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// The product is taken in 64 bits so it cannot overflow; 10 pixels at 192 dpi give 20.
LONG CbScaled(LONG pixels) { return static_cast<LONG>(static_cast<LONGLONG>(pixels) * CbScreenDpi() / 96); }
