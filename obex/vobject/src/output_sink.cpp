/*
 * Text and bytes all pass through PutByte, which writes to the file or stores in memory, enlarging
 * the buffer only when the caller gave none. Once a byte finds no room, later ones are dropped and
 * Finish returns null. Finish comes last, since it gives a grown buffer away.
 */
#include "output_sink.h"

#include <cstdlib>

#include "charset.h"

namespace vobject {

namespace {
constexpr size_t kGrowStep = 256;
}

OutputSink::OutputSink(char* buffer, int capacity)
    : buffer_(buffer), limit_(buffer && capacity > 0 ? static_cast<size_t>(capacity) : 0), grows_(!buffer) {}

OutputSink::~OutputSink() {
    if (grows_) free(buffer_);
}

bool OutputSink::Grow() {
    // A failed realloc leaves the old block intact, so buffer_ still holds it for the destructor
    // to free.
    char* bigger = static_cast<char*>(realloc(buffer_, limit_ + kGrowStep));
    if (!bigger) return false;
    buffer_ = bigger;
    limit_ += kGrowStep;
    return true;
}

void OutputSink::PutByte(char byte) {
    if (file_) {
        fputc(static_cast<unsigned char>(byte), file_);
        return;
    }
    if (failed_) return;
    // One byte is always kept free for the terminating NUL.
    if (length_ + 1 >= limit_ && !(grows_ && Grow())) {
        // In a fixed buffer of 4, the fourth byte finds 3 + 1 >= 4 and fails.
        failed_ = true;
        return;
    }
    buffer_[length_++] = byte;
}

void OutputSink::PutUnit(WCHAR unit) {
    char byte;
    if (unit == u'\n') PutByte('\r');
    if (CodePageByte(unit, &byte)) PutByte(byte);
}

void OutputSink::PutBytes(std::string_view bytes) {
    for (char byte : bytes) {
        if (byte == '\n') PutByte('\r');
        PutByte(byte);
    }
}

void OutputSink::PutText(const WCHAR* text) {
    if (!text) return;
    while (*text) PutUnit(*text++);
}

void OutputSink::PutAscii(const char* text) {
    while (*text) PutUnit(static_cast<WCHAR>(static_cast<unsigned char>(*text++)));
}

char* OutputSink::Finish(int* length) {
    if (length) *length = static_cast<int>(length_);
    if (failed_) return nullptr;
    // Nothing written means no buffer yet; growing here yields an empty string instead of null.
    if (grows_ && !buffer_ && !Grow()) return nullptr;
    if (limit_ == 0) return nullptr;  // no room even for the NUL
    buffer_[length_] = 0;
    char* result = buffer_;
    if (grows_) buffer_ = nullptr;  // the caller owns it now
    return result;
}

}  // namespace vobject
