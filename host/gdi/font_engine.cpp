// FreeType faces, one per font file and pixel size, with a glyph cache.
#include "gdi/font_engine.h"

#include "gdi/objects.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

namespace host::gdi {
namespace {

// Maps a LOGFONTW to a DejaVu file and a pixel size, and serves metrics and rendered glyphs for
// it. ResolveFont looks the pair up in a cache that lasts for the process, opening a FreeTypeFont
// on a miss, and returns a light wrapper that carries the request's own style and forwards glyph
// requests to the shared font. One process-wide lock covers opening faces and loading glyphs.
// Where both locks are needed, the cache's is taken before FreeType's.
constexpr const char* kFontDir = "/usr/share/fonts/truetype/dejavu/";

// Allocated once and never deleted, so the mutex still exists for code that runs during static
// destruction.
std::mutex& FreeTypeLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// Initialised once, on first use. A failure is remembered as null, and ResolveFont then returns
// null for fonts not yet cached.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return library;
}

std::string FileFor(const LOGFONTW& log) {
    std::u16string face(log.lfFaceName);
    // The low two bits of the field hold the pitch. Apart from a name containing "Courier", the
    // face asked for has no effect on the file chosen.
    bool mono = (log.lfPitchAndFamily & 3) == FIXED_PITCH || face.find(u"Courier") != std::u16string::npos;
    bool bold = log.lfWeight >= FW_SEMIBOLD;
    // DejaVu Sans Condensed measures close to Tahoma, the platform's face,
    // so dialogs lay out as wide as on the device.
    std::string name = mono ? "DejaVuSansMono" : "DejaVuSansCondensed";
    if (bold && log.lfItalic) return name + "-BoldOblique.ttf";
    if (bold) return name + "-Bold.ttf";
    if (log.lfItalic) return name + "-Oblique.ttf";
    return name + ".ttf";
}

class FreeTypeFont : public SizedFont {
public:
    // Takes ownership of the face. ResolveFont constructs it with the FreeType lock held, so the
    // fallback for the average width must call Load: Get would lock the same non-recursive mutex
    // again.
    FreeTypeFont(FT_Face face, int pixels) : face_(face) {
        em = pixels;
        FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels));
        // Turns design units into pixels: at 16 pixels and 2048 units per em, 1900 units become
        // 14.84, rounded to 15.
        double scale = static_cast<double>(pixels) / face_->units_per_EM;
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
        double up = os2 ? os2->usWinAscent : face_->ascender;
        // FreeType gives the descender as a negative number below the baseline, the OS/2 table as
        // a positive one; descent is kept positive.
        double down = os2 ? os2->usWinDescent : -face_->descender;
        ascent = static_cast<int>(std::lround(up * scale));
        descent = static_cast<int>(std::lround(down * scale));
        double gap = face_->height - (face_->ascender - face_->descender);
        external_leading = std::max(0, static_cast<int>(std::lround(gap * scale)));
        underline_offset = std::max(1, static_cast<int>(std::lround(-face_->underline_position * scale)));
        underline_thickness = std::max(1, static_cast<int>(std::lround(face_->underline_thickness * scale)));
        average_width =
            os2 && os2->xAvgCharWidth ? static_cast<int>(std::lround(os2->xAvgCharWidth * scale)) : Load(U'x').advance;
        max_width = static_cast<int>(std::lround(face_->max_advance_width * scale));
    }
    ~FreeTypeFont() override { FT_Done_Face(face_); }

    // The reference outlives the lock: glyphs are not erased, and an unordered_map keeps its
    // elements in place when it grows.
    const Glyph& Get(char32_t c) override {
        std::lock_guard<std::mutex> guard(FreeTypeLock());
        return Load(c);
    }

