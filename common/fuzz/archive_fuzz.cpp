// Fuzz target: outside bytes read through an archive. The input drives a
// sequence of extractions (typed values, raw reads, strings); every string
// read must re-serialise to exactly the bytes it came from.
#include "sarchive.h"
#include "sstring.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition) abort();
}

// Reads one string and checks it against its own bytes.
void ReadString(SArchive& in, const BYTE* base) {
    SString s(u"previous");
    DWORD before = in.GetLength();
    if (s.Deserialize(in) != 0) return;
    DWORD used = in.GetLength() - before;
    Require(used == 4 + s.GetLength() * 2);
    if (s.IsEmpty()) return;
    Require(static_cast<LPCWSTR>(s)[s.GetLength()] == 0);
    std::vector<BYTE> again(used);
    SArchive out(again.data(), ARC_MODE_STORE, used);
    Require(s.Serialize(out) == 0 && out.GetLength() == used);
    Require(memcmp(again.data(), base + before, used) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x10000) return 0;
    std::vector<BYTE> memory(data, data + size);
    SArchive in(memory.data(), ARC_MODE_LOAD, static_cast<DWORD>(size));
    for (;;) {
        BYTE op = 0;
        if (in >> op) break;
        DWORD d = 0;
        LONG l = 0;
        WORD w = 0;
        SHORT s = 0;
        CHAR c = 0;
        BYTE raw[16];
        DWORD done = 0;
        switch (op % 7) {
            case 0:
                in >> d;
                break;
            case 1:
                in >> l;
                break;
            case 2:
                in >> w;
                break;
            case 3:
                in >> s;
                break;
            case 4:
                in >> c;
                break;
            case 5:
                in.Read(raw, op % sizeof raw, &done);
                Require(done <= op % sizeof raw);
                break;
            default:
                ReadString(in, memory.data());
                break;
        }
        Require(in.GetLength() <= size);
        Require(in.GetLength() + in.GetRemaining() == size);
        if (in.GetError() != 0 || in.GetRemaining() == 0) break;
    }
    return 0;
}
