// The listing of the current folder, written to "\$temp.lst" for a peer's
// GET of the type "x-obex/folder-listing".
#include "find_handle.h"
#include "listing_document.h"
#include "store_state.h"

namespace {

class FileSink final : public obstore::ByteSink {
public:
    // The file is borrowed: the sink does not close it, so it must stay open while the sink is in
    // use.
    explicit FileSink(FILE* file) : file_(file) {}
    bool Write(const char* bytes, size_t count) override { return fwrite(bytes, 1, count, file_) == count; }

private:
    FILE* file_;
};

// Writes the document; false when a write failed.
bool WriteListing(FILE* file) {
    FileSink sink(file);
    obstore::ListingDocument document(sink);
    document.Begin(obstore::IsBelowRoot());
    obstore::JoinedPath pattern(obstore::Store().current.c_str(), u"*");
    WIN32_FIND_DATAW found;
    // When the pattern cannot be built, or the search finds nothing, the document is still
    // completed, just without entry lines.
    if (pattern.ok()) {
        obstore::FindHandle search(pattern.c_str(), &found);
        for (bool more = search.valid(); more; more = search.Next(&found)) document.AddEntry(found);
    }
    document.End();
    return document.ok();
}

}  // namespace

// Writes the listing anew on each call, then opens it for sending through the same entry.
extern "C" BYTE OBSTORE_MakeListing(ObjectStoreEntry* entry) {
    if (entry == nullptr) return OBRSP_NOT_FOUND;
    obstore::CloseEntryFile(entry);
    FILE* file = _wfopen(obstore::kListingPath, u"w");
    if (file == nullptr) return OBRSP_NOT_FOUND;
    bool written = WriteListing(file);
    // fclose stands first so that it runs even after a failed write. It also flushes buffered
    // bytes, so its failure means an incomplete file.
    written = fclose(file) == 0 && written;
    entry->flags |= OBSTORE_LISTING;
    if (!written) {
        DeleteFileW(obstore::kListingPath);
        return OBRSP_NOT_FOUND;
    }
    return obstore::OpenForSending(entry, obstore::kListingPath);
}
