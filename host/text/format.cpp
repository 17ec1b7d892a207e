// The platform's printf engine for 16-bit text, behind wsprintfW, swprintf,
// _snwprintf and their va_list forms. In a wide format %s is wide text;
// %hs and %S are narrow text (code page 1252). %l reads 32-bit values as the
// platform's LONG and DWORD are.
#include <windows.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "text/codepage.h"

namespace {

// Writes at most room units and counts all of them, so a call learns the
// length the whole output needs.
class Output {
public:
    // A null buffer gets no room, so Put only counts and never touches buf_.
    Output(WCHAR* buf, size_t room) : buf_(buf), room_(buf != nullptr ? room : 0) {}
    void Put(WCHAR c) {
        if (length_ < room_) buf_[length_] = c;
        ++length_;
    }
    void Repeat(WCHAR c, size_t n) {
        for (size_t i = 0; i < n; ++i) Put(c);
    }
    size_t length() const { return length_; }

private:
    WCHAR* buf_;
    size_t room_;
    // Keeps growing past room_; callers compare the two to detect truncated output.
    size_t length_ = 0;
};

enum class Size { kDefault, kChar, kShort, kLong32, kLong64, kPointer };

struct Conversion {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    size_t width = 0;
    // Zero is a real precision and differs from none: it hides a zero integer and cuts text to
    // nothing.
    int precision = -1;  // none
    Size size = Size::kDefault;
    // Set by a single h only; hh changes just the integer size.
    bool narrowText = false;  // h
    bool wideText = false;    // l or w
    WCHAR type = 0;
};

// Pads a field of the given length to the conversion's width, around body.
template <typename Body>
void Field(Output& out, const Conversion& conv, size_t length, Body body) {
    // The width is a minimum. A longer field is written whole, with no padding.
    const size_t pad = conv.width > length ? conv.width - length : 0;
    if (!conv.left) out.Repeat(u' ', pad);
    body();
    if (conv.left) out.Repeat(u' ', pad);
}

// Reads a narrow or wide text argument: one unit at a time.
class TextArg {
public:
    TextArg(const void* p, bool narrow) : p_(p), narrow_(narrow) {}
    WCHAR At(size_t i) const {
        return narrow_ ? hosttext::Cp1252ToUnicode(static_cast<const unsigned char*>(p_)[i])
                       : static_cast<const WCHAR*>(p_)[i];
    }
    size_t Length(int precision) const {
        // The precision is tested before the unit is read, so %.3s reads no further than three
        // units and works on text without a terminator.
        size_t n = 0;
        while ((precision < 0 || n < static_cast<size_t>(precision)) && At(n) != 0) ++n;
        return n;
    }

private:
    const void* p_;
    bool narrow_;
};

void Text(Output& out, const Conversion& conv, const void* p, bool narrow) {
    static constexpr char kNull[] = "(null)";
    const TextArg text = p != nullptr ? TextArg(p, narrow) : TextArg(kNull, true);
    const size_t n = text.Length(conv.precision);
    Field(out, conv, n, [&] {
        for (size_t i = 0; i < n; ++i) out.Put(text.At(i));
    });
}

// Takes the sign apart from the magnitude, so the most negative 64-bit value needs no special
// case.
void Integer(Output& out, const Conversion& conv, uint64_t magnitude, bool negative, bool isSigned) {
    const bool upper = conv.type == u'X' || conv.type == u'p';
    const unsigned radix = conv.type == u'o'                                               ? 8
                           : (conv.type == u'x' || conv.type == u'X' || conv.type == u'p') ? 16
                                                                                           : 10;
    // The longest case is a 64-bit value in octal, which takes 22 digits.
    WCHAR digits[24];
    size_t n = 0;
    // Fills the digits from last to first. Zero yields none; its single 0 comes from the minimum
    // of one digit below.
    for (uint64_t v = magnitude; v != 0; v /= radix) {
        const unsigned d = static_cast<unsigned>(v % radix);
        digits[n++] = static_cast<WCHAR>(d < 10 ? u'0' + d : (upper ? u'A' : u'a') + d - 10);
    }
    // The precision is the least number of digits; a zero with precision 0 shows none.
    size_t minimum = conv.precision < 0 ? 1 : static_cast<size_t>(conv.precision);
    // A pointer shows its full width, 16 upper-case digits for 8-byte pointers, whatever precision
    // was given.
    if (conv.type == u'p') minimum = 2 * sizeof(void*);
    // Adds one leading zero unless the precision already supplies one: 8 is "10" in octal, so the
    // minimum rises from 1 to 3 and "010" comes out.
    if (conv.alternate && conv.type == u'o' && minimum <= n) minimum = n + 1;

    WCHAR prefix[2];
    size_t prefixLength = 0;
    if (negative)
        prefix[prefixLength++] = u'-';
    else if (isSigned && conv.plus)
        prefix[prefixLength++] = u'+';
    else if (isSigned && conv.space)
        prefix[prefixLength++] = u' ';
    if (conv.alternate && magnitude != 0 && (conv.type == u'x' || conv.type == u'X')) {
        prefix[prefixLength++] = u'0';
        prefix[prefixLength++] = conv.type;
    }
    size_t zeros = minimum > n ? minimum - n : 0;
    const size_t body = prefixLength + zeros + n;
    // For %08d and -42 the body is one sign and two digits, so five zeros are added and "-0000042"
    // results. A precision or the left flag turns zero padding off.
    if (conv.zero && !conv.left && conv.precision < 0 && conv.width > body) zeros += conv.width - body;
    // The length is summed again because zeros may have grown since body was computed; Field then
    // finds nothing left to pad.
    Field(out, conv, prefixLength + zeros + n, [&] {
        for (size_t i = 0; i < prefixLength; ++i) out.Put(prefix[i]);
        out.Repeat(u'0', zeros);
        while (n > 0) out.Put(digits[--n]);
    });
}

// Floating point through the host's C formatter (its output is ASCII); the
// width is applied here so that it costs no buffer.
void Floating(Output& out, const Conversion& conv, double value) {
    // Rebuilds the directive without width, left and zero flags, which are handled below.
    // Directive passes only the floating-point letters, so the type fits in a char.
    std::string format = "%";
    if (conv.plus) format += '+';
    if (conv.space) format += ' ';
    if (conv.alternate) format += '#';
    if (conv.precision >= 0) format += "." + std::to_string(conv.precision);
    format += static_cast<char>(conv.type);
    // The first call only measures. The buffer then gets one byte more for the terminator, which
    // the resize drops again.
    const int n = std::snprintf(nullptr, 0, format.c_str(), value);
    if (n <= 0) return;
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), value);
    text.resize(static_cast<size_t>(n));

    // Zero padding goes after the sign and a hexadecimal prefix; never for inf/nan.
    size_t head = (text[0] == '-' || text[0] == '+' || text[0] == ' ') ? 1 : 0;
    // Steps over the 0x of a hexadecimal float. The test for '0' keeps inf and nan out, as they
    // have no prefix.
    if ((conv.type == u'a' || conv.type == u'A') && text.size() > head + 1 && text[head] == '0') head += 2;
    const bool finite = std::isfinite(value);
    // For %08.2f and -3.14159 the text is "-3.14", so three zeros go after the sign: "-0003.14".
    // Unlike with integers, a precision does not turn zero padding off.
    const size_t zeros = (conv.zero && !conv.left && finite && conv.width > text.size()) ? conv.width - text.size() : 0;
    Field(out, conv, text.size() + zeros, [&] {
        for (size_t i = 0; i < head; ++i) out.Put(static_cast<WCHAR>(text[i]));
        out.Repeat(u'0', zeros);
        for (size_t i = head; i < text.size(); ++i) out.Put(static_cast<WCHAR>(text[i]));
    });
}

