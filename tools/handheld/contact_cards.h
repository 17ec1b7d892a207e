// Contacts to and from vCard 2.1 for the handheld tool, through the device's
// own conversions: a file is imported as the inbox server imports a received
// one, and a contact is written as the card the device sends.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "pim/contact_store.h"

namespace handheld {

// What an import did.
struct CardImport {
    bool whole = false;        // every object of the file was read
    std::vector<CEOID> added;  // the new contacts, in card order
    size_t skipped = 0;        // objects that are not vCards
    size_t refused = 0;        // cards that did not become contacts
};

// Imports the vCard text into the device's contacts as the inbox server
// imports a received file (a file that does not read whole imports
// nothing). False when the device's file or Pocket Outlook cannot be
// reached.
bool ImportVCards(host::pim::ContactStore& store, const std::string& text, CardImport* result);

// The contacts as the cards the device sends, one after another; false when
// one cannot be read.
bool ExportVCards(const std::vector<CEOID>& oids, std::string* text);

}  // namespace handheld
