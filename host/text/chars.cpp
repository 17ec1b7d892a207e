// Character classes and case mapping for 16-bit text, independent of the
// host's locale: ASCII and Latin-1 in full, plus the letters and case pairs
// of Latin Extended-A, Greek and Cyrillic that device names and contact
// texts carry.
#include <windows.h>

#include <algorithm>
#include <span>

namespace {

// A run of characters whose case partner is at a fixed distance. An
// alternating run maps only every second character (first, first + 2, ...),
// as the Latin Extended-A pairs sit next to each other.
struct CaseRun {
    char16_t first;
    // Inclusive, so a run with first equal to last holds a single character.
    char16_t last;
    int delta;
    bool alternating;
};

// The runs do not overlap, so the first match is the only one. Alternating runs break where the
// capitals change parity: they are even up to 0x0136 and odd from 0x0139. Single entries cover
// distant partners, such as 0x0130 - 199 = 0x0069, which is a plain i.
constexpr CaseRun kToLower[] = {
    {0x0041, 0x005A, 32, false}, {0x00C0, 0x00D6, 32, false},   {0x00D8, 0x00DE, 32, false},
    {0x0100, 0x012E, 1, true},   {0x0130, 0x0130, -199, false}, {0x0132, 0x0136, 1, true},
    {0x0139, 0x0147, 1, true},   {0x014A, 0x0176, 1, true},     {0x0178, 0x0178, -121, false},
    {0x0179, 0x017D, 1, true},   {0x0386, 0x0386, 38, false},   {0x0388, 0x038A, 37, false},
    {0x038C, 0x038C, 64, false}, {0x038E, 0x038F, 63, false},   {0x0391, 0x03A1, 32, false},
    {0x03A3, 0x03AB, 32, false}, {0x0400, 0x040F, 80, false},   {0x0410, 0x042F, 32, false},
    {0x0460, 0x0480, 1, true},   {0x048A, 0x04BE, 1, true},
};

// Not an exact inverse of kToLower. Final sigma 0x03C2 goes to 0x03A3, which lowers to 0x03C3, and
// dotless 0x0131 goes to a plain I. An edit to a pair in one table usually needs its counterpart
// in the other.
constexpr CaseRun kToUpper[] = {
    {0x0061, 0x007A, -32, false}, {0x00E0, 0x00F6, -32, false}, {0x00F8, 0x00FE, -32, false},
    {0x00FF, 0x00FF, 121, false}, {0x0101, 0x012F, -1, true},   {0x0131, 0x0131, -232, false},
    {0x0133, 0x0137, -1, true},   {0x013A, 0x0148, -1, true},   {0x014B, 0x0177, -1, true},
    {0x017A, 0x017E, -1, true},   {0x03AC, 0x03AC, -38, false}, {0x03AD, 0x03AF, -37, false},
    {0x03B1, 0x03C1, -32, false}, {0x03C2, 0x03C2, -31, false}, {0x03C3, 0x03CB, -32, false},
    {0x03CC, 0x03CC, -64, false}, {0x03CD, 0x03CE, -63, false}, {0x0430, 0x044F, -32, false},
    {0x0450, 0x045F, -80, false}, {0x0461, 0x0481, -1, true},   {0x048B, 0x04BF, -1, true},
};

// Characters outside all runs come back unchanged, which Classify relies on to tell whether a case
// partner exists.
WCHAR MapCase(std::span<const CaseRun> runs, WCHAR c) {
    auto run = std::find_if(runs.begin(), runs.end(), [c](const CaseRun& r) { return c >= r.first && c <= r.last; });
    if (run == runs.end()) return c;
    // An odd distance from first is the other half of a pair. For ToLower, 0x0101 is 1 away from
    // 0x0100 and stays as it is, being lower case already.
    if (run->alternating && ((c - run->first) & 1) != 0) return c;
    return static_cast<WCHAR>(c + run->delta);
}

using hosttext::kAlpha;
using hosttext::kBlank;
using hosttext::kControl;
using hosttext::kDigit;
using hosttext::kHex;
using hosttext::kPunct;
using hosttext::kSpace;

struct ClassRun {
    char16_t first;
    char16_t last;
    // Class bits without kUpper and kLower, which Classify adds.
    unsigned mask;
};

// Sorted, non-overlapping. Case bits come from the case tables.
constexpr ClassRun kClasses[] = {
    {0x0000, 0x0008, kControl},
    {0x0009, 0x000D, kControl | kSpace},
    {0x000E, 0x001F, kControl},
    {0x0020, 0x0020, kSpace | kBlank},
    {0x0021, 0x002F, kPunct},
    {0x0030, 0x0039, kDigit | kHex},
    {0x003A, 0x0040, kPunct},
    {0x0041, 0x0046, kAlpha | kHex},
    {0x0047, 0x005A, kAlpha},
    {0x005B, 0x0060, kPunct},
    {0x0061, 0x0066, kAlpha | kHex},
    {0x0067, 0x007A, kAlpha},
    {0x007B, 0x007E, kPunct},
    {0x007F, 0x0084, kControl},
    {0x0085, 0x0085, kControl | kSpace},
    {0x0086, 0x009F, kControl},
    {0x00A0, 0x00A0, kSpace | kBlank},
    {0x00A1, 0x00A9, kPunct},
    {0x00AA, 0x00AA, kAlpha},
    {0x00AB, 0x00B4, kPunct},
    {0x00B5, 0x00B5, kAlpha},
    {0x00B6, 0x00B9, kPunct},
    {0x00BA, 0x00BA, kAlpha},
    {0x00BB, 0x00BF, kPunct},
    {0x00C0, 0x00D6, kAlpha},
    {0x00D7, 0x00D7, kPunct},
    {0x00D8, 0x00F6, kAlpha},
    {0x00F7, 0x00F7, kPunct},
    {0x00F8, 0x02AF, kAlpha},
    {0x0386, 0x0386, kAlpha},
    {0x0388, 0x03FF, kAlpha},
    {0x0400, 0x0481, kAlpha},
    {0x048A, 0x052F, kAlpha},
    {0x2000, 0x200A, kSpace | kBlank},
    {0x2010, 0x2027, kPunct},
    {0x2028, 0x2029, kSpace},
    {0x202F, 0x202F, kSpace | kBlank},
    {0x2030, 0x205E, kPunct},
    {0x205F, 0x205F, kSpace | kBlank},
    {0x20A0, 0x20CF, kPunct},
    {0x2100, 0x214F, kPunct},
    {0x3000, 0x3000, kSpace | kBlank},
    {0x3041, 0x30FF, kAlpha},
    {0x4E00, 0x9FFF, kAlpha},
    {0xAC00, 0xD7A3, kAlpha},
};

// Lower-case letters without an upper-case partner.
constexpr char16_t kLowerOnly[] = {0x00AA, 0x00B5, 0x00BA, 0x00DF, 0x0138, 0x0149, 0x017F};

}  // namespace