// Reads an integer argument of the conversion's size. The default, h and hh
// sizes arrive promoted to int; %l is 32-bit as on the platform.
void IntegerArg(Output& out, const Conversion& conv, va_list& args) {
    const bool isSigned = conv.type == u'd' || conv.type == u'i';
    if (conv.type == u'p') {
        Integer(out, conv, reinterpret_cast<uintptr_t>(va_arg(args, void*)), false, false);
        return;
    }
    int64_t s = 0;
    uint64_t u = 0;
    switch (conv.size) {
        case Size::kLong64:
            // Only the chosen branch runs, so exactly one argument is consumed. The casts to void
            // give both branches the same type.
            isSigned ? void(s = va_arg(args, long long)) : void(u = va_arg(args, unsigned long long));
            break;
        case Size::kPointer:
            isSigned ? void(s = va_arg(args, intptr_t)) : void(u = va_arg(args, uintptr_t));
            break;
        case Size::kShort:
            // The cast drops the promoted upper bits, so %hd of 65535 shows -1.
            isSigned ? void(s = static_cast<short>(va_arg(args, int)))
                     : void(u = static_cast<unsigned short>(va_arg(args, unsigned)));
            break;
        case Size::kChar:
            isSigned ? void(s = static_cast<signed char>(va_arg(args, int)))
                     : void(u = static_cast<unsigned char>(va_arg(args, unsigned)));
            break;
        default:
            // Also serves kLong32, so %ld and %I32d take 32 bits even where the host's long is 64
            // bits wide.
            isSigned ? void(s = va_arg(args, int)) : void(u = va_arg(args, unsigned));
            break;
    }
    if (isSigned) {
        const bool negative = s < 0;
        // Negating as unsigned avoids the overflow that -s would have for the lowest 64-bit value,
        // whose magnitude is 2 to the power of 63.
        Integer(out, conv, negative ? 0 - static_cast<uint64_t>(s) : static_cast<uint64_t>(s), negative, true);
    } else {
        Integer(out, conv, u, false, false);
    }
}

