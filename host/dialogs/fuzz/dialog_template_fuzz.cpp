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
    for (const DialogItemTemplate& item : parsed->items) {
        DialogTemplateWriter::Item out;
        out.style = item.style;
        out.ex_style = item.ex_style;
        out.x = item.x;
        out.y = item.y;
        out.cx = item.cx;
        out.cy = item.cy;
        out.id = item.id;
        out.class_name = item.class_name.name;
        out.class_ordinal = item.class_name.ordinal;
        out.title = item.title.name;
        out.title_ordinal = item.title.ordinal;
        out.help_id = item.help_id;
        writer.Add(out);
    }
    const std::vector<BYTE> again = writer.Write(parsed->extended);
    auto reparsed = ParseDialogTemplate(again.data(), again.size());
    if (!reparsed.Ok() || reparsed->items.size() != parsed->items.size() || reparsed->title != parsed->title)
        std::abort();
    return 0;
}
