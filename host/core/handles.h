// The handle table: every kernel object a handle names (events, threads,
// files, devices, registry keys, ...) derives from KernelObject. Handle
// values are small multiples of 4, so they fit any 32-bit field. Objects are
// reference counted: a call in flight keeps its object alive after the
// handle is closed.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace host {

class KernelObject : public std::enable_shared_from_this<KernelObject> {
public:
    virtual ~KernelObject() = default;
    // A short type name for diagnostics ("event", "file", "device", ...).
    virtual const char* TypeName() const = 0;
    // Called (outside the table's lock) when the last handle to this object
    // is closed; a file or device closes its open here. Returns FALSE with
    // the last error set to report a failed close (the handle is gone anyway).
    virtual BOOL OnHandleClosed() { return TRUE; }

private:
    friend HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
    friend std::shared_ptr<KernelObject> RemoveHandle(HANDLE h, bool* last);
    int handle_count_ = 0;  // guarded by the handle table's lock
};

// Adds an object to the table and returns its new handle (NULL when the
// table is full).
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);

// The object a handle names, or null when the handle is not open.
std::shared_ptr<KernelObject> LookupHandle(HANDLE h);

// The object a handle names when it is of type T, or null.
template <typename T>
std::shared_ptr<T> LookupHandleAs(HANDLE h) {
    return std::dynamic_pointer_cast<T>(LookupHandle(h));
}

// Counts every removal of a handle. While it reads as it did before a
// lookup, the handle still names the object that lookup found: a busy path
// may keep what it found (with a reference) and skip the table's lock.
// Inline: every device call reads it.
extern std::atomic<uint64_t> g_handle_removals;
inline uint64_t HandleRemovals() { return g_handle_removals.load(std::memory_order_acquire); }

// Removes a handle and returns its object (null when it was not open).
// `*last` (optional) tells whether it was the object's last handle.
std::shared_ptr<KernelObject> RemoveHandle(HANDLE h, bool* last = nullptr);

// Number of open handles (for leak checks in tests).
size_t OpenHandleCount();

}  // namespace host
