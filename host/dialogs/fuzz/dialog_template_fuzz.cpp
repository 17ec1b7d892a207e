// Dialog templates as resource files and programs hand them over: any bytes
// must parse or fail cleanly, and whatever parses must survive being written
// again and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dialogs/dialog_template.h"
#include "dialogs/template_writer.h"

using namespace host::dialogs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto parsed = ParseDialogTemplate(data, size);
    if (!parsed.Ok()) return 0;
    DialogTemplateWriter writer(parsed->style, parsed->ex_style, parsed->x, parsed->y, parsed->cx, parsed->cy,
                                parsed->title);
    if (parsed->has_font)
        writer.SetFont(static_cast<WORD>(parsed->font.point_size), parsed->font.face,
                       static_cast<WORD>(parsed->font.weight), parsed->font.italic);
    for (const DialogItemTemplate& item : parsed->items) writer.Add(item);
    const std::vector<BYTE> again = writer.Write(parsed->extended);
    auto reparsed = ParseDialogTemplate(again.data(), again.size());
    if (!reparsed.Ok() || reparsed->items.size() != parsed->items.size() || reparsed->title != parsed->title ||
        (!parsed->items.empty() && reparsed->items.back().creation_data != parsed->items.back().creation_data))
        std::abort();
    return 0;
}
