// Dialog fonts measured with real text: the dialog manager's base units
// (average character width and height) and the font it gives its controls.
#include <map>
#include <mutex>
#include <tuple>

#include "gdi/gdi_services.h"
#include "gdi/objects.h"
#include "window/dialog_hooks.h"

namespace host::gdi {
namespace {

using FontKey = std::tuple<std::u16string, int, int, bool, int>;

struct DialogFonts {
    std::mutex lock;
    std::map<FontKey, DialogFontMetrics> measured;
};

// The platform's rule: the width of the 52 letters over 52, rounded; the
// font's cell height.
DialogFontMetrics Measure(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    static const char16_t kLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE letters{};
    GetTextExtentPoint32W(dc, kLetters, 52, &letters);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    return DialogFontMetrics{SIZE{(letters.cx / 26 + 1) / 2, tm.tmHeight}, font};
}

}  // namespace
}  // namespace host::gdi

namespace host {

DialogFontMetrics MeasureDialogFontWithText(const DialogFont& font) {
    using namespace gdi;
    static DialogFonts* fonts = new DialogFonts;
    int dpi = ScreenDpi();
    FontKey key{font.face, font.point_size, font.weight, font.italic, dpi};
    std::lock_guard<std::mutex> guard(fonts->lock);
    if (auto it = fonts->measured.find(key); it != fonts->measured.end()) return it->second;
    LOGFONTW log = DefaultFontLog();
    if (font.point_size > 0) log.lfHeight = -((font.point_size * dpi + 36) / 72);
    if (font.weight > 0) log.lfWeight = font.weight;
    log.lfItalic = font.italic ? 1 : 0;
    if (!font.face.empty()) {
        size_t n = std::min(font.face.size(), size_t{LF_FACESIZE - 1});
        std::fill(std::begin(log.lfFaceName), std::end(log.lfFaceName), u'\0');
        std::copy_n(font.face.begin(), n, log.lfFaceName);
    }
    // Dialog fonts live as long as the process and are shared by every
    // dialog of that font, so they are not counted among live objects.
    auto object = std::make_shared<Font>();
    object->type = OBJ_FONT;
    object->stock = true;
    object->log = log;
    HFONT handle = static_cast<HFONT>(Insert(object));
    DialogFontMetrics metrics = Measure(handle);
    fonts->measured.emplace(key, metrics);
    return metrics;
}

}  // namespace host