// Parses flags, width, precision and size after a '%'; returns where the
// type character is.
const WCHAR* ParseConversion(const WCHAR* p, Conversion& conv, va_list& args) {
    for (;; ++p) {
        if (*p == u'-')
            conv.left = true;
        else if (*p == u'+')
            conv.plus = true;
        else if (*p == u' ')
            conv.space = true;
        else if (*p == u'#')
            conv.alternate = true;
        else if (*p == u'0')
            conv.zero = true;
        else
            break;
    }
    if (*p == u'*') {
        // Takes the width from the argument list before the precision and the value; args is a
        // reference, so the later reads go on from there.
        const int w = va_arg(args, int);
        if (w < 0) conv.left = true;
        // A negative width means left alignment: -8 acts like the flag '-' with width 8. Negating
        // as size_t also copes with INT_MIN.
        conv.width = w < 0 ? 0 - static_cast<size_t>(w) : static_cast<size_t>(w);
        ++p;
    } else {
        for (; *p >= u'0' && *p <= u'9'; ++p) conv.width = conv.width * 10 + (*p - u'0');
    }
    if (*p == u'.') {
        ++p;
        if (*p == u'*') {
            const int v = va_arg(args, int);
            // A negative precision argument counts as none given.
            conv.precision = v < 0 ? -1 : v;
            ++p;
        } else {
            // A dot without digits means precision 0. A number too large for an int is held at
            // INT_MAX instead of overflowing.
            conv.precision = 0;
            for (; *p >= u'0' && *p <= u'9'; ++p)
                conv.precision = conv.precision > (INT_MAX - 9) / 10 ? INT_MAX : conv.precision * 10 + (*p - u'0');
        }
    }
    // Longer prefixes are tested before their one-letter beginnings; otherwise I64 would be taken
    // for a plain I. Each comparison stops at the first mismatch, so the terminator is never
    // passed.
    if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
        conv.size = Size::kLong64;
        p += 3;
    } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
        conv.size = Size::kLong32;
        p += 3;
    } else if (p[0] == u'l' && p[1] == u'l') {
        conv.size = Size::kLong64;
        p += 2;
    } else if (p[0] == u'h' && p[1] == u'h') {
        conv.size = Size::kChar;
        p += 2;
    } else if (*p == u'h') {
        conv.size = Size::kShort;
        conv.narrowText = true;
        ++p;
    } else if (*p == u'l' || *p == u'w') {
        conv.size = Size::kLong32;
        conv.wideText = true;
        ++p;
    } else if (*p == u'I' || *p == u'z' || *p == u't' || *p == u'j') {
        // I, z and t follow the pointer size, while j is 64 bits throughout.
        conv.size = *p == u'j' ? Size::kLong64 : Size::kPointer;
        ++p;
    } else if (*p == u'L') {
        ++p;  // long double is double on the platform
    }
    // This can be the terminator when the format ends inside a directive; Format checks for it.
    return p;
}

