// A selected contact written as the card file that the send add-in pushes:
// "\Windows\<card name>.vcf", the card name made from the contact's full
// name so that it is one file name a peer accepts.
#pragma once

#include <windows.h>
#include <pimstore.h>

namespace pitchbox {

// The longest card name: the PUT's Name (with ".vcf"), Type and Length
// headers must fit the client layer's header buffer of 264 bytes.
constexpr size_t kCardNameMax = 115;

// The card name of a full name: characters that a file name or a peer's
// store cannot hold become "_" (control characters, blank, " * , / : < > ?
// \ |), a name too long is cut to kCardNameMax (never inside a surrogate
// pair), and an empty name becomes "CardData". `out` holds kCardNameMax + 1.
void MakeCardName(const WCHAR* fullName, WCHAR* out);

// Writes the contact's vCard to "\Windows\<card name>.vcf" and keeps that
// path in `cardPath` (MAX_PATH units). Puts the "writing" text into the
// send dialog's text 1044. Always 1: a card that could not be written is
// found missing when its PUT opens it.
int PutContactInVcfFile(IContact* contact, WCHAR* cardPath);

// The card's file name: what follows "\Windows\" in its path.
const WCHAR* CardFileName(const WCHAR* cardPath);

}  // namespace pitchbox
