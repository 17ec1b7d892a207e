/*
 * Parses a folder listing with libxml2, validates it against a document type compiled into the
 * program, and collects what the parser reads from the root's direct children. Being well-formed
 * is the gate: a document that does not parse yields a result with every flag false and no names.
 * Validity is judged separately, so the names are still gathered from a document that breaks the
 * document type. Without libxml2 the same two functions exist as stubs, and callers must ask
 * CanCheckListings first, because the stub's result looks just like a malformed document.
 */
#include "listing_xml_check.h"

#ifdef OBEX_TESTS_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#endif

#include <cstring>

namespace obstore_test {

#ifdef OBEX_TESTS_HAVE_LIBXML2

namespace {

// The folder-listing document type of the OBEX folder browsing service
// (IrOBEX 1.2 / Bluetooth File Transfer Profile), as published.
constexpr char kFolderListingDtd[] = R"(
<!ELEMENT folder-listing ( parent-folder? , (folder | file)* )>
<!ATTLIST folder-listing version CDATA #FIXED "1.0">
<!ELEMENT file EMPTY>
<!ATTLIST file
          name CDATA #REQUIRED
          size CDATA #IMPLIED
          type CDATA #IMPLIED
          modified CDATA #IMPLIED
          created CDATA #IMPLIED
          accessed CDATA #IMPLIED
          user-perm NMTOKEN #IMPLIED
          group-perm NMTOKEN #IMPLIED
          other-perm NMTOKEN #IMPLIED
          owner CDATA #IMPLIED
          group CDATA #IMPLIED
          xml:lang NMTOKEN #IMPLIED>
<!ELEMENT folder EMPTY>
<!ATTLIST folder
          name CDATA #REQUIRED
          size CDATA #IMPLIED
          modified CDATA #IMPLIED
          created CDATA #IMPLIED
          accessed CDATA #IMPLIED
          user-perm NMTOKEN #IMPLIED
          group-perm NMTOKEN #IMPLIED
          other-perm NMTOKEN #IMPLIED
          owner CDATA #IMPLIED
          group CDATA #IMPLIED
          xml:lang NMTOKEN #IMPLIED>
<!ELEMENT parent-folder EMPTY>
)";

// Swallows the validator's messages. Tests validate broken documents on purpose, and those would
// otherwise clutter the output.
void Quiet(void*, const char*, ...) {}

}  // namespace

bool CanCheckListings() { return true; }

ListingCheck CheckListing(const std::string& document) {
    ListingCheck out;
    // The parser may not use the network, and it is not asked to load the DTD that the document
    // names. The compiled-in one is applied below.
    xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "listing.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) return out;
    out.wellFormed = true;
    xmlParserInputBufferPtr input = xmlParserInputBufferCreateMem(
        kFolderListingDtd, static_cast<int>(strlen(kFolderListingDtd)), XML_CHAR_ENCODING_UTF8);
    xmlDtdPtr dtd = xmlIOParseDTD(nullptr, input, XML_CHAR_ENCODING_UTF8);  // takes the input
    xmlValidCtxtPtr context = xmlNewValidCtxt();
    if (context != nullptr) {
        context->error = Quiet;
        context->warning = Quiet;
    }
    // A DTD or context that could not be made counts as invalid, so a fault in the checker cannot
    // pass for a good listing.
    out.valid = dtd != nullptr && context != nullptr && xmlValidateDtd(context, doc, dtd) == 1;
    if (context != nullptr) xmlFreeValidCtxt(context);
    // The DTD was parsed on its own and never attached to the document, so freeing the document
    // would not free it.
    if (dtd != nullptr) xmlFreeDtd(dtd);
    for (xmlNodePtr node = xmlDocGetRootElement(doc)->children; node != nullptr; node = node->next) {
        // The line breaks and indents between the entries are text nodes and are skipped.
        if (node->type != XML_ELEMENT_NODE) continue;
        const char* element = reinterpret_cast<const char*>(node->name);
        if (strcmp(element, "parent-folder") == 0) out.hasParent = true;
        // xmlGetProp returns an allocated copy with entities resolved, which has to be freed here.
        // The parent line has no name and adds nothing.
        xmlChar* name = xmlGetProp(node, reinterpret_cast<const xmlChar*>("name"));
        if (name != nullptr) {
            out.names.emplace_back(reinterpret_cast<const char*>(name));
            xmlFree(name);
        }
    }
    xmlFreeDoc(doc);
    return out;
}

#else

bool CanCheckListings() { return false; }
ListingCheck CheckListing(const std::string&) { return {}; }

#endif

}  // namespace obstore_test
