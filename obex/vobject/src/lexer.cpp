#include "lexer.h"

#include <climits>
#include <cstdlib>

namespace vobject {

namespace {

constexpr int kNoByte = -2;  // pending_raw_ holds nothing
constexpr size_t kFirstTokenCapacity = 256;
constexpr size_t kMaxLookWord = 31;  // bytes of the word after BEGIN: / END:
constexpr size_t kFirstBase64Capacity = 1024;

bool IsBlank(int c) { return c == ' ' || c == '\t'; }
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsWordDelimiter(int c) {
    return c == Lexer::kEof || c == '\t' || c == '\n' || c == ' ' || c == ';' || c == ':' || c == '=';
}
// Writers use either case for quoted-printable hex digits.
int HexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
int Base64Value(int c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
int LowerAscii(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
bool EqualsIgnoreCase(const char* a, size_t length, const char* b) {
    size_t i = 0;
    for (; i < length && b[i]; ++i)
        if (LowerAscii(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return i == length && !b[i];
}

struct ObjectWord {
    const char* word;
    Token begin;
    Token end;
};
constexpr ObjectWord kObjectWords[] = {
    {"vcard", kTokBeginVCard, kTokEndVCard},
    {"vcalendar", kTokBeginVCalendar, kTokEndVCalendar},
    {"vevent", kTokBeginVEvent, kTokEndVEvent},
    {"vtodo", kTokBeginVTodo, kTokEndVTodo},
};

}  // namespace

Lexer::Lexer(LexerClient& client, const char* input, size_t length)
    : client_(client), input_(input), length_(length), pending_raw_(kNoByte) {
    contexts_[0] = LexContext::kNormal;
}

Lexer::Lexer(LexerClient& client, FILE* file) : client_(client), file_(file), pending_raw_(kNoByte) {
    contexts_[0] = LexContext::kNormal;
}

Lexer::~Lexer() { free(token_); }

// ---- Bytes ----------------------------------------------------------------------

// Every byte value is data, 0xFF included; only the true end ends the input.
int Lexer::RawByte() {
    if (file_) {
        int c = fgetc(file_);
        return c == EOF ? kEof : c;
    }
    return position_ < length_ ? static_cast<unsigned char>(input_[position_++]) : kEof;
}

// CR LF, a lone CR and LF CR each read as one LF.
int Lexer::SourceByte() {
    int c = pending_raw_ != kNoByte ? pending_raw_ : RawByte();
    pending_raw_ = kNoByte;
    if (c == '\r' || c == '\n') {
        const int pair = c == '\r' ? '\n' : '\r';
        int d = RawByte();
        if (d != pair) pending_raw_ = d;
        return '\n';
    }
    return c;
}

int Lexer::Peek(size_t ahead) {
    if (ahead >= kRingSize) return kEof;
    while (ring_count_ <= ahead) {
        int c = SourceByte();
        if (c == kEof) return kEof;  // the end is never held in the ring
        ring_[(ring_get_ + ring_count_) % kRingSize] = c;
        ++ring_count_;
    }
    return ring_[(ring_get_ + ahead) % kRingSize];
}

void Lexer::Skip() {
    if (Peek() == kEof) return;  // the end stays visible
    ring_get_ = (ring_get_ + 1) % kRingSize;
    --ring_count_;
}

void Lexer::PushBack(int c) {
    if (c == kEof || ring_count_ == kRingSize) return;
    ring_get_ = (ring_get_ + kRingSize - 1) % kRingSize;
    ring_[ring_get_] = c;
    ++ring_count_;
}

void Lexer::SkipBlanks() {
    while (IsBlank(Peek())) Skip();
}

// ---- Token text -----------------------------------------------------------------

bool Lexer::Append(int c) {
    if (token_length_ + 1 >= token_capacity_) {
        size_t capacity = token_capacity_ ? token_capacity_ * 2 : kFirstTokenCapacity;
        char* bigger = static_cast<char*>(realloc(token_, capacity));
        if (!bigger) return false;
        token_ = bigger;
        token_capacity_ = capacity;
    }
    token_[token_length_++] = static_cast<char>(c);
    return true;
}

char* Lexer::TakeText() {
    char* text = static_cast<char*>(malloc(token_length_ + 1));
    if (text) {
        if (token_length_) memcpy(text, token_, token_length_);
        text[token_length_] = 0;
    }
    token_length_ = 0;
    return text;
}

// ---- Contexts -------------------------------------------------------------------

void Lexer::PushContext(LexContext context) {
    if (depth_ == kMaxContexts) {
        client_.OnError("lexical context stack overflow");
        return;
    }
    contexts_[depth_++] = context;
    value_start_ = context == LexContext::kValues;
}

void Lexer::RestoreContextDepth(size_t depth) {
    if (depth < 1) depth = 1;
    if (depth < depth_) depth_ = depth;
}

bool Lexer::Within(LexContext context) const {
    for (size_t i = 0; i + 1 < depth_; ++i)
        if (contexts_[i] == context) return true;
    return false;
}

bool Lexer::PushedSince(size_t depth, LexContext context) const {
    for (size_t i = depth; i < depth_; ++i)
        if (contexts_[i] == context) return true;
    return false;
}

// ---- Tokens ---------------------------------------------------------------------

Token Lexer::Next(char** text) {
    *text = nullptr;
    if (ended_) return kTokEnd;
    Token token = contexts_[depth_ - 1] == LexContext::kValues ? ValuesToken(text) : NormalToken(text);
    if (token == kTokEnd) ended_ = true;
    if (token == kTokBeginVCard && agent_card_) token = kTokBeginAgent;
    agent_card_ = false;
    return token;
}

bool Lexer::ReadWord() {
    token_length_ = 0;
    SkipBlanks();
    for (int c = Peek(); !IsWordDelimiter(c); c = Peek()) {
        if (!Append(c)) return false;
        Skip();
    }
    return true;
}

Token Lexer::NormalToken(char** text) {
    for (;;) {
        const int c = Peek();
        if (c == kEof) return kTokEnd;
        if (IsBlank(c)) {
            Skip();
        } else if (c == '\n') {
            Skip();
            ++line_;
        } else if (c == ':') {
            Skip();
            return kTokColon;
        } else if (c == ';') {
            Skip();
            return kTokSemicolon;
        } else if (c == '=') {
            Skip();
            return kTokEquals;
        } else if (IsLetter(c) || IsDigit(c)) {  // digits too: ENCODING=8BIT
            if (!ReadWord()) return kTokEnd;
            if (EqualsIgnoreCase(token_, token_length_, "begin")) return BeginOrEnd(true, text);
            if (EqualsIgnoreCase(token_, token_length_, "end")) return BeginOrEnd(false, text);
            *text = TakeText();
            return *text ? kTokWord : kTokEnd;
        } else {
            return kTokEnd;  // punctuation, a control or 8-bit byte cannot start a word
        }
    }
}

// BEGIN:VCARD and the like are tokens of their own; any other BEGIN or END
// is an ordinary property name.
Token Lexer::BeginOrEnd(bool begin, char** text) {
    SkipBlanks();
    if (Peek() != ':') {
        *text = TakeText();
        return *text ? kTokWord : kTokEnd;
    }
    Skip();
    SkipBlanks();
    char look[kMaxLookWord];
    size_t n = 0;
    for (int c = Peek(); !IsWordDelimiter(c); c = Peek(n)) {
        if (n == kMaxLookWord) return kTokEnd;
        look[n++] = static_cast<char>(c);
    }
    for (const ObjectWord& w : kObjectWords) {
        if (EqualsIgnoreCase(look, n, w.word)) {
            while (n--) Skip();
            token_length_ = 0;
            return begin ? w.begin : w.end;
        }
    }
    PushBack(':');
    *text = TakeText();
    return *text ? kTokWord : kTokEnd;
}

Token Lexer::ValuesToken(char** text) {
    // A value may start on the line after the ":" when that line continues
    // the property line; otherwise the line end ends an empty value.
    if (value_start_ && Peek() == '\n') {
        if (Within(LexContext::kBase64) && Peek(1) == '\n') {
            // Empty BASE64 data, closed by the empty line at once.
            value_start_ = false;
            client_.OnBinaryValue(nullptr, 0);
            return kTokText;
        }
        if (ContinuesValue(1)) {
            Skip();
            ++line_;
        }
    }
    value_start_ = false;
    const int c = Peek();
    if (c == kEof) return kTokEnd;
    if (c == ';') {
        Skip();
        // A line break right after the semicolon continues the value list
        // when the next line starts with white space.
        SkipBlanks();
        if (Peek() == '\n' && IsBlank(Peek(1))) {
            Skip();
            ++line_;
            SkipBlanks();
        }
        return kTokSemicolon;
    }
    if (c == '\n') {
        while (Peek() == '\n') {
            Skip();
            ++line_;
        }
        return kTokLineEnd;
    }
    if (Within(LexContext::kBase64)) return ReadBase64();
    if (Within(LexContext::kQuotedPrintable)) return ReadQuotedPrintable(text);
    return ReadPlainValue(text);
}

Token Lexer::ReadPlainValue(char** text) {
    token_length_ = 0;
    SkipBlanks();
    for (;;) {
        int c = Peek();
        if (c == kEof) return kTokEnd;  // a value cut by the end of input is lost
        if (c == ';') break;
        if (c == '\n') {
            if (!IsBlank(Peek(1))) break;
            // A folded line: the line break and one blank become one blank.
            Skip();
            Skip();
            ++line_;
            c = ' ';
        } else {
            Skip();
        }
        if (!Append(c)) return kTokEnd;
    }
    *text = TakeText();
    return *text ? kTokText : kTokEnd;
}

// "=" and two hex digits is an escaped byte and "=" before a line end a soft
// line break; any other "=" is the sender's text and stays as it is.
Token Lexer::ReadQuotedPrintable(char** text) {
    token_length_ = 0;
    for (;;) {
        int c = Peek();
        if (c == kEof || c == ';' || c == '\n') break;
        Skip();
        if (c == '=') {
            if (Peek() == '\n') {
                Skip();
                ++line_;
                continue;
            }
            const int high = HexValue(Peek());
            const int low = high >= 0 ? HexValue(Peek(1)) : -1;
            if (low >= 0) {
                Skip();
                Skip();
                c = high * 16 + low;
            }
        }
        if (!Append(c)) return kTokEnd;
    }
    *text = TakeText();
    return *text ? kTokText : kTokEnd;
}

// BASE64 data runs up to an empty line or up to the first line that does not
// continue it (many writers leave out the empty line); the bytes become the
// current property's value. The line end after the data is left for
// LINE_END.
Token Lexer::ReadBase64() {
    size_t capacity = kFirstBase64Capacity;
    BYTE* data = static_cast<BYTE*>(malloc(capacity));
    size_t size = 0;
    int quad[4];
    int held = 0;
    int pads = 0;
    for (;;) {
        const int c = Peek();
        if (c == kEof) {
            free(data);
            return kTokEnd;
        }
        if (c == '\n') {
            if (!ContinuesBase64(1)) break;
            Skip();
            ++line_;
            continue;
        }
        Skip();
        if (IsBlank(c)) continue;
        int v = c == '=' ? 0 : Base64Value(c);
        if (v < 0) {
            free(data);
            SkipBase64Text();
            return kTokText;
        }
        if (c == '=') ++pads;
        quad[held++] = v;
        if (held < 4) continue;
        held = 0;
        const int count = pads < 3 ? 3 - pads : 0;
        if (data && size + count > capacity) {
            BYTE* bigger = capacity <= UINT_MAX / 4 ? static_cast<BYTE*>(realloc(data, capacity * 4)) : nullptr;
            if (bigger) {
                data = bigger;
                capacity *= 4;
            }
        }
        if (!data || size + count > capacity) {
            client_.OnError("out of memory while processing BASE64 data\n");
            continue;  // this group is lost; reading goes on
        }
        const unsigned bits = (quad[0] << 18) | (quad[1] << 12) | (quad[2] << 6) | quad[3];
        const BYTE bytes[3] = {static_cast<BYTE>(bits >> 16), static_cast<BYTE>(bits >> 8), static_cast<BYTE>(bits)};
        for (int i = 0; i < count; ++i) data[size++] = bytes[i];
    }
    client_.OnBinaryValue(data, static_cast<UINT>(size));
    free(data);
    return kTokText;
}

// The line that starts ahead bytes on continues BASE64 text: it is folded
// (starts with white space) or holds only BASE64 characters. The look-ahead
// ends with the ring; a line that long is taken as data.
bool Lexer::ContinuesBase64(size_t ahead) {
    if (IsBlank(Peek(ahead))) return true;
    size_t n = ahead;
    for (int c = Peek(n); c != '\n' && c != kEof; c = Peek(++n))
        if (!IsBlank(c) && c != '=' && Base64Value(c) < 0) return false;
    return n > ahead;
}

// The line that starts ahead bytes on continues the current value.
bool Lexer::ContinuesValue(size_t ahead) {
    return IsBlank(Peek(ahead)) || (Within(LexContext::kBase64) && ContinuesBase64(ahead));
}

// After a bad character: the rest of the BASE64 text is dropped, up to its
// last line.
void Lexer::SkipBase64Text() {
    for (int c = Peek(); c != kEof; c = Peek()) {
        if (c == '\n') {
            if (!ContinuesBase64(1)) return;
            ++line_;
        }
        Skip();
    }
}

}  // namespace vobject
