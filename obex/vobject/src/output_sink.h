// Where the writer's bytes go: an open file, a caller's fixed buffer or a
// buffer the sink grows. Units pass through PutUnit (code page 1252);
// values come as bytes already encoded for their charset. Line ends are
// CR LF.
#pragma once

#include <windows.h>

#include <string_view>

namespace vobject {

class OutputSink {
public:
    explicit OutputSink(FILE* file) : file_(file) {}
    // buffer null: the sink allocates and grows its own buffer.
    OutputSink(char* buffer, int capacity);
    ~OutputSink();
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    // LF becomes CR LF; a unit the code page cannot show as one byte is dropped.
    void PutUnit(WCHAR unit);
    void PutText(const WCHAR* text);
    void PutAscii(const char* text);
    // Bytes as they are, except that LF becomes CR LF.
    void PutBytes(std::string_view bytes);
    void PutLineEnd() { PutUnit(u'\n'); }

    // Memory output: NUL-terminates the bytes and hands the buffer over (null
    // when the output failed). length receives the bytes stored.
    char* Finish(int* length);

private:
    void PutByte(char byte);
    bool Grow();

    FILE* file_ = nullptr;
    char* buffer_ = nullptr;
    size_t length_ = 0;
    size_t limit_ = 0;
    bool grows_ = false;
    bool failed_ = false;
};

}  // namespace vobject
