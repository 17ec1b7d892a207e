// Where the writer's bytes go: an open file, a caller's fixed buffer or a
// buffer the sink grows. Every unit the writer emits passes through PutUnit,
// which fixes the encoding of the whole output (code page 1252, CR LF).
#pragma once

#include <windows.h>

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
