// Outline fonts through FreeType: DejaVu Sans Condensed stands in for the platform's
// fonts (bold and oblique files for weight and italics, the mono face for
// fixed-pitch requests). Metrics come from the font file's unhinted design
// values scaled to the pixel size, so layouts are the same on every machine.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host::gdi {

struct Glyph {
    int advance = 0;  // pixels
    int left = 0;     // bitmap offset from the pen position
    int top = 0;      // bitmap top above the baseline
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;  // width * height, 0..255
};

class SizedFont {
public:
    virtual ~SizedFont() = default;
    virtual const Glyph& Get(char32_t c) = 0;
    int Advance(char32_t c) { return Get(c).advance; }

    int em = 0;
    int ascent = 0;
    int descent = 0;
    int external_leading = 0;
    int average_width = 0;
    int max_width = 0;
    int underline_offset = 1;  // below the baseline
    int underline_thickness = 1;
    bool underline = false;
    bool strikeout = false;
    int weight = FW_NORMAL;
    bool italic = false;
    std::u16string face;  // the face name asked for
};

// The font a LOGFONTW asks for at the current DPI; null when no font file
// can be opened.
std::shared_ptr<SizedFont> ResolveFont(const LOGFONTW& log);

}  // namespace host::gdi
