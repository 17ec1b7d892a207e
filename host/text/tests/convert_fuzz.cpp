// Fuzzes the 8-bit/16-bit converters with outside bytes: UTF-8 and 1252 in
// both directions, every buffer size from a query to a short buffer, and a
// round trip of what decoded.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool ok) {
    // Aborting makes a broken expectation visible to the fuzzer as a crash.
    if (!ok) std::abort();
}

void Decode(UINT cp, DWORD flags, const char* bytes, int length) {
    const int need = MultiByteToWideChar(cp, flags, bytes, length, nullptr, 0);
    if (need == 0) return;
    // No byte yields more than one unit; even a four-byte UTF-8 sequence becomes only two.
    Check(need > 0 && need <= length);
    // The extra unit is a guard: it must still be '#' after a conversion into exactly need units.
    std::vector<WCHAR> wide(static_cast<size_t>(need) + 1, u'#');
    Check(MultiByteToWideChar(cp, flags, bytes, length, wide.data(), need) == need);
    Check(wide[static_cast<size_t>(need)] == u'#');
    // With need of 1 the half would be 0, which asks for the size instead of testing a short
    // buffer.
    if (need > 1) Check(MultiByteToWideChar(cp, flags, bytes, length, wide.data(), need / 2) == 0);

    // Back again: measure, then convert into exactly that room.
    const int back = WideCharToMultiByte(cp, 0, wide.data(), need, nullptr, 0, nullptr, nullptr);
    Check(back > 0);
    std::vector<char> out(static_cast<size_t>(back) + 1, '#');
    Check(WideCharToMultiByte(cp, 0, wide.data(), need, out.data(), back, nullptr, nullptr) == back);
    Check(out[static_cast<size_t>(back)] == '#');
}

void Encode(UINT cp, const uint8_t* data, size_t size) {
    const int units = static_cast<int>(size / 2);
    if (units == 0) return;
    std::vector<WCHAR> wide(static_cast<size_t>(units));
    for (int i = 0; i < units; ++i)
        wide[static_cast<size_t>(i)] = static_cast<WCHAR>(data[2 * i] | (data[2 * i + 1] << 8));
    // An odd last byte is not part of any unit; its presence only selects strict encoding, so both
    // modes are fuzzed.
    const DWORD flags = cp == CP_UTF8 && (size & 1) ? WC_ERR_INVALID_CHARS : 0;
    const int need = WideCharToMultiByte(cp, flags, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (need == 0) return;
    std::vector<char> out(static_cast<size_t>(need));
    Check(WideCharToMultiByte(cp, flags, wide.data(), units, out.data(), need, nullptr, nullptr) == need);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096) return 0;
    const auto* bytes = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);
    Decode(CP_UTF8, 0, bytes, length);
    Decode(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, length);
    Decode(CP_ACP, 0, bytes, length);
    Encode(CP_UTF8, data, size);
    Encode(CP_ACP, data, size);

    std::vector<WCHAR> crt(size + 1);
    std::vector<char> text(bytes, bytes + size);
    // mbstowcs takes no source length, so the input needs its own terminator. A zero inside the
    // input ends the text earlier, hence n may be below size.
    text.push_back('\0');
    const size_t n = mbstowcs(crt.data(), text.data(), crt.size());
    Check(n <= size);
    // In 1252 one unit is one byte, so measuring the way back must give the same count. A failure
    // value of -1 would miss the check above.
    Check(wcstombs(nullptr, crt.data(), 0) == n);
    return 0;
}
