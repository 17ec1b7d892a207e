/*
 * Turns UTF-8 bytes into UTF-16 units in one pass, choosing the sequence length from the lead byte
 * and checking the continuation bytes before a unit is written.
 */
#include "utf8_decode.h"

namespace vobject {

namespace {
bool IsContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }
}  // namespace

size_t DecodeUtf8(WCHAR* out, size_t capacity, const char* bytes, size_t count) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    size_t units = 0;
    while (i < count && in[i] != 0 && units < capacity) {
        const unsigned char lead = in[i];
        if (lead < 0x80) {
            out[units++] = lead;
            i += 1;
        } else if (lead >= 0xC0 && lead <= 0xDF) {
            // The bound is tested first, so a sequence cut off by count is never read past its
            // end.
            if (i + 1 >= count || !IsContinuation(in[i + 1])) break;
            out[units++] = static_cast<WCHAR>(((lead & 0x1F) << 6) | (in[i + 1] & 0x3F));
            i += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            if (i + 2 >= count || !IsContinuation(in[i + 1]) || !IsContinuation(in[i + 2])) break;
            // Four, six and six payload bits: E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
            out[units++] = static_cast<WCHAR>(((lead & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F));
            i += 3;
        } else {
            break;
        }
    }
    return units;
}

}  // namespace vobject
