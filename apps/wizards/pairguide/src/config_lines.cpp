#include "wizard_config.h"

namespace pairguide {
namespace {

// One line as read: line feeds dropped, bytes widened through code page
// 1252, cut at a NUL (a stored line is NUL-terminated), spaces trimmed.
std::u16string MakeLine(const BYTE* data, size_t size) {
    std::string bytes;
    bytes.reserve(size);
    for (size_t i = 0; i < size && data[i] != 0; ++i)
        if (data[i] != '\n') bytes.push_back(static_cast<char>(data[i]));
    size_t first = bytes.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    bytes = bytes.substr(first, bytes.find_last_not_of(' ') - first + 1);
    std::u16string line(bytes.size(), u'\0');
    int made = MultiByteToWideChar(1252, 0, bytes.data(), static_cast<int>(bytes.size()), line.data(),
                                   static_cast<int>(line.size()));
    line.resize(made > 0 ? static_cast<size_t>(made) : 0);
    return line;
}

bool IsKept(const std::u16string& line) { return !line.empty() && line.rfind(u"//", 0) != 0; }

}  // namespace

std::vector<std::u16string> ReadConfigLines(const BYTE* data, size_t size) {
    std::vector<std::u16string> lines;
    size_t start = 0;
    while (start < size) {
        // A piece ends after a carriage return, after 4095 bytes, or at the end.
        size_t limit = start + kLineBytes < size ? start + kLineBytes : size;
        size_t end = start;
        while (end < limit && data[end] != '\r') ++end;
        std::u16string line = MakeLine(data + start, end - start);
        if (IsKept(line)) lines.push_back(std::move(line));
        start = end < limit ? end + 1 : end;  // a carriage return is consumed
    }
    return lines;
}

}  // namespace pairguide
