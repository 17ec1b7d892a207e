// The cursor: the system's cursors by id, and the one cursor the device
// shows.
#include <algorithm>
#include <map>
#include <mutex>

#include "core/handles.h"
#include "core/win_result.h"
#include "resources/resource_lookup.h"

namespace {

// Hands out handles for the system's cursor ids and remembers which cursor is set and how often it
// was shown or hidden. A handle is made on the first request for an id and the same one is
// returned afterwards. All of this is one state for the whole process, read and changed under one
// mutex; nothing here draws, and a cursor object carries no picture.
class SystemCursor : public host::KernelObject {
public:
    const char* TypeName() const override { return "cursor"; }
};

struct Cursors {
    std::mutex lock;
    std::map<WORD, HCURSOR> system;  // by IDC_* id, made on first use
    HCURSOR current = nullptr;
    int show_count = 0;
};

// Allocated once and not freed, so it stays usable while other static objects are being destroyed
// at exit.
Cursors& TheCursors() {
    static Cursors* cursors = new Cursors;
    return *cursors;
}

constexpr WORD kSystemCursors[] = {32512, 32513, 32514, 32515, 32516, 32646, 32648, 32650, 32651};

}  // namespace

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
    if (lpCursorName == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, HCURSOR{nullptr});
    if (hInstance != nullptr) {
        auto found = host::resources::FindInModule(hInstance, RT_GROUP_CURSOR, lpCursorName);
        return host::Fail(found.entry ? ERROR_RESOURCE_NAME_NOT_FOUND : found.error, HCURSOR{nullptr});
    }
    // The cast keeps only the low 16 bits, so the IS_INTRESOURCE test is needed as well: a pointer
    // to a name could happen to end in the bits of a known id.
    auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpCursorName));
    bool known = IS_INTRESOURCE(lpCursorName) &&
                 std::find(std::begin(kSystemCursors), std::end(kSystemCursors), id) != std::end(kSystemCursors);
    if (!known) return host::Fail(ERROR_RESOURCE_NAME_NOT_FOUND, HCURSOR{nullptr});
    Cursors& c = TheCursors();
    std::lock_guard<std::mutex> guard(c.lock);
    // A new map entry starts as null, which marks an id whose cursor has not been made yet.
    HCURSOR& cursor = c.system[id];
    if (cursor == nullptr) cursor = reinterpret_cast<HCURSOR>(host::InsertHandle(std::make_shared<SystemCursor>()));
    return cursor;
}

HCURSOR SetCursor(HCURSOR hCursor) {
    Cursors& c = TheCursors();
    std::lock_guard<std::mutex> guard(c.lock);
    HCURSOR previous = c.current;
    // The handle is stored unchecked, and null is accepted as no cursor.
    c.current = hCursor;
    return previous;
}

HCURSOR GetCursor() {
    Cursors& c = TheCursors();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.current;
}

int ShowCursor(BOOL bShow) {
    Cursors& c = TheCursors();
    std::lock_guard<std::mutex> guard(c.lock);
    // The count starts at 0 and may go negative: a first call that hides returns -1.
    c.show_count += bShow ? 1 : -1;
    return c.show_count;
}
