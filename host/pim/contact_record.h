// One contact as the store keeps it: its object identifier, its texts and
// its birthday. Pocket Outlook's contacts and the contacts database are two
// views of these records.
#pragma once

#include <windbase.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host::pim {

enum class ContactText : size_t {
#define X(name) name,
#include "pim/contact_texts.inc"
#undef X
};

inline constexpr size_t kContactTextCount = 0
#define X(name) +1
#include "pim/contact_texts.inc"
#undef X
    ;

// The property names, indexed by ContactText.
inline constexpr std::array<std::string_view, kContactTextCount> kContactTextNames = {
#define X(name) #name,
#include "pim/contact_texts.inc"
#undef X
};

// What Pocket Outlook reads for a contact without a birthday: 4501-01-01.
inline constexpr double kNoBirthday = 949998.0;

struct ContactRecord {
    CEOID oid = 0;  // 0 until first stored
    std::array<std::u16string, kContactTextCount> texts;
    std::optional<double> birthday;

    std::u16string& operator[](ContactText t) { return texts[static_cast<size_t>(t)]; }
    const std::u16string& operator[](ContactText t) const { return texts[static_cast<size_t>(t)]; }
};

// The property by its name (case-sensitive), or nothing.
std::optional<ContactText> ContactTextByName(std::string_view name);

// The text the contact is listed by: FileAs, or else "Last, First Middle"
// of the names it has.
std::u16string ListText(const ContactRecord& record);

}  // namespace host::pim
