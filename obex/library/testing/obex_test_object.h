// The in-memory OBEX object of every test of the library and the programs
// built on it: the bytes Read hands out or Write collects, with scripted
// failures, counts, and a hook before each access.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "obex_test_bytes.h"
#include "parcelink.h"

namespace obex_test {

struct TestObject {
    Bytes data;
    size_t readPos = 0;
    size_t readFailAt = SIZE_MAX;  // a Read reaching this offset answers readAnswer
    BYTE readAnswer = OBRSP_INTERNAL_ERROR;
    size_t writeFailAt = SIZE_MAX;  // a Write reaching this offset answers writeAnswer
    BYTE writeAnswer = OBRSP_FORBIDDEN;
    int reads = 0;
    int writes = 0;
    // Runs on the library's thread before a Read or Write, with the offset
    // it is about to reach (a test may hold the transfer there).
    std::function<void(size_t)> beforeAccess;
    // Held while a Write adds to `data`: a test on another thread takes it to
    // read what has arrived so far.
    std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();

    // A copy of what has arrived so far.
    Bytes Received() const {
        std::lock_guard<std::mutex> guard(*lock);
        return data;
    }
};

// The object operations over a TestObject* (the ObexObjectRef).
extern const ObexObjectOps kTestObjectOps;
// The same operations, but every object reports a length of 0xFFFFFFFF bytes
// (what a store may answer for a length it cannot tell).
extern const ObexObjectOps kHugeObjectOps;

}  // namespace obex_test
