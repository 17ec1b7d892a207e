// Looking up a module's own exports in its dynamic symbol table.
#pragma once

namespace host {

// The address of `name` when the library (a dlopen handle) defines it
// itself; null when it does not, also when only a library it links does.
// Unlike dlsym, a failed look-up records no error: glibc keeps a failed
// dlsym's message in a per-thread buffer that lives until the thread ends,
// and a program looking for a DllMain it lacks would leave one behind.
void* OwnExport(void* library, const char* name);

}  // namespace host
