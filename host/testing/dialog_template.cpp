// Test templates written by the dialog manager's own writer, so a test's
// template has exactly the layout the platform's resources have.
#include "host_testing/dialog_template.h"

#include "dialogs/template_writer.h"

namespace host_testing {

DialogTemplateWriter::DialogTemplateWriter(DWORD style, DWORD ex_style, short x, short y, short cx, short cy,
                                           std::u16string title)
    : writer_(std::make_unique<host::dialogs::DialogTemplateWriter>(style, ex_style, x, y, cx, cy, std::move(title))) {}

// A copy gets a writer of its own, so items added to one do not appear in the other. `other` must
// not have been moved from, as its writer_ is then null.
DialogTemplateWriter::DialogTemplateWriter(const DialogTemplateWriter& other)
    : writer_(std::make_unique<host::dialogs::DialogTemplateWriter>(*other.writer_)) {}

DialogTemplateWriter& DialogTemplateWriter::operator=(const DialogTemplateWriter& other) {
    if (this != &other) writer_ = std::make_unique<host::dialogs::DialogTemplateWriter>(*other.writer_);
    return *this;
}

// A move hands over the pointer and leaves the source with a null writer_; after that the source
// may only be destroyed or assigned to, since the other methods use writer_ unchecked.
DialogTemplateWriter::DialogTemplateWriter(DialogTemplateWriter&&) noexcept = default;
DialogTemplateWriter& DialogTemplateWriter::operator=(DialogTemplateWriter&&) noexcept = default;
// Defaulted here because unique_ptr needs the complete writer type to delete it, and the include
// above supplies that.
DialogTemplateWriter::~DialogTemplateWriter() = default;

void DialogTemplateWriter::SetClass(std::u16string class_name) { writer_->SetClass(std::move(class_name)); }

void DialogTemplateWriter::SetFont(WORD point_size, std::u16string face, WORD weight, bool italic) {
    writer_->SetFont(point_size, std::move(face), weight, italic);
}

void DialogTemplateWriter::SetHelpId(DWORD help_id) { writer_->SetHelpId(help_id); }

void DialogTemplateWriter::Add(const Item& item) { writer_->Add(item); }

// Takes the window class as a number; the overload below takes it as a name, and the type of the
// first argument alone decides between them.
void DialogTemplateWriter::Add(WORD class_ordinal, std::u16string title, DWORD id, DWORD style, short x, short y,
                               short cx, short cy) {
    writer_->Add(class_ordinal, std::move(title), id, style, x, y, cx, cy);
}

void DialogTemplateWriter::Add(std::u16string class_name, std::u16string title, DWORD id, DWORD style, short x, short y,
                               short cx, short cy) {
    writer_->Add(std::move(class_name), std::move(title), id, style, x, y, cx, cy);
}

std::vector<BYTE> DialogTemplateWriter::Write(bool extended) const { return writer_->Write(extended); }

}  // namespace host_testing
