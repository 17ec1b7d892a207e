#include "markup_renderer.h"

namespace wizards {
namespace {

constexpr WCHAR kBreak[] = u"\r\n";
constexpr WCHAR kParagraphEnd[] = u"\r\n\r\n";

bool IsBodyTagAlone(LPCWSTR text) { return _wcsicmp(text, u"<body>") == 0 || _wcsicmp(text, u"</body>") == 0; }

// Appends `piece` while the output has room; what does not fit is dropped.
void Put(std::u16string& out, size_t capacity, std::u16string_view piece) {
    size_t room = capacity - out.size();
    out.append(piece.substr(0, room));
}

bool IsTrailingBlank(WCHAR c) { return c == u'\n' || c == u'\r' || c == u' '; }

}  // namespace

MarkupRenderer::MarkupRenderer(MarkupVariant variant) : variant_(variant) {}

void MarkupRenderer::AppendExpansion(std::u16string& out, size_t capacity) {
    const bool replacing = variant_ == MarkupVariant::kReplacing;
    if (_wcsicmp(tag_, u"/P") == 0) {
        Put(out, capacity, replacing ? kParagraphEnd : kBreak);
    } else if (_wcsicmp(tag_, u"OL") == 0) {
        listCounter_ = 1;
    } else if (_wcsicmp(tag_, u"/OL") == 0) {
        Put(out, capacity, kParagraphEnd);
    } else if (_wcsicmp(tag_, u"LI") == 0) {
        // The replacing variant starts the first item of a list on the
        // current line; the appending variant puts every item on a new one.
        if (!replacing || listCounter_ >= 2) Put(out, capacity, kBreak);
        WCHAR number[24];
        wsprintfW(number, u"%d.  ", listCounter_);
        Put(out, capacity, number);
        ++listCounter_;
    }
    // Anything else ("P", "BODY", "BR", a tag with attributes) expands to nothing.
}

MarkupRenderer::Conversion MarkupRenderer::Convert(LPCWSTR text) {
    Conversion result;
    if (text == nullptr || text[0] == 0 || IsBodyTagAlone(text)) return result;
    const size_t length = wcslen(text);
    const size_t capacity = 2 * length;  // the output never needs more
    std::u16string out;
    out.reserve(capacity);
    for (size_t i = 0; i < length; ++i) {
        WCHAR c = text[i];
        if (!inTag_) {
            if (c == u'\n') {
                Put(out, capacity, kBreak);
            } else if (c == u'<') {
                inTag_ = true;
                tagLength_ = 0;
                tag_[0] = 0;
            } else {
                Put(out, capacity, std::u16string_view(&c, 1));
            }
            continue;
        }
        if (c == u'>') {
            inTag_ = false;
            while (i + 1 < length && text[i + 1] == u' ') ++i;
            AppendExpansion(out, capacity);
            continue;
        }
        if (tagLength_ + 1 >= kTagChars) {
            // A broken tag must not swallow every later text: the renderer
            // leaves the tag so that the next call starts clean.
            inTag_ = false;
            tagLength_ = 0;
            tag_[0] = 0;
            result.outcome = Outcome::kError;
            return result;
        }
        tag_[tagLength_++] = c;
        tag_[tagLength_] = 0;
    }
    if (variant_ == MarkupVariant::kReplacing)
        while (!out.empty() && IsTrailingBlank(out.back())) out.pop_back();
    result.outcome = Outcome::kText;
    result.text = std::move(out);
    return result;
}

void MarkupRenderer::RenderMarkup(HWND edit, LPCWSTR text) {
    if (variant_ == MarkupVariant::kReplacing) SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
    Conversion conversion = Convert(text);
    if (conversion.outcome == Outcome::kNothing) return;
    if (conversion.outcome == Outcome::kError) {
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(kMarkupError));
        // The page shows what the control shows rather than an older body.
        if (variant_ == MarkupVariant::kReplacing) wcsncpy_s(pageText_, kPageTextChars, kMarkupError, _TRUNCATE);
        return;
    }
    if (variant_ == MarkupVariant::kReplacing) wcsncpy_s(pageText_, kPageTextChars, conversion.text.c_str(), _TRUNCATE);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), -1);
    SendMessageW(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(conversion.text.c_str()));
}

}  // namespace wizards
