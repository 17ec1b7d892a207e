// Bounded text for the store's paths: the root, current and saved folders
// (at most 127 characters) and the full paths handed to the file system
// (at most MAX_PATH - 1). Every operation either fits whole or changes
// nothing and says so.
#pragma once

#include <windows.h>

#include "obstore.h"

namespace obstore {

class FolderText {
public:
    static constexpr size_t kMax = OBSTORE_FOLDER_MAX;

    const WCHAR* c_str() const { return text_; }
    WORD length() const { return length_; }
    bool empty() const { return length_ == 0; }
    bool EndsWithSeparator() const { return length_ > 0 && text_[length_ - 1] == u'\\'; }
    // The length without a trailing "\" ("\" itself keeps it).
    WORD LevelLength() const { return static_cast<WORD>(length_ > 1 && EndsWithSeparator() ? length_ - 1 : length_); }

    bool Assign(const WCHAR* text);
    bool Append(const WCHAR* text);
    // Cuts back to the previous "\" (removing it, and ignoring one trailing
    // "\"); "\" when nothing is left.
    void CutLastLevel();
    // Removes a trailing "\" unless the text is "\" itself.
    void DropTrailingSeparator();

private:
    WCHAR text_[kMax + 1] = {};
    WORD length_ = 0;
};

// folder, a "\" when the folder is neither empty nor ends with one, then the
// name. False (and an empty path) when the result would not fit MAX_PATH.
class JoinedPath {
public:
    JoinedPath(const WCHAR* folder, const WCHAR* name);
    bool ok() const { return ok_; }
    const WCHAR* c_str() const { return text_; }

private:
    WCHAR text_[MAX_PATH] = {};
    bool ok_ = false;
};

// Copies NUL-terminated text into a fixed array when it fits (with its
// terminator); false and no change otherwise.
bool CopyFitting(WCHAR* dest, size_t destUnits, const WCHAR* text);

}  // namespace obstore
