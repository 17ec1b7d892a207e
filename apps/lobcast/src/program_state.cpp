/*
 * Holds the one state object, built on the first App() call, and serves texts from the instance's
 * string resources.
 */
#include "program_state.h"

ProgramState& App() {
    static ProgramState state;
    return state;
}

const WCHAR* LcString(UINT id) {
    const INT_PTR address = LoadStringW(App().instance, id, nullptr, 0);
    const WCHAR* text = reinterpret_cast<const WCHAR*>(address);
    return text != nullptr ? text : u"";
}

int LcBox(HWND owner, UINT textId, UINT flags) { return MessageBoxW(owner, LcString(textId), u"Norvane OBEX", flags); }