void Directive(Output& out, const Conversion& conv, va_list& args) {
    switch (conv.type) {
        case u's':
            Text(out, conv, va_arg(args, const void*), conv.narrowText);
            break;
        case u'S':
            // %S is narrow unless l or w makes it wide, the reverse of %s, which is wide unless h
            // makes it narrow.
            Text(out, conv, va_arg(args, const void*), !conv.wideText);
            break;
        case u'c':
        case u'C': {
            const bool narrow = conv.type == u'c' ? conv.narrowText : !conv.wideText;
            // Characters arrive promoted to int, whether narrow or wide.
            const int v = va_arg(args, int);
            const WCHAR c = narrow ? hosttext::Cp1252ToUnicode(static_cast<unsigned char>(v)) : static_cast<WCHAR>(v);
            Field(out, conv, 1, [&] { out.Put(c); });
            break;
        }
        case u'd':
        case u'i':
        case u'u':
        case u'o':
        case u'x':
        case u'X':
        case u'p':
            IntegerArg(out, conv, args);
            break;
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            Floating(out, conv, va_arg(args, double));
            break;
        case u'n':
            (void)va_arg(args, void*);  // never written: a format must not store through an argument
            break;
        default:
            // Consumes no argument and ignores the width, so an unknown letter does not shift the
            // arguments of later directives.
            out.Put(conv.type);  // %% and unknown types show the character
            break;
    }
}

size_t Format(WCHAR* buf, size_t room, const WCHAR* fmt, va_list args) {
    Output out(buf, room);
    if (fmt == nullptr) return 0;
    va_list ap;
    // The copy leaves the caller's list untouched. It also gives a true va_list to pass by
    // reference, since a va_list parameter may have decayed to a pointer.
    va_copy(ap, args);
    for (const WCHAR* p = fmt; *p != 0; ++p) {
        if (*p != u'%') {
            out.Put(*p);
            continue;
        }
        Conversion conv;
        p = ParseConversion(p + 1, conv, ap);
        // Stops here because the loop's increment would step over the terminator. A format "50%"
        // therefore shows "50".
        if (*p == 0) break;
        conv.type = *p;
        Directive(out, conv, ap);
    }
    va_end(ap);
    return out.length();
}

int ToInt(size_t n) { return n > INT_MAX ? -1 : static_cast<int>(n); }

}  // namespace

namespace hosttext {

// Returns the full length even if the text was cut, and terminates the buffer whenever it has room
// at all.
size_t FormatV(WCHAR* buf, size_t cap, const WCHAR* fmt, va_list args) {
    if (buf == nullptr || cap == 0) return Format(nullptr, 0, fmt, args);
    const size_t need = Format(buf, cap - 1, fmt, args);
    // With cap 4 and "hello", three units are written, the terminator goes to index 3 and 5 is
    // returned.
    buf[need < cap ? need : cap - 1] = 0;
    return need;
}

}  // namespace hosttext

int _vsnwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, va_list args) {
    if (fmt == nullptr || (buf == nullptr && count != 0)) return -1;
    const size_t need = Format(buf, count, fmt, args);
    // The terminator is added only if a slot is left. "abc" with count 3 fills the buffer
    // unterminated and returns 3.
    if (need < count) buf[need] = 0;
    // Output that was cut returns -1: "abc" with count 2 leaves "ab". A null buffer with count 0
    // returns the needed length instead.
    return need <= count || buf == nullptr ? ToInt(need) : -1;
}

int _snwprintf(WCHAR* buf, size_t count, const WCHAR* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int n = _vsnwprintf(buf, count, fmt, args);
    va_end(args);
    return n;
}

int _vscwprintf(const WCHAR* fmt, va_list args) { return fmt != nullptr ? ToInt(Format(nullptr, 0, fmt, args)) : -1; }

int _scwprintf(const WCHAR* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int n = _vscwprintf(fmt, args);
    va_end(args);
    return n;
}

int vswprintf(WCHAR* buf, size_t count, const WCHAR* fmt, va_list args) {
    if (buf == nullptr || count == 0 || fmt == nullptr) return -1;
    const size_t need = hosttext::FormatV(buf, count, fmt, args);
    // Here count includes the terminator, unlike in _vsnwprintf. "abc" with count 3 leaves a
    // terminated "ab" and returns -1; it takes count 4 to succeed.
    return need < count ? ToInt(need) : -1;
}

int swprintf(WCHAR* buf, size_t count, const WCHAR* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int n = vswprintf(buf, count, fmt, args);
    va_end(args);
    return n;
}
