// The connection wizards' mark-up renderer: page bodies written in a tiny
// subset of HTML (paragraphs and numbered lists) become plain text with line
// breaks and list numbers in a multi-line edit control.
//
// Two variants share one design. The replacing variant (Pairguide) empties
// the control first, trims the line breaks and spaces at the end and keeps a
// copy of every rendering in its page text buffer, which the page painters
// draw. The appending variant (Phoneguide) adds to what the control holds, so
// a body can be built from several calls.
//
// The tag state and the list counter live on from one call to the next (a
// text may end inside a tag and the next call finish it; list numbers run on
// until the next "OL"), so each program keeps one renderer for its life.
#pragma once

#include <windows.h>

#include <string>

namespace wizards {

enum class MarkupVariant { kReplacing, kAppending };

// The text a control shows when a tag is too long.
inline constexpr WCHAR kMarkupError[] = u"Error parsing HTML";

class MarkupRenderer {
public:
    static constexpr size_t kTagChars = 32;          // 31 characters of tag text and the terminator
    static constexpr size_t kPageTextChars = 10240;  // the replacing variant's page text buffer

    explicit MarkupRenderer(MarkupVariant variant);

    // What one call turns `text` into, without touching a control.
    enum class Outcome { kNothing, kText, kError };
    struct Conversion {
        Outcome outcome = Outcome::kNothing;
        std::u16string text;
    };
    Conversion Convert(LPCWSTR text);

    // Renders `text` into the edit control `edit` (on the control's thread).
    void RenderMarkup(HWND edit, LPCWSTR text);

    // The replacing variant's copy of its last rendering (NUL-terminated).
    LPCWSTR PageText() const { return pageText_; }

private:
    void AppendExpansion(std::u16string& out, size_t capacity);

    MarkupVariant variant_;
    bool inTag_ = false;
    WCHAR tag_[kTagChars] = {};
    size_t tagLength_ = 0;
    int listCounter_ = 0;
    WCHAR pageText_[kPageTextChars] = {};
};

}  // namespace wizards
