// A Pocket Outlook contact as a vCard 2.1: the owner's business card that
// the inbox server hands to peers, and the cards the send add-in pushes.
#pragma once

#include <pimstore.h>
#include <vobject.h>

// The contact as a VCARD tree (the caller frees it with cleanVObject); null
// only when no node could be made. Texts are read through the contact's
// own application object, which the caller has logged on.
VObject* BuildContactVCard(IContact* contact);

// Writes the contact's card to `path` (a file that cannot be written is
// left out, as the card is rebuilt at every change). Always 1.
int WriteOwnerVCard(IContact* contact, const WCHAR* path);

// Every tab, LF and CR of `text` becomes a blank, in place; returns `text`.
WCHAR* BlankControlChars(WCHAR* text);

// 1 when some unit of `text` lies outside printable ASCII (0x20 to 0x7E);
// 0 when all lie inside or the text is empty (or null).
int NeedsQuotedPrintable(const WCHAR* text);
