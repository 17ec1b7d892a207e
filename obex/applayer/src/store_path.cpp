/*
 * Copies, extends and cuts path text in fixed arrays, refusing text that is too long rather than
 * shortening it. Assign and Append go through CopyFitting, which measures before it writes, so a
 * refusal leaves text_ and length_ in step. JoinedPath reports a refusal through ok() instead.
 */
#include "store_path.h"

namespace obstore {

bool CopyFitting(WCHAR* dest, size_t destUnits, const WCHAR* text) {
    if (text == nullptr) text = u"";
    size_t length = wcsnlen(text, destUnits);
    if (length >= destUnits) return false;
    wmemcpy(dest, text, length + 1);
    return true;
}

bool FolderText::Assign(const WCHAR* text) {
    if (!CopyFitting(text_, kMax + 1, text)) return false;
    length_ = static_cast<WORD>(wcslen(text_));
    return true;
}

bool FolderText::Append(const WCHAR* text) {
    if (!CopyFitting(text_ + length_, kMax + 1 - length_, text)) return false;
    length_ = static_cast<WORD>(wcslen(text_));
    return true;
}

void FolderText::CutLastLevel() {
    // "\a\b\" goes from 5 to 4, 3 and then 2, leaving "\a"; "\a" reaches 0 and becomes "\".
    WORD end = length_;
    if (end > 0 && text_[end - 1] == u'\\') --end;
    while (end > 0 && text_[end - 1] != u'\\') --end;
    if (end > 0) --end;  // the backslash itself
    length_ = end;
    text_[length_] = 0;
    if (length_ == 0) Assign(u"\\");
}

void FolderText::DropTrailingSeparator() {
    if (length_ > 1 && text_[length_ - 1] == u'\\') text_[--length_] = 0;
}

JoinedPath::JoinedPath(const WCHAR* folder, const WCHAR* name) {
    if (folder == nullptr) folder = u"";
    if (name == nullptr) name = u"";
    size_t folder_length = wcsnlen(folder, MAX_PATH);
    size_t name_length = wcsnlen(name, MAX_PATH);
    bool separator = folder_length > 0 && folder[folder_length - 1] != u'\\';
    size_t total = folder_length + (separator ? 1 : 0) + name_length;
    // Both lengths are capped at MAX_PATH, so an overlong part fails here too, before anything is
    // written.
    if (total >= MAX_PATH) return;
    wmemcpy(text_, folder, folder_length);
    if (separator) text_[folder_length] = u'\\';
    wmemcpy(text_ + folder_length + (separator ? 1 : 0), name, name_length);
    text_[total] = 0;
    ok_ = true;
}

}  // namespace obstore
