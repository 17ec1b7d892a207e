// The store's temporary names. The first entry that receives writes to
// "obp15378.tmp", the second to "obp15379.tmp"; when a file or folder of
// that name lies in the target folder already (a local file, a folder made
// before peers were kept from such names, a file left by a receive cut off
// by a reset), the name counts down from "obp15377.tmp" to the first that
// nothing has. Nameless objects are kept under numbers from 15380 up, so
// the two ranges never meet.
#include "store_state.h"

using obstore::Store;

namespace {

constexpr unsigned kFirstNumbers[] = {15378, 15379};
constexpr unsigned kHighestNumber = 15379;
constexpr unsigned kFallbackNumber = 15377;  // counting down from here
constexpr unsigned kLowestNumber = 15300;
constexpr size_t kDigitsAt = 3;  // after "obp"
constexpr size_t kDigits = 5;

void Format(WCHAR* out, unsigned number) { _snwprintf(out, obstore::kTempNameUnits, u"obp%05u.tmp", number); }

int SlotOf(const WCHAR* name) {
    for (int slot = 0; slot < 2; ++slot)
        if (name != nullptr && name == Store().tempNames[slot]) return slot;
    return -1;
}

// Whether `name` in `folder` is free for a new temporary file.
bool Free(const WCHAR* folder, const WCHAR* name) {
    obstore::JoinedPath path(folder, name);
    return path.ok() && GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace

extern "C" const WCHAR* OBSTORE_TakeTempName(void) {
    BYTE& bits = Store().tempNameBits;
    for (int slot = 0; slot < 2; ++slot) {
        if ((bits & (1u << slot)) == 0) {
            bits = static_cast<BYTE>(bits | (1u << slot));
            Format(Store().tempNames[slot], kFirstNumbers[slot]);
            return Store().tempNames[slot];
        }
    }
    return nullptr;
}

extern "C" void OBSTORE_ReleaseTempName(const WCHAR* name) {
    int slot = SlotOf(name);
    if (slot >= 0) Store().tempNameBits = static_cast<BYTE>(Store().tempNameBits & ~(1u << slot));
}

bool obstore::IsTempName(const WCHAR* name) {
    if (name == nullptr || wcsnlen(name, kTempNameUnits) != kTempNameUnits - 1) return false;
    unsigned number = 0;
    for (size_t i = kDigitsAt; i < kDigitsAt + kDigits; ++i) {
        if (name[i] < u'0' || name[i] > u'9') return false;
        number = number * 10 + static_cast<unsigned>(name[i] - u'0');
    }
    if (number < kLowestNumber || number > kHighestNumber) return false;
    WCHAR canonical[kTempNameUnits];
    Format(canonical, number);
    return _wcsicmp(name, canonical) == 0;
}

bool obstore::ChooseFreeTempName(const WCHAR* name, const WCHAR* folder) {
    int slot = SlotOf(name);
    if (slot < 0) return false;
    WCHAR* text = Store().tempNames[slot];
    Format(text, kFirstNumbers[slot]);
    if (Free(folder, text)) return true;
    for (unsigned number = kFallbackNumber; number >= kLowestNumber; --number) {
        Format(text, number);
        if (Free(folder, text)) return true;
    }
    return false;
}
