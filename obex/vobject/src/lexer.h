// The vCard/vCalendar lexer: bytes from memory or a file, line ends
// normalised, tokens by lexical context (property lines, values,
// quoted-printable, BASE64).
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

enum class LexContext { kNormal, kVCard, kVEvent, kVTodo, kValues, kBase64, kQuotedPrintable, kUtf8 };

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

    Lexer(LexerClient& client, const char* input, size_t length);
    Lexer(LexerClient& client, FILE* file);
    ~Lexer();
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;

    // The next token; a WORD or TEXT may carry a heap text (malloc), which
    // the caller frees.
    Token Next(char** text);

    // A push on a full stack is reported and dropped.
    void PushContext(LexContext context);
    size_t ContextDepth() const { return depth_; }
    // Pops back to a depth taken earlier; never below the normal context.
    void RestoreContextDepth(size_t depth);
    // Within a context: it stands below the top of the stack.
    bool Within(LexContext context) const;
    // The context stands anywhere above the given depth (top included).
    bool PushedSince(size_t depth, LexContext context) const;

    // The next BEGIN:VCARD opens the card of an AGENT property whose value
    // follows on the next lines; any other token first cancels this.
    void ExpectAgentCard() { agent_card_ = true; }

    int line() const { return line_; }

private:
    // Bytes.
    int RawByte();
    int SourceByte();
    int Peek(size_t ahead = 0);
    void Skip();
    void PushBack(int c);
    void SkipBlanks();

    // Token text.
    bool Append(int c);
    char* TakeText();

    Token NormalToken(char** text);
    Token ValuesToken(char** text);
    Token BeginOrEnd(bool begin, char** text);
    bool ReadWord();
    Token ReadPlainValue(char** text);
    Token ReadQuotedPrintable(char** text);
    Token ReadBase64();
    bool ContinuesBase64(size_t ahead);
    bool ContinuesValue(size_t ahead);
    void SkipBase64Text();

    LexerClient& client_;
    const char* input_ = nullptr;
    size_t length_ = 0;
    size_t position_ = 0;
    FILE* file_ = nullptr;
    int pending_raw_;  // one raw byte read ahead while normalising line ends

    // Look-ahead reaches past the longest name the writer writes (255) and
    // its ":", so a BASE64 continuation line is never taken for a property.
    static constexpr size_t kRingSize = 512;
    int ring_[kRingSize];
    size_t ring_get_ = 0;
    size_t ring_count_ = 0;

    LexContext contexts_[kMaxContexts];
    size_t depth_ = 1;  // entries in use; entry 0 is the normal context

    char* token_ = nullptr;
    size_t token_length_ = 0;
    size_t token_capacity_ = 0;

    int line_ = 1;
    bool ended_ = false;  // the token stream has ended
    bool agent_card_ = false;
    bool value_start_ = false;  // the values context was just entered
};

}  // namespace vobject
