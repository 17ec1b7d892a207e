/*
 * Reserves address space by mapping pages without any access rights.
 */
#include "posix/reserved_range.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace host::posix {

void* ReserveInaccessibleRange(size_t size) {
    size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 5000 gives 8192, and 0 is raised to 4096.
    size_t reserved = std::max(page, (size + page - 1) / page * page);
    void* p = ::mmap(nullptr, reserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

}  // namespace host::posix
