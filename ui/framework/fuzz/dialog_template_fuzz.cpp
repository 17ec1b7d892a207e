// Dialog template bytes of any shape, read item by item as a new layout
// reads them: the reader must stay inside the bytes it is given and report
// exactly as many items as the header promises when it accepts them.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dialog_template_reader.h"

namespace {

void Count(const nrvn::TemplateItem&, void* context) { ++*static_cast<int*>(context); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly `size` bytes, so a read past it is caught.
    std::vector<BYTE> bytes(data, data + size);
    const BYTE* start = bytes.empty() ? nullptr : bytes.data();
    int items = 0;
    bool read = nrvn::ReadDialogTemplateItems(start, bytes.size(), Count, &items);
    int promised = nrvn::DialogTemplateItemCount(start, bytes.size());
    if (read && items != promised) std::abort();
    if (items > 0 && promised < items) std::abort();
    return 0;
}
