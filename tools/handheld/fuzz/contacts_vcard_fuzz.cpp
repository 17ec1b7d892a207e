// Any bytes as a vCard file to import: the contacts read from it are written
// out as vCards again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "contact_vcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t skipped = 0;
    auto records = handheld::ContactsFromVCards(std::string(reinterpret_cast<const char*>(data), size), &skipped);
    (void)handheld::VCardsFromContacts(records);
    return 0;
}
