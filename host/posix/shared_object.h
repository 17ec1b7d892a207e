// A shared library mapped into this process (the system loader's dlopen),
// its own exports, the libraries it links, and the file holding code.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace host::posix {

class SharedObject {
public:
    SharedObject() = default;
    SharedObject(SharedObject&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    SharedObject& operator=(SharedObject&& other) noexcept;
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;
    // Unmaps it (the system loader drops its reference).
    ~SharedObject();

    // Maps `file` with every reference bound at once and its symbols kept
    // to itself (two libraries may define the same names). An empty object,
    // with the system loader's reason in `error`, when it cannot.
    static SharedObject Open(const std::filesystem::path& file, std::string* error);

    bool Valid() const { return handle_ != nullptr; }

    // The address of `name` when the object defines it itself; null when
    // it does not, also when only a library it links does. Unlike dlsym, a
    // miss records no error: glibc keeps a failed dlsym's message in a
    // per-thread buffer that lives until the thread ends, and a program
    // looking for a DllMain it lacks would leave one behind.
    void* OwnExport(const char* name) const;

    // The file names of the libraries its code links (its DT_NEEDED entries).
    std::vector<std::string> NeededFiles() const;

    // Leaves it mapped for the rest of the process: the reference is
    // forgotten, not dropped (code it started may still be running).
    void KeepMapped() { handle_ = nullptr; }

private:
    explicit SharedObject(void* handle) : handle_(handle) {}
    void* handle_ = nullptr;
};

// The file of the library or program holding `address` (empty when none does).
std::filesystem::path FileHolding(const void* address);

}  // namespace host::posix
