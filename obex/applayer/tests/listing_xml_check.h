// Checks a folder-listing document with an independent XML parser
// (libxml2): well-formed, valid against the published folder-listing
// document type, and the names of its entries as the parser reads them.
#pragma once

#include <string>
#include <vector>

namespace obstore_test {

struct ListingCheck {
    bool wellFormed = false;
    bool valid = false;
    bool hasParent = false;
    std::vector<std::string> names;  // UTF-8, in document order
};

// False when this build has no XML parser to check with.
bool CanCheckListings();
ListingCheck CheckListing(const std::string& document);

}  // namespace obstore_test
