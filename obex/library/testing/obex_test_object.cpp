/*
 * Serves an object's bytes from memory through the library's table of operations: reads move
 * readPos forward through data, writes append to it. Both run the hook first, then count the call,
 * then apply the scripted failure.
 */
#include "obex_test_object.h"

#include <algorithm>

namespace obex_test {
namespace {

BYTE ObjectRead(ObexObjectRef ref, BYTE* dest, WORD count) {
    auto* object = static_cast<TestObject*>(ref);
    if (object->beforeAccess) object->beforeAccess(object->readPos + count);
    ++object->reads;
    // Refuses the read as a whole and leaves readPos alone: with readFailAt 200 and readPos 121, a
    // read of 127 bytes copies nothing.
    if (object->readPos + count > object->readFailAt) return object->readAnswer;
    if (object->readPos + count > object->data.size()) return OBRSP_INTERNAL_ERROR;
    std::copy_n(object->data.begin() + static_cast<std::ptrdiff_t>(object->readPos), count, dest);
    object->readPos += count;
    return OBRSP_SUCCESS;
}

BYTE ObjectWrite(ObexObjectRef ref, const BYTE* src, WORD count) {
    auto* object = static_cast<TestObject*>(ref);
    if (object->beforeAccess) object->beforeAccess(object->data.size() + count);
    ++object->writes;
    // Taken after the hook, so a transfer held in the hook does not block Received.
    std::lock_guard<std::mutex> guard(*object->lock);
    if (object->data.size() + count > object->writeFailAt) return object->writeAnswer;
    object->data.insert(object->data.end(), src, src + count);
    return OBRSP_SUCCESS;
}

DWORD ObjectLength(ObexObjectRef ref) { return static_cast<DWORD>(static_cast<TestObject*>(ref)->data.size()); }

}  // namespace

const ObexObjectOps kTestObjectOps = {ObjectRead, ObjectWrite, ObjectLength};
const ObexObjectOps kHugeObjectOps = {ObjectRead, ObjectWrite, [](ObexObjectRef) -> DWORD { return 0xFFFFFFFF; }};

}  // namespace obex_test
