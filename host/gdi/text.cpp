// Fonts and text: CreateFontIndirectW, metrics and extents, ExtTextOutW and
// DrawTextW (lines, word breaks, alignment, ellipsis, & prefixes).
#include <algorithm>
#include <string>
#include <vector>

#include "core/win_result.h"
#include "gdi/canvas.h"
#include "gdi/font_engine.h"
#include "gdi/text_watch.h"

using namespace host::gdi;

namespace {

// Measures text and draws it on device contexts, resolving the context's selected font anew in
// each call that needs its metrics. Drawing goes through ExtTextOutW or DrawTextW, which work out
// positions, narrow the context's clip, build a Canvas on it, pass each run to DrawRun and put the
// saved clip back. DrawTextW first turns its text into lines: tabs, paragraphs, prefixes, word
// breaks, then ellipses, each step working on the result of the one before. Measuring and drawing
// add up the same per-character advances, so alignment agrees with what is drawn.
std::shared_ptr<SizedFont> FontOf(const Dc& dc) {
    LOGFONTW log = dc.state.font ? dc.state.font->Log() : DefaultFontLog();
    return ResolveFont(log);
}

int Width(SizedFont& f, std::u16string_view s) {
    int w = 0;
    for (char16_t c : s) w += f.Advance(c);
    return w;
}

// Draws a run with its baseline at y; `underline_at` (index or -1) underlines one character.
void DrawRun(Canvas& c, SizedFont& f, int x, int baseline, std::u16string_view s, Pixel color, const INT* dx,
             int underline_at, bool underline_all) {
    // Must run before any pixel is written: it reads the surface under the strokes and would
    // otherwise see this run's own ink.
    CheckRunGround(c, f, x, baseline, s, dx);
    int pen = x;
    for (size_t i = 0; i < s.size(); ++i) {
        const Glyph& g = f.Get(s[i]);
        // `top` counts upwards from the baseline: with baseline 20 and top 9 the first row lands
        // on 11.
        int gx = pen + g.left, gy = baseline - g.top;
        for (int row = 0; row < g.height; ++row) {
            const uint8_t* cov = g.coverage.data() + static_cast<ptrdiff_t>(row) * g.width;
            c.ForSpan(gy + row, gx, gx + g.width, [&](Pixel* out, int a, int b, int) {
                for (int px = a; px < b; ++px) {
                    // `px` is a surface column and `gx` is not, so the canvas offset comes off
                    // first: px 107, offset 100 and gx 5 read coverage column 2.
                    unsigned alpha = cov[px - c.dx() - gx];
                    if (alpha == 0) continue;
                    Pixel d = out[px];
                    auto mix = [&](int shift) {
                        unsigned s2 = (color >> shift) & 0xFF, t = (d >> shift) & 0xFF;
                        // Adding 127 rounds the division by 255: 200 over 100 at alpha 128 gives
                        // 38427 / 255 = 150. Full coverage yields the text colour exactly.
                        return static_cast<Pixel>((s2 * alpha + t * (255 - alpha) + 127) / 255) << shift;
                    };
                    Pixel m = mix(16) | mix(8) | mix(0);
                    // A monochrome target takes no blends: half coverage or more becomes the full
                    // colour, less leaves the pixel alone.
                    out[px] = c.monochrome() ? (alpha >= 128 ? color : d) : m;
                }
            });
        }
        // `dx` replaces the font's advances and needs one entry for each character of the run.
        int advance = dx ? dx[i] : g.advance;
        if (underline_all || static_cast<int>(i) == underline_at) {
            for (int t = 0; t < f.underline_thickness; ++t)
                c.Span(baseline + f.underline_offset + t, pen, pen + advance, color);
        }
        pen += advance;
    }
}

struct Line {
    std::u16string text;
    // Index into `text` after prefixes are removed; -1 means none. Whoever cuts the text must move
    // or drop it.
    int underline_at = -1;
};

// Removes & prefixes: "&&" is a literal &, "&x" underlines x.
Line StripPrefix(std::u16string_view s, bool keep) {
    Line line;
    for (size_t i = 0; i < s.size(); ++i) {
        // A & that ends the string has nothing to underline and stays as text.
        if (!keep && s[i] == u'&' && i + 1 < s.size()) {
            ++i;
            // Taken before the character is appended, so it is its place in the stripped text:
            // "E&xit" gives "Exit" and 1. With several prefixes the last one wins.
            if (s[i] != u'&') line.underline_at = static_cast<int>(line.text.size());
        }
        line.text += s[i];
    }
    return line;
}

// Splits a paragraph into lines no wider than `width` at spaces; a word
// wider than the line stands alone.
void BreakWords(SizedFont& f, const Line& para, int width, std::vector<Line>* out) {
    const std::u16string& s = para.text;
    size_t start = 0;
    // The test admits start == size so that an empty paragraph still yields one empty line.
    while (start <= s.size()) {
        size_t end = start, last_fit = std::u16string::npos;
        int w = 0;
        while (end < s.size()) {
            w += f.Advance(s[end]);
            // Noted before the width test, so a space that itself overflows is still a break: at
            // 10 per character and width 30, "abc de" gives "abc" and "de".
            if (s[end] == u' ') last_fit = end;
            if (w > width && end > start) break;
            ++end;
        }
        size_t cut = end;
        if (end < s.size()) {
            if (last_fit != std::u16string::npos && last_fit >= start) {
                cut = last_fit;
            } else {
                // No space before the edge: the word runs on to its end.
                while (cut < s.size() && s[cut] != u' ') ++cut;
            }
        }
        Line line;
        line.text = s.substr(start, cut - start);
        while (!line.text.empty() && line.text.back() == u' ') line.text.pop_back();
        // The index counts from the paragraph's start and is rebased to the line that holds the
        // character; other lines keep -1.
        if (para.underline_at >= static_cast<int>(start) && para.underline_at < static_cast<int>(cut))
            line.underline_at = para.underline_at - static_cast<int>(start);
        out->push_back(std::move(line));
        if (cut >= s.size()) break;
        // Spaces at the break belong to neither line, and if only spaces remain no further line is
        // made.
        start = cut;
        while (start < s.size() && s[start] == u' ') ++start;
        if (start >= s.size()) break;
    }
}

void Ellipsize(SizedFont& f, Line* line, int width) {
    if (Width(f, line->text) <= width) return;
    const std::u16string dots = u"...";
    int dots_width = Width(f, dots);
    while (!line->text.empty() && Width(f, line->text) + dots_width > width) line->text.pop_back();
    // Without this the underline of a removed character would fall on one of the dots.
    if (line->underline_at >= static_cast<int>(line->text.size())) line->underline_at = -1;
    // The dots are added even when they alone are wider than `width`; the text is then empty
    // before them.
    line->text += dots;
}

std::u16string ExpandTabs(std::u16string_view s) {
    std::u16string out;
    for (char16_t c : s) {
        if (c == u'\t') {
            // Stops lie every eight characters, not pixels: after 3 characters a tab adds 5
            // spaces, after 8 it adds 8.
            out.append(8 - out.size() % 8, u' ');
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
    if (lplf == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, HFONT{});
    auto f = std::make_shared<Font>();
    f->type = OBJ_FONT;
    f->log = *lplf;
    // Forces a terminator, since GetTextFaceW reads the name as a zero-terminated string.
    f->log.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(Insert(f));
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
    auto dc = FindDc(hdc);
    if (!dc || lptm == nullptr) return host::Fail(ERROR_INVALID_PARAMETER);
    auto f = FontOf(*dc);
    if (!f) return host::Fail(ERROR_FILE_NOT_FOUND);
    *lptm = TEXTMETRICW{};
    lptm->tmAscent = f->ascent;
    lptm->tmDescent = f->descent;
    lptm->tmHeight = f->ascent + f->descent;
    lptm->tmInternalLeading = lptm->tmHeight - f->em;
    lptm->tmExternalLeading = f->external_leading;
    lptm->tmAveCharWidth = f->average_width;
    lptm->tmMaxCharWidth = f->max_width;
    lptm->tmWeight = f->weight;
    lptm->tmDigitizedAspectX = lptm->tmDigitizedAspectY = 96;
    lptm->tmFirstChar = 0x20;
    lptm->tmLastChar = 0xFFFC;
    lptm->tmDefaultChar = u'?';
    lptm->tmBreakChar = u' ';
    lptm->tmItalic = f->italic ? 1 : 0;
    lptm->tmUnderlined = f->underline ? 1 : 0;
    lptm->tmStruckOut = f->strikeout ? 1 : 0;
    lptm->tmPitchAndFamily = VARIABLE_PITCH | FF_SWISS | 0x06;  // TMPF_VECTOR | TMPF_TRUETYPE
    lptm->tmCharSet = ANSI_CHARSET;
    return TRUE;
}

BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, LPINT lpnFit, LPINT lpnDx,
                           LPSIZE lpSize) {
    auto dc = FindDc(hdc);
    if (!dc || lpSize == nullptr || cchString < 0 || (cchString > 0 && lpszString == nullptr))
        return host::Fail(ERROR_INVALID_PARAMETER);
    auto f = FontOf(*dc);
    if (!f) return host::Fail(ERROR_FILE_NOT_FOUND);
    int w = 0, fit = 0;
    for (int i = 0; i < cchString; ++i) {
        w += f->Advance(lpszString[i]);
        // Running totals, not single advances: 5, 7, 6 are stored as 5, 12, 18. ExtTextOutW's lpDx
        // takes the single advances instead.
        if (lpnDx) lpnDx[i] = w;
        // A negative limit means none. Measuring goes on past the limit, so lpSize covers the
        // whole string: with the totals above and limit 12, fit is 2 and the width 18.
        if (nMaxExtent < 0 || w <= nMaxExtent) fit = i + 1;
    }
    if (lpnFit) *lpnFit = fit;
    *lpSize = SIZE{w, f->ascent + f->descent};
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
    return GetTextExtentExPointW(hdc, lpString, c, -1, nullptr, nullptr, psizl);
}

int GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
    auto dc = FindDc(hdc);
    if (!dc) return host::Fail(ERROR_INVALID_HANDLE, 0);
    std::u16string face = dc->state.font ? dc->state.font->log.lfFaceName : u"";
    // The size query counts the terminator, the copying path does not: a six-letter name gives 7
    // here and 6 below.
    if (lpName == nullptr) return static_cast<int>(face.size() + 1);
    if (c <= 0) return 0;
    int n = std::min(c - 1, static_cast<int>(face.size()));
    std::copy_n(face.begin(), n, lpName);
    lpName[n] = 0;
    return n;
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c, const INT* lpDx) {
    auto dc = FindDc(hdc);
    if (!dc || (c > 0 && lpString == nullptr)) return host::Fail(ERROR_INVALID_PARAMETER);
    auto f = FontOf(*dc);
    if (!f) return host::Fail(ERROR_FILE_NOT_FOUND);
    Canvas canvas(*dc);
    DcState& s = dc->state;
    // Done before the clip is narrowed and whatever the text's length, so an empty string can be
    // used to fill a rectangle.
    if (lprect && (options & ETO_OPAQUE)) canvas.Fill(*lprect, canvas.Map(s.bk));
    std::u16string_view text(lpString ? lpString : u"", c);
    int width = 0;
    for (size_t i = 0; i < text.size(); ++i) width += lpDx ? lpDx[i] : f->Advance(text[i]);
    int height = f->ascent + f->descent;
    // TA_CENTER contains TA_RIGHT's bit, so the whole mask is compared, and first; TA_BASELINE and
    // TA_BOTTOM below are related in the same way.
    if ((s.align & TA_CENTER) == TA_CENTER) {
        x -= width / 2;
    } else if (s.align & TA_RIGHT) {
        x -= width;
    }
    // With y 100, ascent 12 and descent 3 the baseline is 112 for top alignment, 100 for
    // TA_BASELINE and 97 for TA_BOTTOM.
    int baseline = y + f->ascent;
    if ((s.align & TA_BASELINE) == TA_BASELINE) {
        baseline = y;
    } else if (s.align & TA_BOTTOM) {
        baseline = y - f->descent;
    }
    // Clipping to the rectangle rides on a saved clip.
    std::optional<RectSet> saved = s.clip;
    if (lprect && (options & ETO_CLIPPED)) {
        RECT r{lprect->left + s.viewport.x, lprect->top + s.viewport.y, lprect->right + s.viewport.x,
               lprect->bottom + s.viewport.y};
        // No clip means the whole visible area, which must be filled in before there is anything
        // to intersect.
        if (!s.clip) s.clip = dc->visible;
        s.clip->Intersect(r);
    }
    // A second canvas, built after the clip has changed, carries the background and the glyphs.
    Canvas clipped(*dc);
    if (s.bk_mode == OPAQUE)
        clipped.Fill(RECT{x, baseline - f->ascent, x + width, baseline - f->ascent + height}, clipped.Map(s.bk));
    DrawRun(clipped, *f, x, baseline, text, clipped.Map(s.text), lpDx, -1, f->underline);
    // A return added between the narrowing and this line would leave the context clipped for later
    // calls.
    s.clip = saved;
    return TRUE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
    // Checked before the cast, which would turn a negative count into a huge one.
    if (c < 0) return host::Fail(ERROR_INVALID_PARAMETER);
    return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, static_cast<UINT>(c), nullptr);
}

