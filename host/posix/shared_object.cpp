/*
 * Owns one dlopen reference as a move-only object and answers questions about the loaded library.
 * OwnExport and NeededFiles both get the loader's link_map through MapOf and pass it to the ELF
 * helpers; an empty object yields null or an empty list.
 */
#include "posix/shared_object.h"

#include <dlfcn.h>
#include <link.h>

#include "posix/elf_exports.h"

namespace host::posix {
namespace {

const link_map* MapOf(void* handle) {
    link_map* map = nullptr;
    if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) return nullptr;
    return map;
}

}  // namespace

SharedObject& SharedObject::operator=(SharedObject&& other) noexcept {
    // Without this test, moving an object onto itself would close the library and then keep the
    // closed handle.
    if (this != &other) {
        if (handle_ != nullptr) dlclose(handle_);
        // The exchange empties the source, so one reference is never closed by two objects.
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

SharedObject::~SharedObject() {
    if (handle_ != nullptr) dlclose(handle_);
}

SharedObject SharedObject::Open(const std::filesystem::path& file, std::string* error) {
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();  // also clears the thread's error state
        if (error != nullptr) *error = reason != nullptr ? reason : "cannot be loaded";
    }
    return SharedObject(handle);
}

void* SharedObject::OwnExport(const char* name) const {
    const link_map* map = MapOf(handle_);
    return map == nullptr ? nullptr : DefinedExport(*map, name);
}

std::vector<std::string> SharedObject::NeededFiles() const {
    const link_map* map = MapOf(handle_);
    return map == nullptr ? std::vector<std::string>{} : NeededEntries(*map);
}

std::filesystem::path FileHolding(const void* address) {
    Dl_info info{};
    // dladdr returns 0 for failure, the reverse of dlinfo above.
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    return info.dli_fname;
}

}  // namespace host::posix