private:
    // With the FreeType lock held.
    const Glyph& Load(char32_t c) {
        auto it = glyphs_.find(c);
        if (it != glyphs_.end()) return it->second;
        // If loading fails, the empty glyph with zero advance is cached as well, so the character
        // is not tried again.
        Glyph g;
        // No hinting: advances are the design advances scaled, the same on every machine.
        if (FT_Load_Char(face_, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER) == 0) {
            FT_GlyphSlot slot = face_->glyph;
            // The linear advance is 16.16 fixed point: 622592 / 65536 is 9.5, which rounds to 10.
            g.advance = static_cast<int>(std::lround(slot->linearHoriAdvance / 65536.0));
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.width = static_cast<int>(slot->bitmap.width);
            g.height = static_cast<int>(slot->bitmap.rows);
            g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
            for (int y = 0; y < g.height; ++y) {
                // The face's single glyph slot is overwritten by the next load, so the coverage is
                // copied out. Rows are stepped by pitch, which can differ from the width.
                const uint8_t* row = slot->bitmap.buffer + static_cast<ptrdiff_t>(y) * slot->bitmap.pitch;
                std::copy(row, row + g.width, g.coverage.begin() + static_cast<ptrdiff_t>(y) * g.width);
            }
        }
        return glyphs_.emplace(c, std::move(g)).first->second;
    }

    FT_Face face_;
    std::unordered_map<char32_t, Glyph> glyphs_;
};

struct Cache {
    std::mutex lock;
    std::map<std::pair<std::string, int>, std::shared_ptr<SizedFont>> fonts;
};

}  // namespace

std::shared_ptr<SizedFont> ResolveFont(const LOGFONTW& log) {
    static Cache* cache = new Cache;
    std::string file = FileFor(log);
    // A positive height is the cell height: ascent plus descent.
    int pixels = log.lfHeight < 0 ? -log.lfHeight : log.lfHeight;
    bool cell = log.lfHeight > 0;
    if (pixels == 0) {
        LOGFONTW fallback = DefaultFontLog();
        // The default's height is negated here, so it has to be a negative one, that is, an em
        // height.
        pixels = -fallback.lfHeight;
        cell = false;
    }
    pixels = std::min(pixels, 1000);
    std::shared_ptr<SizedFont> base;
    {
        // Both locks are held from lookup to insertion, so two threads asking for the same new
        // font do not open it twice.
        std::lock_guard<std::mutex> guard(cache->lock);
        std::lock_guard<std::mutex> ft(FreeTypeLock());
        // The sign keeps the two meanings of height apart: 12 is an em of 12 pixels, -12 a cell of
        // 12.
        auto key = std::make_pair(file, pixels * (cell ? -1 : 1));
        auto it = cache->fonts.find(key);
        if (it != cache->fonts.end()) {
            base = it->second;
        } else {
            FT_Face face = nullptr;
            if (!Library() || FT_New_Face(Library(), (std::string(kFontDir) + file).c_str(), 0, &face) != 0)
                return nullptr;
            int em = pixels;
            if (cell) {
                auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
                double units = os2 ? os2->usWinAscent + os2->usWinDescent : face->ascender - face->descender;
                // For a 16-pixel cell in a font of 2048 units per em whose ascent and descent
                // total 2400, the em is 16 * 2048 / 2400 = 13.65, rounded to 14.
                em = std::max(1, static_cast<int>(std::lround(pixels * face->units_per_EM / units)));
            }
            base = std::make_shared<FreeTypeFont>(face, em);
            cache->fonts.emplace(key, base);
        }
    }
    // The per-request attributes ride on a thin copy sharing the glyphs.
    struct Styled : SizedFont {
        std::shared_ptr<SizedFont> inner;
        const Glyph& Get(char32_t c) override { return inner->Get(c); }
    };
    auto styled = std::make_shared<Styled>();
    // Copies just the base-class metrics. Style goes on this copy because the cached font is
    // shared by requests that differ in underline, strikeout or face name.
    static_cast<SizedFont&>(*styled) = *base;
    styled->inner = base;
    styled->underline = log.lfUnderline != 0;
    styled->strikeout = log.lfStrikeOut != 0;
    styled->weight = log.lfWeight ? log.lfWeight : FW_NORMAL;
    styled->italic = log.lfItalic != 0;
    styled->face = log.lfFaceName;
    return styled;
}

}  // namespace host::gdi
