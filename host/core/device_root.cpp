#include "core/device_root.h"

#include <mutex>
#include <system_error>
#include <unistd.h>

namespace host {
namespace {

struct RootState {
    std::mutex lock;
    std::filesystem::path root;
    bool temporary = false;
    ~RootState() {
        if (temporary && !root.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
    }
};

RootState& State() {
    static RootState state;
    return state;
}

std::filesystem::path MakeTemporaryRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "handheld-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return std::filesystem::temp_directory_path() / "handheld-fallback";
    return pattern;
}

}  // namespace

std::filesystem::path DeviceRoot() {
    RootState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.root.empty()) {
        s.root = MakeTemporaryRoot();
        s.temporary = true;
    }
    return s.root;
}

void SetDeviceRoot(const std::filesystem::path& root) {
    RootState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (s.temporary && !s.root.empty() && s.root != root) std::filesystem::remove_all(s.root, ec);
    s.root = root;
    s.temporary = false;
}

}  // namespace host
