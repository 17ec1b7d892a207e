/*
 * Builds the card's file name from the owner names in the registry, checks it as a single name,
 * and only then joins it to the folder.
 */
#include "owner_card.h"

#include "obex_settings.h"
#include "peer_name.h"
#include "store_path.h"

namespace obstore {
namespace {

constexpr const WCHAR* kOwnerNameValues[] = {u"FirstName", u"MiddleName", u"LastName"};
constexpr WCHAR kCardFolder[] = u"\\Windows\\";
constexpr WCHAR kCardExtension[] = u".vcf";

}  // namespace

bool OwnerCardPath(WCHAR (&path)[OBSTORE_NAME_UNITS]) {
    // Room for the three names, two blanks and the extension.
    WCHAR file[3 * kSettingUnits + 8] = {};
    size_t length = 0;
    for (const WCHAR* value : kOwnerNameValues) {
        WCHAR part[kSettingUnits];
        if (!ReadObexSetting(value, part) || part[0] == 0) continue;  // a missing name counts as empty
        // The blank goes in only after an earlier name: "Ann", no middle name and "Lee" give "Ann
        // Lee.vcf".
        if (length > 0) file[length++] = u' ';
        size_t part_length = wcslen(part);
        wmemcpy(file + length, part, part_length);
        length += part_length;
    }
    wmemcpy(file + length, kCardExtension, wcslen(kCardExtension) + 1);
    if (ClassifyName(file) != NameFit::kFit) return false;
    JoinedPath joined(kCardFolder, file);
    return joined.ok() && CopyFitting(path, OBSTORE_NAME_UNITS, joined.c_str());
}

}  // namespace obstore
