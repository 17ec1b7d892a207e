/*
 * Finds a value in a version block by walking its tree of nodes from the root, one path component
 * at a time. The root's claimed length is checked against the buffer first, and each node read
 * after that must end within its parent, so a bad length stops the search instead of leading
 * outside the block. Results point into the caller's block, which must outlive them.
 */
#include "resources/version_block.h"

#include <cstring>

namespace host::resources {
namespace {

constexpr size_t kHeaderBytes = 6;  // length, value length, type

// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8.
size_t Align4(size_t offset) { return (offset + 3) & ~size_t{3}; }

uint16_t Word(const uint8_t* at) {
    uint16_t w;
    std::memcpy(&w, at, sizeof(w));
    return w;
}

struct Node {
    size_t end = 0;  // one past the node
    std::u16string_view key;
    VersionValue value;
    size_t children = 0;  // where the first child starts
};

char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Compares a stored key (bytes, maybe unaligned) with a path component.
bool KeyIs(const uint8_t* key, size_t units, std::u16string_view wanted) {
    if (units != wanted.size()) return false;
    for (size_t i = 0; i < units; ++i) {
        if (Fold(Word(key + 2 * i)) != Fold(wanted[i])) return false;
    }
    return true;
}

// Reads the node at `offset`, which must lie wholly before `limit`.
bool ReadNode(const uint8_t* block, size_t offset, size_t limit, Node* node, const uint8_t** key, size_t* key_units) {
    // The offset is compared first because the unsigned subtraction would wrap if it lay past the
    // limit.
    if (offset > limit || limit - offset < kHeaderBytes) return false;
    const size_t length = Word(block + offset);
    const size_t value_length = Word(block + offset + 2);
    const uint16_t type = Word(block + offset + 4);
    if (length < kHeaderBytes || length > limit - offset) return false;
    node->end = offset + length;
    size_t at = offset + kHeaderBytes;
    *key = block + at;
    *key_units = 0;
    for (;; at += 2, ++*key_units) {
        if (node->end - at < 2) return false;  // no terminator inside the node
        if (Word(block + at) == 0) break;
    }
    // The last node may end without padding, so the aligned offset is held to the node's end. The
    // subtraction below then cannot wrap.
    size_t value_at = std::min(Align4(at + 2), node->end);
    const size_t value_bytes = type == 1 ? value_length * 2 : value_length;
    if (value_bytes > node->end - value_at) return false;
    node->value.data = block + value_at;
    node->value.bytes = value_bytes;
    node->value.text = type == 1;
    node->value.units = value_length;
    // Equal to the end when there are no children, so the search loop does not run.
    node->children = std::min(Align4(value_at + value_bytes), node->end);
    return true;
}

}  // namespace

size_t VersionBlockLength(const uint8_t* block, size_t size) {
    if (block == nullptr || size < kHeaderBytes) return 0;
    const size_t length = Word(block);
    return length >= kHeaderBytes && length <= size ? length : 0;
}

bool FindVersionValue(const uint8_t* block, size_t size, std::u16string_view path, VersionValue* value) {
    const size_t length = VersionBlockLength(block, size);
    if (length == 0) return false;
    Node node;
    const uint8_t* key = nullptr;
    size_t key_units = 0;
    if (!ReadNode(block, 0, length, &node, &key, &key_units)) return false;
    while (!path.empty()) {
        while (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
        if (path.empty()) break;
        const size_t cut = path.find(u'\\');
        const std::u16string_view wanted = path.substr(0, cut);
        // The rest keeps its leading backslash, which the next pass strips. An empty path or "\"
        // leaves the root as the result.
        path = cut == std::u16string_view::npos ? std::u16string_view() : path.substr(cut);
        bool found = false;
        for (size_t child = node.children; child < node.end;) {
            Node next;
            // A malformed sibling before the wanted node fails the whole search, since its length
            // is needed to reach the next one.
            if (!ReadNode(block, child, node.end, &next, &key, &key_units)) return false;
            if (KeyIs(key, key_units, wanted)) {
                node = next;
                found = true;
                break;
            }
            // ReadNode accepts no length below six, so each step moves forward and the loop ends.
            child = Align4(next.end);
        }
        if (!found) return false;
    }
    *value = node.value;
    return true;
}

}  // namespace host::resources
