// The owner's names and the inbox folder under the OBEX key.
#pragma once

#include <windows.h>

#include <stddef.h>

// Capacities in UTF-16 units with the NUL.
constexpr size_t kTitleUnits = 22;
constexpr size_t kOwnerNameUnits = 100;  // first, middle and last
constexpr size_t kSuffixUnits = 20;

struct OwnerNames {
    WCHAR title[kTitleUnits] = {};
    WCHAR first[kOwnerNameUnits] = {};
    WCHAR middle[kOwnerNameUnits] = {};
    WCHAR last[kOwnerNameUnits] = {};
    WCHAR suffix[kSuffixUnits] = {};
};

// The owner names, alive from library load to unload (kept across runs).
OwnerNames& Owner();
// The five names and ObexInbox (into the inbox path) from the OBEX key.
void ReadOwnerNames();
void WriteOwnerNames();
