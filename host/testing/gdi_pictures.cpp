// Drawing-service test hooks: object counts and pictures.
#include "host_testing/gdi.h"

#include <cstdlib>
#include <filesystem>

#include "gdi/gdi_services.h"
#include "gdi/text_watch.h"

namespace host_testing {

namespace {

// A kind added to kKinds needs a case here too, or its changes are printed as "other".
const char* KindName(UINT kind) {
    switch (kind) {
        case OBJ_PEN:
            return "pen";
        case OBJ_BRUSH:
            return "brush";
        case OBJ_DC:
            return "dc";
        case OBJ_MEMDC:
            return "memdc";
        case OBJ_FONT:
            return "font";
        case OBJ_BITMAP:
            return "bitmap";
        case OBJ_REGION:
            return "region";
        case kGdiIcon:
            return "icon";
        case kGdiImageList:
            return "imagelist";
        default:
            return "other";
    }
}

// Both the counting and the describing walk this list, so a kind missing here is neither counted
// nor reported, and its order is the order of the report.
constexpr UINT kKinds[] = {OBJ_PEN,    OBJ_BRUSH,  OBJ_DC,   OBJ_MEMDC,    OBJ_FONT,
                           OBJ_BITMAP, OBJ_REGION, kGdiIcon, kGdiImageList};

}  // namespace

GdiCounts CountGdiObjects() {
    GdiCounts counts;
    // Each listed kind gets an entry, even when its count is zero.
    for (UINT kind : kKinds) counts[kind] = host::LiveGdiObjects(kind);
    return counts;
}

// Lists only the kinds whose count changed: pens going from 3 to 5 and brushes from 4 to 3 give
// "pen +2, brush -1".
std::string DescribeGdiChange(const GdiCounts& before, const GdiCounts& after) {
    std::string out;
    for (UINT kind : kKinds) {
        // A kind missing from a map counts as 0. The counts become signed so that a drop gives a
        // negative difference.
        long b = before.count(kind) ? static_cast<long>(before.at(kind)) : 0;
        long a = after.count(kind) ? static_cast<long>(after.at(kind)) : 0;
        if (a == b) continue;
        if (!out.empty()) out += ", ";
        // Only a rise needs its sign written; to_string supplies the minus of a drop.
        out += std::string(KindName(kind)) + (a > b ? " +" : " ") + std::to_string(a - b);
    }
    return out.empty() ? "no change" : out;
}

Picture CaptureScreen() { return host::CaptureScreen(); }

void RepaintScreen() { host::RepaintScreen(); }

bool CaptureWindow(HWND hwnd, Picture* out) { return host::CaptureWindow(hwnd, out); }

bool WritePng(const std::string& path, const Picture& picture) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // Taking an error code keeps a folder that cannot be made from throwing; the code is not
    // looked at, and the result comes from the write below.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    return host::WritePng(path, picture);
}

bool ReadPng(const std::string& path, Picture* out) { return host::ReadPng(path, out); }

std::string PictureRoot() { return std::string(HANDHELD_BUILD_DIR) + "/pictures"; }

// Program "notes" and dialog "options" give notes/options-<profile name>.png under the picture
// root; only the name is built, no folder is made.
std::string PicturePath(const std::string& program, const std::string& dialog, const ScreenProfile& profile) {
    std::filesystem::path dir = std::filesystem::path(PictureRoot()) / program;
    return (dir / (dialog + "-" + ProfileName(profile) + ".png")).string();
}

// Returns the path of the written picture, or an empty string when either the capture or the write
// fails.
std::string WriteWindowPicture(HWND hwnd, const std::string& program, const std::string& dialog,
                               const ScreenProfile& profile) {
    Picture picture;
    if (!host_testing::CaptureWindow(hwnd, &picture)) return "";
    const std::string path = PicturePath(program, dialog, profile);
    return host_testing::WritePng(path, picture) ? path : "";
}

// True when the sizes agree and at most `max_differing` pixels differ. Otherwise the actual
// picture goes to the "mismatch" folder under `name`, and `report`, which may be null, gets the
// reason; on success `report` is left untouched.
bool MatchesReference(const Picture& actual, const std::string& reference_png, const std::string& name, int tolerance,
                      size_t max_differing, std::string* report) {
    Picture expected;
    std::string why;
    if (!host_testing::ReadPng(reference_png, &expected)) {
        why = "no reference picture " + reference_png;
    } else if (expected.width != actual.width || expected.height != actual.height) {
        why = "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + ", reference " +
              std::to_string(expected.width) + "x" + std::to_string(expected.height);
    } else {
        size_t differing = 0;
        // The size check above has to come first, because one index is used for both pictures.
        for (size_t i = 0; i < actual.pixels.size(); ++i) {
            uint32_t a = actual.pixels[i], e = expected.pixels[i];
            // Compares the three low bytes of a pixel; the top byte is ignored.
            for (int shift : {0, 8, 16}) {
                int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((e >> shift) & 0xFF);
                // The tolerance is inclusive: with 8, channel values 100 and 108 match, while 100
                // and 109 do not.
                if (std::abs(d) > tolerance) {
                    ++differing;
                    // One channel is enough, so a pixel counts once however many of its channels
                    // are off.
                    break;
                }
            }
        }
        if (differing <= max_differing) return true;
        why = std::to_string(differing) + " pixels differ beyond the tolerance";
    }
    std::string path = (std::filesystem::path(PictureRoot()) / "mismatch" / (name + ".png")).string();
    host_testing::WritePng(path, actual);
    if (report) *report = why + "; actual picture: " + path;
    return false;
}

// The watch is switched on for the lifetime of this object and off in the destructor, so Noted has
// to be called while the object lives.
TextOverPictureWatch::TextOverPictureWatch() { host::gdi::WatchTextOverPictures(true); }

TextOverPictureWatch::~TextOverPictureWatch() { host::gdi::WatchTextOverPictures(false); }

std::vector<std::string> TextOverPictureWatch::Noted() const { return host::gdi::TextsOverPictures(); }

// Makes the same call as the constructor, without switching off in between; clearing depends on
// that call dropping the earlier notes.
void TextOverPictureWatch::Clear() { host::gdi::WatchTextOverPictures(true); }

}  // namespace host_testing
