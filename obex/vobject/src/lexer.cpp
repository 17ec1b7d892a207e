#include "lexer.h"

#include "charset.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vobject {

namespace {

constexpr size_t kFirstTokenCapacity = 256;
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
// Bytes that end a run of value text: line ends and NUL; in a compound
// value also ";" and the backslash of an escape.
constexpr std::array<bool, 256> RunEnds(bool compound) {
    std::array<bool, 256> ends{};
    ends['\r'] = ends['\n'] = ends[0] = true;
    if (compound) ends[';'] = ends['\\'] = true;
    return ends;
}
constexpr std::array<bool, 256> kEndsRun = RunEnds(false);
constexpr std::array<bool, 256> kEndsCompoundRun = RunEnds(true);

constexpr auto kBase64Values = [] {
    std::array<signed char, 256> values{};
    for (int c = 0; c < 256; ++c) {
        values[c] = -1;
        if (c >= 'A' && c <= 'Z') values[c] = static_cast<signed char>(c - 'A');
        if (c >= 'a' && c <= 'z') values[c] = static_cast<signed char>(c - 'a' + 26);
        if (c >= '0' && c <= '9') values[c] = static_cast<signed char>(c - '0' + 52);
    }
    values['+'] = 62;
    values['/'] = 63;
    return values;
}();
int Base64Value(int c) { return c >= 0 && c < 256 ? kBase64Values[c] : -1; }
int LowerAscii(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
bool EqualsIgnoreCase(const unsigned char* a, size_t length, const char* b) {
    size_t i = 0;
    for (; i < length && b[i]; ++i)
        if (LowerAscii(a[i]) != b[i]) return false;
    return i == length && !b[i];
}

struct ObjectWord {
    const char* word;
    Lexer::Open kind;
    Token begin;
    Token end;
    const char* missing_end;  // the report when an object of this kind is left open
};
constexpr ObjectWord kObjectWords[] = {
    {"vcard", Lexer::Open::kCard, kTokBeginVCard, kTokEndVCard, "END:VCARD missing"},
    {"vcalendar", Lexer::Open::kCalendar, kTokBeginVCalendar, kTokEndVCalendar, "END:VCALENDAR missing"},
    {"vevent", Lexer::Open::kEvent, kTokBeginVEvent, kTokEndVEvent, "END:VEVENT missing"},
    {"vtodo", Lexer::Open::kTodo, kTokBeginVTodo, kTokEndVTodo, "END:VTODO missing"},
};

// An agent's card is a card.
const ObjectWord& WordOf(Lexer::Open kind) {
    for (const ObjectWord& w : kObjectWords)
        if (w.kind == kind) return w;
    return kObjectWords[0];
}

constexpr char kBadLine[] = "unreadable line skipped";
constexpr char kNulDropped[] = "NUL byte dropped";

}  // namespace

Lexer::Lexer(LexerClient& client, const char* input, size_t length)
    : client_(client), input_(reinterpret_cast<const unsigned char*>(input)), length_(input ? length : 0) {
    contexts_[0] = LexContext::kNormal;
    // A UTF-8 byte-order mark says what the text's 8-bit bytes are.
    if (length_ >= 3 && input_[0] == 0xEF && input_[1] == 0xBB && input_[2] == 0xBF) {
        position_ = 3;
        utf8_default_ = true;
    }
}

Lexer::~Lexer() {
    free(token_);
    free(base64_);
    for (WordSlot& slot : words_) free(slot.text);
}

// ---- Bytes ----------------------------------------------------------------------

size_t Lexer::After(size_t at) const {
    const unsigned char c = input_[at];
    if (c == '\r' || c == '\n') {
        const unsigned char pair = c == '\r' ? '\n' : '\r';
        if (at + 1 < length_ && input_[at + 1] == pair) return at + 2;
    }
    return at + 1;
}

int Lexer::Peek(size_t ahead) const {
    size_t at = position_;
    for (; ahead > 0; --ahead) {
        if (at >= length_) return kEof;
        at = After(at);
    }
    return ByteAt(at);
}

size_t Lexer::SkipBlanksAt(size_t at) const {
    while (IsBlank(ByteAt(at))) ++at;
    return at;
}

// Where the line that holds at ends (its line end, or the end of input).
size_t Lexer::LineEndAt(size_t at) const {
    while (at < length_ && input_[at] != '\r' && input_[at] != '\n') ++at;
    return at;
}

void Lexer::NextLine() {
    Skip();
    ++line_;
}

// ---- Token text -----------------------------------------------------------------

// A NUL cannot stand in a text: it is left out, and the line reported once.
bool Lexer::Append(int c) {
    if (c == 0) {
        if (nul_reported_line_ != line_) client_.OnError(kNulDropped);
        nul_reported_line_ = line_;
        return true;
    }
    if (!Reserve(1)) return false;
    token_[token_length_++] = static_cast<char>(c);
    return true;
}

bool Lexer::Reserve(size_t more) {
    if (token_length_ + more < token_capacity_) return true;
    size_t capacity = token_capacity_ ? token_capacity_ : kFirstTokenCapacity;
    while (token_length_ + more >= capacity) capacity *= 2;
    char* bigger = static_cast<char*>(realloc(token_, capacity));
    if (!bigger) return false;
    token_ = bigger;
    token_capacity_ = capacity;
    return true;
}

// Appends the bytes of a value up to the first one that needs a look of
// its own: a line end, a NUL, and in a compound value ";" and "\"; stop
// names one more (the "=" of quoted-printable).
bool Lexer::AppendRun(int stop) {
    const size_t end = RunEnd(stop);
    const size_t n = end - position_;
    if (n == 0) return true;
    if (!Reserve(n)) return false;
    memcpy(token_ + token_length_, input_ + position_, n);
    token_length_ += n;
    position_ = end;
    return true;
}

size_t Lexer::RunEnd(int stop) const {
    const std::array<bool, 256>& ends = compound_ ? kEndsCompoundRun : kEndsRun;
    size_t end = position_;
    while (end < length_ && !ends[input_[end]] && input_[end] != stop) ++end;
    return end;
}

// Words live only until the parser has acted on their line's name or
// parameter, which is always before the next few words are read.
WCHAR* Lexer::TakeWord(const char* bytes, size_t n) {
    token_length_ = 0;
    WordSlot& slot = words_[next_word_];
    next_word_ = (next_word_ + 1) % kWordSlots;
    if (n + 1 > slot.capacity) {
        auto* bigger = static_cast<WCHAR*>(realloc(slot.text, (n + 1) * 2 * sizeof(WCHAR)));
        if (!bigger) return nullptr;
        slot.text = bigger;
        slot.capacity = (n + 1) * 2;
    }
    DecodeCodePageInto(bytes, n, slot.text);
    return slot.text;
}

WCHAR* Lexer::TakeText(bool utf8) {
    WCHAR* text = DecodeText(token_, token_length_, utf8);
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
}

void Lexer::RestoreContextDepth(size_t depth) {
    if (depth < 1) depth = 1;
    if (depth < depth_) depth_ = depth;
}

bool Lexer::Within(LexContext context) const { return PushedSince(0, context); }

bool Lexer::PushedSince(size_t depth, LexContext context) const {
    for (size_t i = depth; i < depth_; ++i)
        if (contexts_[i] == context) return true;
    return false;
}

bool Lexer::Utf8Text() const { return Within(LexContext::kUtf8) || (utf8_default_ && !Within(LexContext::kCodePage)); }

// ---- Lines outside values ---------------------------------------------------------

Token Lexer::Next(WCHAR** text) {
    *text = nullptr;
    if (ended_) return kTokEnd;
    const Token token = in_values_ ? ValuesToken(text) : LineToken(text);
    if (token == kTokEnd) ended_ = true;
    agent_card_ = false;
    return token;
}

// At the start of a line: an object line, a property line whose name and
// parameters read as a whole, or a line that is skipped and reported.
Token Lexer::LineToken(WCHAR** text) {
    if (queue_get_ < queued_) {
        const Token token = queue_[queue_get_++];
        if (queue_get_ == queued_) queue_get_ = queued_ = 0;
        return token;
    }
    if (in_head_) return HeadToken(text);
    for (;;) {
        SkipBlanks();
        const int c = Peek();
        if (c == '\n') {
            NextLine();
            continue;
        }
        if (c == kEof) {
            CloseAbove(0);  // what the input left open
            return queued_ ? LineToken(text) : kTokEnd;
        }
        bool begin;
        Open kind;
        size_t end;
        if (ObjectLineAt(position_, &begin, &kind, &end)) {
            if (ObjectLine(begin, kind)) {
                position_ = SkipBlanksAt(end);
                if (Peek() != '\n' && Peek() != kEof) SkipBadLine();  // text after the object's name
                return LineToken(text);
            }
        } else if (open_count_ > 0 && IsPropertyHead(position_) && !ObjectLineWithParameters(position_)) {
            in_head_ = true;
            return HeadToken(text);
        }
        SkipBadLine();
    }
}

// BEGIN or END, ":" and an object's name, in any case and with blanks
// around the ":"; end is where the name ends.
bool Lexer::ObjectLineAt(size_t at, bool* begin, Open* kind, size_t* end) const {
    if (!BeginOrEndAt(at, begin, &at)) return false;
    at = SkipBlanksAt(at);
    if (ByteAt(at) != ':') return false;
    return ObjectWordAt(SkipBlanksAt(at + 1), kind, end);
}

// BEGIN or END with parameters before an object's name ("END;X=1:VCARD"):
// neither an object line nor a property, since a property of that name
// could be written back as the object line it is not.
bool Lexer::ObjectLineWithParameters(size_t at) const {
    bool begin;
    if (!BeginOrEndAt(at, &begin, &at)) return false;
    while (ByteAt(at) != ':' && ByteAt(at) != '\n' && ByteAt(at) != kEof) ++at;
    Open kind;
    return ObjectWordAt(SkipBlanksAt(at + 1), &kind, &at);
}

// An object's name (VCARD, VCALENDAR, VEVENT, VTODO) in any case; end is
// where it ends.
bool Lexer::ObjectWordAt(size_t at, Open* kind, size_t* end) const {
    const size_t name = at;
    while (!IsWordDelimiter(ByteAt(at))) ++at;
    for (const ObjectWord& w : kObjectWords) {
        if (EqualsIgnoreCase(input_ + name, at - name, w.word)) {
            *kind = w.kind;
            *end = at;
            return true;
        }
    }
    return false;
}

// A line whose name is BEGIN or END, in any case; end is where the name
// ends.
bool Lexer::BeginOrEndAt(size_t at, bool* begin, size_t* end) const {
    at = SkipBlanksAt(at);
    const int first = LowerAscii(ByteAt(at));
    if (first != 'b' && first != 'e') return false;
    const size_t word = at;
    while (!IsWordDelimiter(ByteAt(at))) ++at;
    if (EqualsIgnoreCase(input_ + word, at - word, "begin"))
        *begin = true;
    else if (EqualsIgnoreCase(input_ + word, at - word, "end"))
        *begin = false;
    else
        return false;
    *end = at;
    return true;
}

// A name that starts with a letter or digit, parameters (an empty one is
// allowed, as is an empty parameter value), then ":". A quote cannot be
// read: vCard 2.1 has no quoted parameter values, and one may hide a ":".
bool Lexer::IsPropertyHead(size_t at) const {
    int c = ByteAt(at);
    if (!IsLetter(c) && !IsDigit(c)) return false;
    auto word = [&] {
        for (c = ByteAt(at); !IsWordDelimiter(c); c = ByteAt(++at))
            if (c == '"') return false;
        return true;
    };
    if (!word()) return false;
    for (;;) {
        at = SkipBlanksAt(at);
        c = ByteAt(at);
        if (c == ':') return true;
        if (c != ';') return false;
        at = SkipBlanksAt(at + 1);
        c = ByteAt(at);
        if (c == ';' || c == ':') continue;  // an empty parameter
        if (IsWordDelimiter(c) || !word()) return false;
        at = SkipBlanksAt(at);
        if (ByteAt(at) == '=') {
            at = SkipBlanksAt(at + 1);
            if (!word()) return false;
        }
    }
}

// Objects nest as the grammar has them: cards and calendars at the top (an
// AGENT's card inside its card), events and tasks in a calendar. A BEGIN
// that cannot nest where it stands ends the objects left open above its
// place; an END ends the objects left open inside its own.
bool Lexer::ObjectLine(bool begin, Open kind) {
    const ObjectWord& word = WordOf(kind);
    if (!begin) {
        size_t i = open_count_;
        while (i > 0 && open_[i - 1] != kind && !(kind == Open::kCard && open_[i - 1] == Open::kAgentCard)) --i;
        if (i == 0) return false;  // nothing of that kind is open
        CloseAbove(i);
        --open_count_;
        Queue(word.end);
        return true;
    }
    if (kind == Open::kCard && agent_card_ && open_count_ > 0 && open_count_ < kMaxOpenObjects) {
        open_[open_count_++] = Open::kAgentCard;
        Queue(kTokBeginAgent);
        return true;
    }
    size_t place = 0;
    if (kind == Open::kEvent || kind == Open::kTodo) {
        place = open_count_;
        while (place > 0 && open_[place - 1] != Open::kCalendar) --place;
        if (place == 0) return false;  // only a calendar holds events and tasks
    }
    if (place >= kMaxOpenObjects) return false;
    CloseAbove(place);
    open_[open_count_++] = kind;
    Queue(word.begin);
    return true;
}

void Lexer::CloseAbove(size_t keep) {
    while (open_count_ > keep) {
        const Open kind = open_[--open_count_];
        const ObjectWord& word = WordOf(kind == Open::kAgentCard ? Open::kCard : kind);
        client_.OnError(word.missing_end);
        Queue(word.end);
    }
}

// The rest of the line and the lines folded onto it.
void Lexer::SkipBadLine() {
    client_.OnError(kBadLine);
    position_ = LineEndAt(position_);
    while (Peek() == '\n' && IsBlank(Peek(1))) {
        NextLine();
        position_ = LineEndAt(position_);
    }
}

// Inside a property's name and parameters, which IsPropertyHead checked.
Token Lexer::HeadToken(WCHAR** text) {
    for (;;) {
        SkipBlanks();
        if (empty_word_) {
            empty_word_ = false;
            *text = TakeWord("", 0);
            return *text ? kTokWord : kTokEnd;
        }
        const int c = Peek();
        if (c == ':') {
            Skip();
            in_head_ = false;
            in_values_ = value_start_ = true;
            return kTokColon;
        }
        if (c == ';') {
            Skip();
            SkipBlanks();
            if (Peek() == ';' || Peek() == ':') continue;  // an empty parameter is left out
            return kTokSemicolon;
        }
        if (c == '=') {
            Skip();
            SkipBlanks();
            empty_word_ = Peek() == ';' || Peek() == ':';
            return kTokEquals;
        }
        const char* bytes;
        size_t n;
        if (!ReadWord(&bytes, &n)) return kTokEnd;
        *text = TakeWord(bytes, n);
        return *text ? kTokWord : kTokEnd;
    }
}

// A word without a NUL (nearly every one) is read where it stands.
bool Lexer::ReadWord(const char** bytes, size_t* n) {
    size_t end = WordEnd(position_);
    if (end == length_ || input_[end] != 0) {
        *bytes = reinterpret_cast<const char*>(input_ + position_);
        *n = end - position_;
        position_ = end;
        return true;
    }
    if (!ReadWordWithNul()) return false;
    *bytes = token_;
    *n = token_length_;
    return true;
}

size_t Lexer::WordEnd(size_t at) const {
    while (at < length_ && input_[at] != 0 && input_[at] != '\r' && !IsWordDelimiter(input_[at])) ++at;
    return at;
}

bool Lexer::ReadWordWithNul() {
    token_length_ = 0;
    for (;;) {
        const size_t end = WordEnd(position_);
        if (end > position_) {
            if (!Reserve(end - position_)) return false;
            memcpy(token_ + token_length_, input_ + position_, end - position_);
            token_length_ += end - position_;
            position_ = end;
        }
        if (position_ == length_ || input_[position_] != 0) return true;
        Append(0);  // reported and left out
        ++position_;
    }
}

// ---- Values ---------------------------------------------------------------------

Token Lexer::ValuesToken(WCHAR** text) {
    if (value_start_) {
        value_start_ = false;
        // A value may start on the line after the ":" when that line
        // continues the property line; otherwise the line end ends an
        // empty value.
        if (Peek() == '\n') {
            if (Within(LexContext::kBase64) && Peek(1) == '\n') {
                // Empty BASE64 data, closed by the empty line at once.
                client_.OnBinaryValue(nullptr, 0);
                return kTokText;
            }
            if (ContinuesValue(After(position_))) NextLine();
        }
    }
    const int c = Peek();
    if (c == kEof || c == '\n') return EndOfLine();
    if (c == ';' && compound_) {
        Skip();
        // A line break right after the semicolon continues the field list
        // when the next line starts with white space.
        SkipBlanks();
        if (Peek() == '\n' && IsBlank(Peek(1))) {
            NextLine();
            SkipBlanks();
        }
        return kTokSemicolon;
    }
    if (Within(LexContext::kBase64)) return ReadBase64();
    if (Within(LexContext::kQuotedPrintable)) return ReadQuotedPrintable(text);
    return ReadPlainValue(text);
}

// The line end after the values, also where the input ends inside them.
Token Lexer::EndOfLine() {
    in_values_ = compound_ = false;
    while (Peek() == '\n') NextLine();
    return kTokLineEnd;
}

// "\;" and "\\" inside a field of a compound value.
bool Lexer::Unescape(int c) {
    if (c != '\\' || !compound_) return false;
    const int next = ByteAt(position_ + 1);
    if (next != ';' && next != '\\') return false;
    position_ += 2;
    Append(next);
    return true;
}

Token Lexer::ReadPlainValue(WCHAR** text) {
    token_length_ = 0;
    SkipBlanks();
    // A value in one run (nearly every one) is decoded where it stands.
    const size_t start = position_;
    const size_t end = RunEnd(0);
    if (EndsValueAt(end)) {
        position_ = end;
        *text = DecodeText(reinterpret_cast<const char*>(input_ + start), end - start, Utf8Text());
        return *text ? kTokText : kTokEnd;
    }
    for (;;) {
        if (!AppendRun(0)) return kTokEnd;
        int c = Peek();
        if (c == kEof || (c == ';' && compound_)) break;
        if (c == '\n') {
            if (!IsBlank(Peek(1))) break;
            // A folded line: the line break and one blank become one blank.
            NextLine();
            c = ' ';
        } else if (Unescape(c)) {
            continue;
        }
        ++position_;
        if (!Append(c)) return kTokEnd;
    }
    *text = TakeText(Utf8Text());
    return *text ? kTokText : kTokEnd;
}

// The value ends at at: the input ends, a field ends, or the line ends and
// the next line does not continue it.
bool Lexer::EndsValueAt(size_t at) const {
    const int c = ByteAt(at);
    return c == kEof || (c == ';' && compound_) || (c == '\n' && !IsBlank(ByteAt(After(at))));
}

// The line that starts at at ends an object ("END:VCARD").
bool Lexer::EndsObjectAt(size_t at) const {
    bool begin;
    Open kind;
    size_t end;
    return ObjectLineAt(at, &begin, &kind, &end) && !begin;
}

// "=" and two hex digits is an escaped byte and "=" before a line end a soft
// line break (unless the next line ends the object or the input: then the
// value ends there); any other "=" is the sender's text and stays as it is.
Token Lexer::ReadQuotedPrintable(WCHAR** text) {
    token_length_ = 0;
    for (;;) {
        if (!AppendRun('=')) return kTokEnd;
        int c = Peek();
        if (c == kEof || c == '\n' || (c == ';' && compound_)) break;
        if (Unescape(c)) continue;
        ++position_;
        if (c == '=') {
            if (Peek() == '\n') {
                const size_t next = After(position_);
                if (ByteAt(next) == kEof || EndsObjectAt(next)) break;
                position_ = next;
                ++line_;
                continue;
            }
            const int high = HexValue(Peek());
            const int low = high >= 0 ? HexValue(Peek(1)) : -1;
            if (low >= 0) {
                position_ += 2;
                c = high * 16 + low;
            }
        }
        if (!Append(c)) return kTokEnd;
    }
    *text = TakeText(Utf8Text());
    return *text ? kTokText : kTokEnd;
}

// BASE64 data runs up to an empty line, up to the first line that does not
// continue it (many writers leave out the empty line) or up to the end of
// input; the bytes become the current property's value. The line end after
// the data is left for LINE_END.
Token Lexer::ReadBase64() {
    // The buffer stays for the next data of the parse (the value is a copy).
    size_t size = 0;
    int quad[4];
    int held = 0;
    int pads = 0;
    // Four characters give up to three bytes ("=" lowers the count).
    auto emit = [&] {
        held = 0;
        const int count = pads < 3 ? 3 - pads : 0;
        if (size + count > base64_capacity_) {
            const size_t capacity = base64_capacity_ ? base64_capacity_ * 4 : kFirstBase64Capacity;
            BYTE* bigger = capacity <= UINT_MAX ? static_cast<BYTE*>(realloc(base64_, capacity)) : nullptr;
            if (!bigger) {
                client_.OnError("out of memory while processing BASE64 data\n");
                return;  // this group is lost; reading goes on
            }
            base64_ = bigger;
            base64_capacity_ = capacity;
        }
        const unsigned bits = (quad[0] << 18) | (quad[1] << 12) | (quad[2] << 6) | quad[3];
        const BYTE bytes[3] = {static_cast<BYTE>(bits >> 16), static_cast<BYTE>(bits >> 8), static_cast<BYTE>(bits)};
        for (int i = 0; i < count; ++i) base64_[size++] = bytes[i];
    };
    for (;;) {
        // Digits in a row, the bulk of the data: whole groups of four at
        // once while no "=" has cut the count and the buffer has room.
        for (;;) {
            while (held == 0 && pads == 0 && position_ + 4 <= length_ && size + 3 <= base64_capacity_) {
                const unsigned char* at = input_ + position_;
                const int a = kBase64Values[at[0]], b = kBase64Values[at[1]];
                const int c = kBase64Values[at[2]], d = kBase64Values[at[3]];
                if ((a | b | c | d) < 0) break;
                const unsigned bits = (a << 18) | (b << 12) | (c << 6) | d;
                base64_[size] = static_cast<BYTE>(bits >> 16);
                base64_[size + 1] = static_cast<BYTE>(bits >> 8);
                base64_[size + 2] = static_cast<BYTE>(bits);
                size += 3;
                position_ += 4;
            }
            const int v = position_ < length_ ? kBase64Values[input_[position_]] : -1;
            if (v < 0) break;
            ++position_;
            quad[held++] = v;
            if (held == 4) emit();
        }
        const int c = Peek();
        if (c == kEof) break;
        if (c == '\n') {
            if (!ContinuesBase64(After(position_))) break;
            NextLine();
            continue;
        }
        ++position_;
        if (IsBlank(c)) continue;
        if (c != '=') {
            client_.OnError("bad BASE64 data skipped");
            SkipBase64Text();
            return kTokText;
        }
        ++pads;
        quad[held++] = 0;
        if (held == 4) emit();
    }
    client_.OnBinaryValue(base64_, static_cast<UINT>(size));
    return kTokText;
}

// The line that starts at at continues BASE64 text: it is folded (starts
// with white space) or holds only BASE64 characters.
bool Lexer::ContinuesBase64(size_t at) const {
    if (IsBlank(ByteAt(at))) return true;
    size_t n = at;
    for (int c = ByteAt(n); c != '\n' && c != kEof; c = ByteAt(++n))
        if (!IsBlank(c) && c != '=' && Base64Value(c) < 0) return false;
    return n > at;
}

// The line that starts at at continues the current value.
bool Lexer::ContinuesValue(size_t at) const {
    return IsBlank(ByteAt(at)) || (Within(LexContext::kBase64) && ContinuesBase64(at));
}

// After a bad character: the rest of the BASE64 text is dropped, up to its
// last line.
void Lexer::SkipBase64Text() {
    for (int c = Peek(); c != kEof; c = Peek()) {
        if (c == '\n') {
            if (!ContinuesBase64(After(position_))) return;
            ++line_;
        }
        Skip();
    }
}

}  // namespace vobject
