// The registry of the current device root, for the host itself: the device
// manager (boot and shutdown), the handheld tool and tests. System code uses
// the platform API in <winreg.h> instead.
//
// The registry lives in the device root as the REGEDIT4 text file
// "registry.reg" (format: registry/reg_text.h). It is loaded on first use
// (or by BootRegistry/LoadRegistry) and written only as a whole and
// atomically: on RegFlushKey, SaveRegistry and ShutdownRegistry. A file that
// does not parse is never half-loaded: every registry call then fails with
// ERROR_REGISTRY_CORRUPT and nothing is written over the file until it is
// loaded successfully or the registry is reset.
//
// When host::SetDeviceRoot() names another root, the next registry call
// drops the in-memory registry of the old root (unsaved changes included,
// open keys become invalid) and loads the new root's.
//
// All functions are thread-safe.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "registry/atomic_file.h"

namespace host::registry {

// The outcome of a store operation.
struct [[nodiscard]] RegStatus {
    bool ok = true;
    size_t line = 0;      // the line of the .reg text the error is on; 0 when none
    std::string message;  // complete, naming the file and line, e.g.
                          // "/dev/root/registry.reg line 12: expected '=' after the value name"
    explicit operator bool() const { return ok; }
    static RegStatus Ok() { return {}; }
    static RegStatus Error(std::string message, size_t line = 0) { return {false, line, std::move(message)}; }
};

// The registry file of the current device root.
std::filesystem::path RegistryFilePath();

// Boots the device's registry: loads the file, or on the first run (no file
// yet) writes the default registry and saves it. Fails on a corrupt file;
// the device must then not boot.
RegStatus BootRegistry();
// (Re)loads the registry from the file, dropping what is in memory. A
// missing file gives an empty registry.
RegStatus LoadRegistry();
// Loads the file as a read-only snapshot (of a root another process holds):
// the registry can be read and changed in memory, but every save fails and
// nothing in the root is touched. Load, boot or reset end the snapshot.
RegStatus LoadRegistrySnapshot();
// Writes the registry to its file atomically (skipped when nothing changed
// and the file exists).
RegStatus SaveRegistry();
// Saves, then unloads. On a failed save the registry stays loaded.
RegStatus ShutdownRegistry();
// Drops the in-memory registry without saving; the next use loads the file.
void UnloadRegistry();
// Replaces the registry with the default content and saves it (also the way
// out of a corrupt file).
RegStatus ResetRegistry();

// ---- Default content --------------------------------------------------------
// A writer of default content (the keys installation would write) runs with
// the registry unlocked and writes through <winreg.h> or ImportRegText.
using DefaultContentWriter = std::function<RegStatus()>;
// Registers (or, for a known name, replaces) a writer. Writers run in the
// order they were first registered.
void SetDefaultContent(const std::string& name, DefaultContentWriter writer);
void RemoveDefaultContent(const std::string& name);
// Runs every writer into the live registry; stops at the first failure.
RegStatus WriteDefaultRegistry();

// ---- .reg files -------------------------------------------------------------
// Imports a .reg file into the live registry: all of it, or on an error
// (reported with its line) nothing. Not saved until the next save. Only a
// regular file (or what a link leads to) is read.
RegStatus ImportRegFile(const std::filesystem::path& file);
// The same for text in memory; `source` names it in error messages.
RegStatus ImportRegText(std::string_view text, std::string_view source = "imported text");
// Exports the whole registry, or the key named by `key` (a full name such as
// u"HKEY_LOCAL_MACHINE\\Software\\X") with its subtree. The file is replaced
// through a temporary file beside it; a target that is not a regular file
// (a link, FIFO, device or folder) is refused and left as it is.
RegStatus ExportRegFile(const std::filesystem::path& file, std::u16string_view key = {});
RegStatus ExportRegText(std::string* text, std::u16string_view key = {});

// ---- For tests --------------------------------------------------------------
// Keys opened by RegOpenKeyEx/RegCreateKeyEx and not yet closed.
size_t OpenKeyCount();
// Intercepts the steps of every registry file replacement (see
// atomic_file.h); an empty hook removes it.
void SetReplaceFaultHook(ReplaceFaultHook hook);

}  // namespace host::registry