namespace hosttext {

WCHAR ToLower(WCHAR c) { return MapCase(kToLower, c); }
WCHAR ToUpper(WCHAR c) { return MapCase(kToUpper, c); }

unsigned Classify(WCHAR c) {
    // Finds the first run that starts after c; the one before it is the only run that can hold c.
    // This needs kClasses to stay sorted by first.
    auto run = std::upper_bound(std::begin(kClasses), std::end(kClasses), c,
                                [](WCHAR v, const ClassRun& r) { return v < r.first; });
    // The first run starts at 0, so this matters only if the table is changed to begin higher.
    if (run == std::begin(kClasses)) return 0;
    --run;
    // The table has gaps. 0x02B0 lands on the run ending at 0x02AF, lies past its end and so has
    // no class at all.
    unsigned mask = c <= run->last ? run->mask : 0;
    if (mask & kAlpha) {
        // A letter that changes under ToLower is upper case, so A gets kAlpha, kHex and kUpper.
        // Ideographs such as 0x4E00 change in neither direction and get no case bit.
        if (ToLower(c) != c) mask |= kUpper;
        // Letters like 0x00DF have no capital in the table, so the mapping alone would not show
        // them as lower case.
        if (ToUpper(c) != c || std::find(std::begin(kLowerOnly), std::end(kLowerOnly), c) != std::end(kLowerOnly))
            mask |= kLower;
    }
    return mask;
}

}  // namespace hosttext
