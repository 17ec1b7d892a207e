/*
 * Holds the one shared state, and reads texts and screen scale on demand.
 */
#include "program_state.h"

ProgramState& App() {
    static ProgramState state;
    return state;
}

const WCHAR* FsString(UINT id) {
    // With no buffer, Windows CE returns a pointer to the read-only resource text itself.
    const WCHAR* text = reinterpret_cast<const WCHAR*>(LoadStringW(App().instance, id, nullptr, 0));
    return text != nullptr ? text : u"";
}

int FsBox(HWND owner, UINT textId, UINT flags) { return MessageBoxW(owner, FsString(textId), u"Norvane OBEX", flags); }

int FsScale() {
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    return dpi > 96 ? 2 : 1;
}
