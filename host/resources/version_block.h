// The version block of a module (its RT_VERSION resource): a tree of
// nodes, each a length, a value length, a type (0 binary, 1 text), a
// NUL-terminated key, its value and its children, all on 4-byte bounds.
// The bytes come from outside the host: every length is checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host::resources {

struct VersionValue {
    const uint8_t* data = nullptr;
    size_t bytes = 0;
    bool text = false;
    size_t units = 0;  // the value length as stored: characters for text, bytes otherwise
};

// The length the block's root claims, when the root's header fits in
// `size` and the claim does too; 0 otherwise.
size_t VersionBlockLength(const uint8_t* block, size_t size);

// The value at `path` ("\" the root's, "\StringFileInfo\040904B0\FileVersion";
// keys compare without case). False when the path names no node or a node
// on the way is malformed.
bool FindVersionValue(const uint8_t* block, size_t size, std::u16string_view path, VersionValue* value);

}  // namespace host::resources