int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    auto dc = FindDc(hdc);
    if (!dc || lprc == nullptr || lpchText == nullptr) return host::Fail(ERROR_INVALID_PARAMETER, 0);
    auto f = FontOf(*dc);
    if (!f) return host::Fail(ERROR_FILE_NOT_FOUND, 0);
    std::u16string text =
        cchText < 0 ? std::u16string(lpchText) : std::u16string(lpchText, static_cast<size_t>(cchText));
    if (format & DT_EXPANDTABS) text = ExpandTabs(text);
    bool keep_prefix = (format & DT_NOPREFIX) != 0;
    int rect_width = lprc->right - lprc->left;

    // Paragraphs (one when single-line), then word-broken lines.
    std::vector<Line> lines;
    std::vector<std::u16string> paragraphs;
    if (format & DT_SINGLELINE) {
        std::u16string one;
        // Line breaks vanish without leaving a space: "a", CR, LF, "b" becomes "ab".
        for (char16_t ch : text)
            if (ch != u'\r' && ch != u'\n') one += ch;
        paragraphs.push_back(one);
    } else {
        std::u16string cur;
        for (size_t i = 0; i < text.size(); ++i) {
            // Skips the CR of a CR LF pair so that the LF alone ends the paragraph; a lone CR ends
            // one too.
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
            if (text[i] == u'\r' || text[i] == u'\n') {
                paragraphs.push_back(cur);
                cur.clear();
            } else {
                cur += text[i];
            }
        }
        // Added even when empty, so empty text counts as one line and a trailing line break adds
        // another.
        paragraphs.push_back(cur);
    }
    for (const std::u16string& p : paragraphs) {
        Line para = StripPrefix(p, keep_prefix);
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
            BreakWords(*f, para, rect_width, &lines);
        } else {
            lines.push_back(para);
        }
    }
    // Runs after word breaking, so broken lines are shortened only where a single word is too
    // wide.
    if (format & DT_END_ELLIPSIS) {
        for (Line& l : lines) Ellipsize(*f, &l, rect_width);
    }
    int line_height = f->ascent + f->descent + ((format & DT_EXTERNALLEADING) ? f->external_leading : 0);
    int total = line_height * static_cast<int>(lines.size());
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, Width(*f, l.text));

    // Only right and bottom change and nothing is drawn. The incoming width still matters, as it
    // has already steered word breaks and ellipses.
    if (format & DT_CALCRECT) {
        lprc->right = lprc->left + widest;
        lprc->bottom = lprc->top + total;
        return total;
    }
    int top = lprc->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) {
            top = lprc->top + (lprc->bottom - lprc->top - line_height) / 2;
        } else if (format & DT_BOTTOM) {
            top = lprc->bottom - line_height;
        }
    }
    DcState& s = dc->state;
    std::optional<RectSet> saved = s.clip;
    if (!(format & DT_NOCLIP)) {
        RECT r{lprc->left + s.viewport.x, lprc->top + s.viewport.y, lprc->right + s.viewport.x,
               lprc->bottom + s.viewport.y};
        if (!s.clip) s.clip = dc->visible;
        s.clip->Intersect(r);
    }
    Canvas canvas(*dc);
    Pixel color = canvas.Map(s.text);
    int y = top;
    for (const Line& l : lines) {
        int w = Width(*f, l.text);
        int x = lprc->left;
        if (format & DT_CENTER) {
            x = lprc->left + (rect_width - w) / 2;
        } else if (format & DT_RIGHT) {
            x = lprc->right - w;
        }
        if (s.bk_mode == OPAQUE) canvas.Fill(RECT{x, y, x + w, y + line_height}, canvas.Map(s.bk));
        // DT_HIDEPREFIX drops only the underline; the & itself has already been stripped.
        int underline = (format & DT_HIDEPREFIX) ? -1 : l.underline_at;
        DrawRun(canvas, *f, x, y + f->ascent, l.text, color, nullptr, underline, f->underline);
        y += line_height;
    }
    s.clip = saved;
    return (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? top - lprc->top + line_height : total;
}
