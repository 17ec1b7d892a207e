/*
 * Finds a contact's text property by name and builds the line a contact is listed by.
 */
#include "pim/contact_record.h"

namespace host::pim {

std::optional<ContactText> ContactTextByName(std::string_view name) {
    for (size_t i = 0; i < kContactTextCount; ++i) {
        // Names and enum come from the same list, so the index is the enum value.
        if (kContactTextNames[i] == name) return static_cast<ContactText>(i);
    }
    return std::nullopt;
}

std::u16string ListText(const ContactRecord& record) {
    if (!record[ContactText::FileAs].empty()) return record[ContactText::FileAs];
    std::u16string given = record[ContactText::FirstName];
    const std::u16string& middle = record[ContactText::MiddleName];
    // "Ann", "B" and "Lee" give "Lee, Ann B"; without a last name "Ann B", with only a last name
    // "Lee".
    if (!middle.empty()) given += (given.empty() ? u"" : u" ") + middle;
    const std::u16string& last = record[ContactText::LastName];
    if (last.empty()) return given;
    return given.empty() ? last : last + u", " + given;
}

}  // namespace host::pim
