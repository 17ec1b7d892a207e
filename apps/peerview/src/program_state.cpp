/*
 * Keeps the single ProgramState in a function-local static, built on the first call to App.
 */
#include "program_state.h"

#include <new>

#include "nrvnapp.h"
#include "search.h"
#include "settings.h"

ProgramState& App() {
    static ProgramState state;
    return state;
}

LPCWSTR Text(UINT id) {
    LPCWSTR text = ResStr(id);
    return text != nullptr ? text : u"";
}

int ScreenScale() { return GetLogPixelsX() > 96 ? 2 : 1; }

void ResetProgramState() {
    ProgramState& app = App();
    // Rebuilt in place, since the atomic member rules out assignment; references from App stay
    // usable. Handles are not closed here.
    app.~ProgramState();
    new (&app) ProgramState();
    CurrentSettings() = Settings{{}, {}, 1, 0, 0, {}};
    Search().seconds = kDefaultSearchSeconds;
    Search().class_filter = kFilterAll;
}
