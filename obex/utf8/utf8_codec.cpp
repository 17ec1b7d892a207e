/*
 * Converts between NUL-terminated UTF-16 and UTF-8 in buffers the caller supplies, allocating
 * nothing. Encoding goes unit by unit through one helper and keeps counting after the buffer is
 * full, so a single pass both writes and measures. Decoding walks the bytes by their lead byte and
 * stops at the first bad sequence, NUL, byte limit or full buffer. Neither direction keeps state
 * between calls.
 */
#include "obex_utf8.h"

#include <climits>
#include <cstring>

namespace {

bool IsContinuation(BYTE b) { return b >= 0x80 && b <= 0xBF; }

// The bytes of one unit; returns their number (1 to 3).
int EncodeUnit(WCHAR unit, BYTE (&bytes)[3]) {
    if (unit >= 0x800) {
        bytes[0] = static_cast<BYTE>(0xE0 | (unit >> 12));
        bytes[1] = static_cast<BYTE>(0x80 | ((unit >> 6) & 0x3F));
        bytes[2] = static_cast<BYTE>(0x80 | (unit & 0x3F));
        return 3;
    }
    if (unit >= 0x80) {
        bytes[0] = static_cast<BYTE>(0xC0 | (unit >> 6));
        bytes[1] = static_cast<BYTE>(0x80 | (unit & 0x3F));
        return 2;
    }
    bytes[0] = static_cast<BYTE>(unit);
    return 1;
}

}  // namespace

extern "C" int UnicodeToUtf8(char* out, int size, const WCHAR* text) {
    // A null buffer becomes size 0, which turns the copy below off and leaves only the counting.
    if (out == nullptr || size < 0) size = 0;
    if (size > 0) memset(out, 0, static_cast<size_t>(size));
    // 64-bit count: a text of more than INT_MAX / 3 units still measures right
    // up to the saturation below.
    long long count = 0;
    for (const WCHAR* p = text; p != nullptr && *p != 0; ++p) {
        BYTE bytes[3];
        int n = EncodeUnit(*p, bytes);
        // The strict comparison keeps one zero byte at the end: at count 1, a 3-byte unit needs a
        // size of at least 5. The count grows even when nothing is copied, so no later, shorter
        // unit can fill the gap.
        if (count + n < size) memcpy(out + count, bytes, static_cast<size_t>(n));
        count += n;
    }
    return count + 1 > INT_MAX ? INT_MAX : static_cast<int>(count + 1);
}

extern "C" int Utf8ToUnicode(WCHAR* out, int capacity, const char* bytes, int count) {
    if (out == nullptr || bytes == nullptr || capacity <= 0) return 0;
    const auto* in = reinterpret_cast<const BYTE*>(bytes);
    // A count of 0 or less needs a NUL-terminated input, as strlen then sets the limit.
    size_t limit = count > 0 ? static_cast<size_t>(count) : strlen(bytes);
    size_t used = 0;
    int units = 0;
    // A byte beyond `limit` counts as missing, so a sequence cut short by the
    // count is bad rather than read past the caller's bytes.
    auto byte_at = [&](size_t i) -> int { return i < limit ? in[i] : -1; };
    bool bad = false;
    while (!bad && used < limit && in[used] != 0 && units < capacity) {
        BYTE lead = in[used];
        if (lead >= 0xE0 && lead <= 0xEF) {
            int second = byte_at(used + 1);
            int third = byte_at(used + 2);
            if (second < 0 || !IsContinuation(static_cast<BYTE>(second)) || third < 0 ||
                !IsContinuation(static_cast<BYTE>(third))) {
                bad = true;
            } else {
                // E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
                out[units++] = static_cast<WCHAR>(((lead & 0x0F) << 12) | ((second & 0x3F) << 6) | (third & 0x3F));
            }
            // This may step past the limit, but only after a bad sequence, which ends the loop
            // anyway.
            used += 3;
        } else if (lead >= 0xC0 && lead <= 0xDF) {
            int second = byte_at(used + 1);
            if (second < 0 || !IsContinuation(static_cast<BYTE>(second))) {
                bad = true;
            } else {
                out[units++] = static_cast<WCHAR>(((lead & 0x1F) << 6) | (second & 0x3F));
            }
            used += 2;
        } else if (lead >= 0x80) {
            bad = true;
        } else {
            out[units++] = lead;
            used += 1;
        }
    }
    if (units + 1 < capacity) {
        out[units] = 0;
        return units + 1;
    }
    return units;
}
