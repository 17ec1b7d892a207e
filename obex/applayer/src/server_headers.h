// A header value that arrives in chunks, gathered whole before it is read
// (chunk edges follow the peer's radio frames and may split a character).
#pragma once

#include <windows.h>

#include <cstring>

namespace obapp {

template <size_t Capacity>
class GatheredHeader {
public:
    // A header of `total` value bytes starts; false when it is larger than
    // the field it is for.
    bool Start(WORD total) {
        total_ = total;
        size_ = 0;
        return total <= Capacity;
    }
    // Adds a chunk; true once the value is whole.
    bool Add(const BYTE* bytes, WORD length) {
        if (length > total_ - size_) length = static_cast<WORD>(total_ - size_);
        if (length) memcpy(bytes_ + size_, bytes, length);
        size_ = static_cast<WORD>(size_ + length);
        return size_ == total_;
    }
    const BYTE* bytes() const { return bytes_; }
    WORD size() const { return size_; }

private:
    BYTE bytes_[Capacity];
    WORD total_ = 0;
    WORD size_ = 0;
};

}  // namespace obapp
