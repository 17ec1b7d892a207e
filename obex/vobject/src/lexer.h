// The vCard/vCalendar lexer: bytes from memory with line ends normalised,
// tokens by lexical context (property lines, values, quoted-printable,
// BASE64). It hands the parser only lines that read as a whole: a line it
// cannot read is skipped and reported, an object left open is closed and
// reported, so one bad line never costs the cards around it.
#pragma once

#include <windows.h>

namespace vobject {

// Terminals, in the order of the parser's tables.
enum Token : int {
    kTokEnd = 0,
    kTokError,  // the parser's error token; never produced by the lexer
    kTokWord,
    kTokText,
    kTokColon,
    kTokSemicolon,
    kTokEquals,
    kTokLineEnd,
    kTokBeginVCard,
    kTokEndVCard,
    kTokBeginVCalendar,
    kTokEndVCalendar,
    kTokBeginVEvent,
    kTokEndVEvent,
    kTokBeginVTodo,
    kTokEndVTodo,
    kTokBeginAgent,  // BEGIN:VCARD of a card that is an AGENT property's value
};

// kCodePage: a CHARSET that names an 8-bit code page, which outranks a
// UTF-8 byte-order mark at the start of the input.
enum class LexContext { kNormal, kVCard, kVEvent, kVTodo, kValues, kBase64, kQuotedPrintable, kUtf8, kCodePage };

// Receives what the lexer cannot return as a token: decoded BASE64 data
// (for the current property) and error texts.
class LexerClient {
public:
    virtual void OnBinaryValue(const BYTE* data, UINT size) = 0;
    virtual void OnError(const char* message) = 0;

protected:
    ~LexerClient() = default;
};

class Lexer {
public:
    static constexpr int kEof = -1;
    static constexpr size_t kMaxContexts = 10;
    // Objects open at once (the parser's object stack holds as many).
    static constexpr size_t kMaxOpenObjects = 10;

    Lexer(LexerClient& client, const char* input, size_t length);
    ~Lexer();
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;

    // The next token, with its text decoded: a TEXT carries a heap text
    // (malloc) that the caller frees, decoded by the charset in force; a
    // WORD (a name or a parameter) carries a text through the code page
    // that the lexer owns and keeps for the next kWordSlots - 1 words.
    Token Next(WCHAR** text);
    static constexpr size_t kWordSlots = 4;

    // A push on a full stack is reported and dropped.
    void PushContext(LexContext context);
    size_t ContextDepth() const { return depth_; }
    // Pops back to a depth taken earlier; never below the normal context.
    void RestoreContextDepth(size_t depth);
    // The context stands anywhere in the stack.
    bool Within(LexContext context) const;
    // The context stands anywhere above the given depth (top included).
    bool PushedSince(size_t depth, LexContext context) const;

    // The next BEGIN:VCARD opens the card of an AGENT property whose value
    // follows on the next lines; any other token first cancels this.
    void ExpectAgentCard() { agent_card_ = true; }
    // The property being read splits its value into fields at ";" (N, ADR,
    // ORG...): there "\;" is a semicolon inside a field and "\\" a
    // backslash. Any other value is one text up to its line end.
    void SetCompoundValue(bool compound) { compound_ = compound; }
    // Values are UTF-8: under CHARSET=UTF-8, or after a UTF-8 byte-order
    // mark unless a code-page CHARSET says otherwise.
    bool Utf8Text() const;

    int line() const { return line_; }

    enum class Open { kCard, kAgentCard, kCalendar, kEvent, kTodo };

private:
    // Bytes; CR LF, a lone CR and LF CR each read as one LF.
    int ByteAt(size_t at) const {
        if (at >= length_) return kEof;
        const unsigned char c = input_[at];
        return c == '\r' ? '\n' : c;
    }
    size_t After(size_t at) const;
    int Peek() const { return ByteAt(position_); }
    int Peek(size_t ahead) const;
    void Skip() {
        if (position_ < length_) position_ = After(position_);
    }
    size_t SkipBlanksAt(size_t at) const;
    void SkipBlanks() { position_ = SkipBlanksAt(position_); }
    size_t LineEndAt(size_t at) const;
    void NextLine();

    // Token text.
    bool Append(int c);
    bool Reserve(size_t more);
    bool AppendRun(int stop);
    size_t RunEnd(int stop) const;
    WCHAR* TakeText(bool utf8);
    WCHAR* TakeWord(const char* bytes, size_t n);

    // Lines outside values.
    Token LineToken(WCHAR** text);
    Token HeadToken(WCHAR** text);
    bool ReadWord(const char** bytes, size_t* n);
    size_t WordEnd(size_t at) const;
    bool ReadWordWithNul();
    bool IsPropertyHead(size_t at) const;
    bool ObjectLineAt(size_t at, bool* begin, Open* kind, size_t* end) const;
    bool BeginOrEndAt(size_t at, bool* begin, size_t* end) const;
    bool ObjectLineWithParameters(size_t at) const;
    bool ObjectWordAt(size_t at, Open* kind, size_t* end) const;
    bool ObjectLine(bool begin, Open kind);
    void CloseAbove(size_t keep);
    void SkipBadLine();
    void Queue(Token token) { queue_[queued_++] = token; }

    // Values.
    Token ValuesToken(WCHAR** text);
    Token EndOfLine();
    Token ReadPlainValue(WCHAR** text);
    bool EndsValueAt(size_t at) const;
    Token ReadQuotedPrintable(WCHAR** text);
    bool Unescape(int c);
    bool EndsObjectAt(size_t at) const;
    Token ReadBase64();
    bool ContinuesBase64(size_t at) const;
    bool ContinuesValue(size_t at) const;
    void SkipBase64Text();

    LexerClient& client_;
    const unsigned char* input_;
    size_t length_;
    size_t position_ = 0;

    LexContext contexts_[kMaxContexts];
    size_t depth_ = 1;  // entries in use; entry 0 is the normal context

    Open open_[kMaxOpenObjects];
    size_t open_count_ = 0;
    // Tokens decided ahead: the ENDs of objects left open, then a BEGIN.
    Token queue_[kMaxOpenObjects + 1];
    size_t queued_ = 0;
    size_t queue_get_ = 0;

    char* token_ = nullptr;
    size_t token_length_ = 0;
    size_t token_capacity_ = 0;

    struct WordSlot {
        WCHAR* text = nullptr;
        size_t capacity = 0;  // units
    };
    WordSlot words_[kWordSlots];
    size_t next_word_ = 0;

    BYTE* base64_ = nullptr;  // decoded BASE64 data
    size_t base64_capacity_ = 0;

    int line_ = 1;
    int nul_reported_line_ = 0;
    bool ended_ = false;        // the token stream has ended
    bool in_head_ = false;      // between a property's name and its ":"
    bool empty_word_ = false;   // an "=" with nothing after it: an empty WORD follows
    bool in_values_ = false;    // after the ":" up to the line end
    bool value_start_ = false;  // the values have just begun
    bool agent_card_ = false;
    bool compound_ = false;
    bool utf8_default_ = false;  // the input began with a UTF-8 byte-order mark
};

}  // namespace vobject
