/*
 * Turns a contact into a vCard file for the send dialog to push. PutContactInVcfFile builds the
 * card, passes its full name through MakeCardName to form the path, removes any file already there
 * and writes the new one. CardFileName later takes the folder off that path to give the PUT its
 * name.
 */
#include "contact_card.h"

#include <contact_vcard.h>
#include <vobject.h>

#include "pitchbox_ids.h"
#include "send_state.h"

namespace pitchbox {
namespace {

constexpr WCHAR kCardFolder[] = TEXT("\\Windows\\");
constexpr WCHAR kEmptyCardName[] = TEXT("CardData");

bool IsRefusedInName(WCHAR unit) {
    static constexpr WCHAR kRefused[] = TEXT(" \"*,/:<>?\\|");
    if (unit < 0x20) return true;
    for (WCHAR refused : kRefused)
        if (refused != 0 && unit == refused) return true;
    return false;
}

bool IsHighSurrogate(WCHAR unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

void ShowWritingText() {
    HWND dialog = State().dialog;
    if (dialog == nullptr) return;
    WCHAR text[260];
    if (LoadStringW(State().instance, IDS_WRITING_CARD, text, 260) == 0) text[0] = 0;
    SetDlgItemTextW(dialog, IDC_SEND_TEXT, text);
    HWND control = GetDlgItem(dialog, IDC_SEND_TEXT);
    InvalidateRect(control, nullptr, TRUE);
    // Paints now, because the file is written before the dialog's message loop runs again.
    UpdateWindow(control);
}

}  // namespace

void MakeCardName(const WCHAR* fullName, WCHAR* out) {
    size_t length = 0;
    if (fullName != nullptr) {
        for (; fullName[length] != 0 && length < kCardNameMax; ++length)
            out[length] = IsRefusedInName(fullName[length]) ? TEXT('_') : fullName[length];
        // The cut can split a pair: with a high surrogate at index 114 and more text after it,
        // length drops from 115 to 114.
        if (fullName[length] != 0 && length > 0 && IsHighSurrogate(out[length - 1])) --length;
    }
    out[length] = 0;
    if (length == 0) wcscpy(out, kEmptyCardName);
}

const WCHAR* CardFileName(const WCHAR* cardPath) {
    const size_t prefix = wcslen(kCardFolder);
    return _wcsnicmp(cardPath, kCardFolder, prefix) == 0 ? cardPath + prefix : cardPath;
}

int PutContactInVcfFile(IContact* contact, WCHAR* cardPath) {
    VObject* card = BuildContactVCard(contact);
    ShowWritingText();
    const WCHAR* fullName = nullptr;
    if (card != nullptr) {
        if (VObject* fn = isAPropertyOf(card, VCFullNameProp)) fullName = vObjectStringZValue(fn);
    }
    WCHAR name[kCardNameMax + 1];
    MakeCardName(fullName, name);
    // At most 9 + 115 + 4 = 128 units, well within MAX_PATH.
    _snwprintf(cardPath, MAX_PATH - 1, TEXT("%s%s.vcf"), kCardFolder, name);
    cardPath[MAX_PATH - 1] = 0;
    // A card of the same name left from before must not go out in place of
    // one that cannot be written now.
    DeleteFileW(cardPath);
    if (card != nullptr) {
        writeVObjectToFile(cardPath, card);
        // Freed only here, after the name taken from the card has been copied into the path.
        cleanVObject(card);
    }
    return 1;
}

}  // namespace pitchbox
