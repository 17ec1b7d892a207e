// Serialising message objects to bytes and back in tests.
#pragma once

#include <windows.h>

#include <vector>

#include "sarchive.h"

namespace stack_test {

// The object's serialised bytes; empty when Serialize fails.
template <typename T>
std::vector<BYTE> Store(T& object, DWORD capacity = 0x20000) {
    std::vector<BYTE> bytes(capacity);
    SArchive ar(bytes.data(), ARC_MODE_STORE, capacity);
    if (object.Serialize(ar) != 0) return {};
    bytes.resize(ar.GetLength());
    return bytes;
}

// Reads bytes into the object; the Serialize result.
template <typename T>
DWORD Load(T& object, std::vector<BYTE> bytes) {
    SArchive ar(bytes.data(), ARC_MODE_LOAD, static_cast<DWORD>(bytes.size()));
    return object.Serialize(ar);
}

}  // namespace stack_test
