// Filing one service record's attributes (name, description, protocol
// descriptor lists) into the service cache.
#pragma once

#include <windows.h>

#include "parlex.h"
#include "service_cache.h"
#include "service_discovery.h"

struct AttributeFiling {
    LPCWSTR address;
    WORD service_class;
    WCHAR class_key[kClassKeyChars];
    int next_unnamed;  // the running number of the query's unnamed services, from 1
};

// Walks the record's attributes twice (names first, then the rest filed
// under the name): the last name or description write's error, or 0.
DWORD FileServiceAttributes(const CSdpService& service, AttributeFiling* filing, const BrowseSetting& setting);
