/*
 * Reads resource files through a process-wide cache keyed by the path as given. A cached set is
 * returned while the file's time and size both match; otherwise the file is read and parsed again
 * under the cache's lock. Failures are not cached, so a malformed file is parsed and reported on
 * each call.
 */
#include "resources/resource_files.h"

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

namespace host::resources {
namespace {

struct CachedFile {
    std::filesystem::file_time_type written;
    uintmax_t size = 0;
    std::shared_ptr<const ResourceSet> set;
};

struct Cache {
    std::mutex lock;
    std::map<std::filesystem::path, CachedFile> files;
    // Sets replaced by a newer file stay alive: programs may hold pointers.
    std::vector<std::shared_ptr<const ResourceSet>> retired;
};

Cache& TheCache() {
    // Never deleted, so sets and pointers into them stay valid even while static objects are
    // destroyed at exit.
    static Cache* cache = new Cache;
    return *cache;
}

void Report(const std::filesystem::path& file, const std::string& why) {
    std::u16string text = u"Resources: " + std::u16string(file.u16string()) + u": ";
    text.append(why.begin(), why.end());
    text += u"\n";
    OutputDebugStringW(text.c_str());
}

}  // namespace

std::shared_ptr<const ResourceSet> ReadResourceFile(const std::filesystem::path& file) {
    std::error_code ec;
    auto written = std::filesystem::last_write_time(file, ec);
    if (ec) return nullptr;
    uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return nullptr;
    Cache& cache = TheCache();
    std::lock_guard<std::mutex> guard(cache.lock);
    auto it = cache.files.find(file);
    if (it != cache.files.end() && it->second.written == written && it->second.size == size) return it->second.set;
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The iterators read the buffer directly and leave the stream's state alone, so this mainly
    // catches a file that did not open.
    if (!in.good() && !in.eof()) return nullptr;
    std::string why;
    auto set = ResourceSet::Parse(bytes.data(), bytes.size(), &why);
    if (!set) {
        Report(file, why);
        return nullptr;
    }
    // The old set must be retired before the assignment below drops the cache's reference to it.
    if (it != cache.files.end()) cache.retired.push_back(it->second.set);
    cache.files[file] = CachedFile{written, size, set};
    return set;
}

}  // namespace host::resources
