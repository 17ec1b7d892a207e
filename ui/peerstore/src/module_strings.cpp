#include "module_strings.h"

#include "module_instance.h"

namespace peerstore {

void LoadModuleString(UINT id, LPWSTR out, size_t chars) {
    out[0] = 0;
    // Without the instance the loader would answer from the program's own
    // table, whose ids mean other things.
    HINSTANCE instance = ModuleInstance();
    if (instance == nullptr) return;
    // The pointer form: the table's text itself, stored with its terminator.
    const auto text = reinterpret_cast<LPCWSTR>(LoadStringW(instance, id, nullptr, 0));
    if (text != nullptr) wcsncpy_s(out, chars, text, _TRUNCATE);
}

}  // namespace peerstore
