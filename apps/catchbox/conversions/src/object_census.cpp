#include "object_census.h"

#include <cstdio>

namespace {

// Longest line head looked at: "BEGIN" or "END" and blanks before the colon.
constexpr size_t kHeadBytes = 16;

enum class LineKind { kOther, kBegin, kEnd };

bool SameWord(const char* head, size_t length, const char* word) {
    size_t i = 0;
    for (; i < length && word[i] != 0; ++i) {
        char c = head[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != word[i]) return false;
    }
    return i == length && word[i] == 0;
}

// The head is what came before the line's colon.
LineKind KindOf(const char* head, size_t length) {
    while (length > 0 && (head[length - 1] == ' ' || head[length - 1] == '\t')) --length;
    if (SameWord(head, length, "BEGIN")) return LineKind::kBegin;
    if (SameWord(head, length, "END")) return LineKind::kEnd;
    return LineKind::kOther;
}

void Count(LineKind kind, int* depth, ObjectCensus* census) {
    if (kind == LineKind::kBegin) {
        if (*depth == 0) ++census->top_level;
        ++*depth;
    } else if (kind == LineKind::kEnd) {
        if (*depth == 0)
            census->balanced = false;
        else
            --*depth;
    }
}

}  // namespace

// A line that continues a folded or quoted-printable value never starts
// with BEGIN or END and a colon in a card a reader accepts, so line heads
// are enough.
bool TakeObjectCensus(const WCHAR* path, ObjectCensus* census) {
    *census = ObjectCensus{};
    FILE* file = _wfopen(path, TEXT("rb"));
    if (file == nullptr) return false;
    char head[kHeadBytes];
    size_t length = 0;
    bool in_head = true;  // still before the line's colon, within kHeadBytes
    int depth = 0;
    for (int c = fgetc(file);; c = fgetc(file)) {
        if (c == EOF || c == '\r' || c == '\n') {
            if (c == EOF) break;
            length = 0;
            in_head = true;
            continue;
        }
        if (!in_head) continue;
        if (c == ':') {
            Count(KindOf(head, length), &depth, census);
            in_head = false;
        } else if (length < kHeadBytes) {
            head[length++] = static_cast<char>(c);
        } else {
            in_head = false;
        }
    }
    fclose(file);
    if (depth != 0) census->balanced = false;
    return true;
}
