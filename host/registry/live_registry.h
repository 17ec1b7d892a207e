// Locked access to the live registry for one platform API call (used by
// registry_api.cpp; the store owns the state).
#pragma once

#include <windows.h>

#include <mutex>

#include "registry/registry_tree.h"

namespace host::registry {

class LiveRegistry {
public:
    // Locks the registry, loading the current device root's file if needed.
    LiveRegistry();
    LiveRegistry(const LiveRegistry&) = delete;
    LiveRegistry& operator=(const LiveRegistry&) = delete;

    // ERROR_SUCCESS, or ERROR_REGISTRY_CORRUPT when the file did not load.
    LONG status() const { return status_; }

    // The key an HKEY (predefined or opened) names: ERROR_INVALID_HANDLE
    // for an unknown handle, ERROR_KEY_DELETED for a key deleted since.
    LONG Resolve(HKEY handle, KeyRef* key) const;
    // A new handle for a key; NULL when the table is full.
    HKEY OpenHandle(KeyRef key);
    // False when the handle was not open.
    bool CloseHandle(HKEY handle);

    // Records a change, so that the next save writes the file.
    void Changed();

private:
    std::unique_lock<std::mutex> lock_;
    LONG status_ = ERROR_SUCCESS;
};

// Saves the registry for RegFlushKey: ERROR_SUCCESS or
// ERROR_REGISTRY_IO_FAILED.
LONG FlushLiveRegistry();

}  // namespace host::registry
