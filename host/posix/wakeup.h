// A descriptor that one thread signals to end another's wait on a poll set
// (an eventfd): signals add up until the waiter drains them.
#pragma once

#include "posix/unique_fd.h"

namespace host::posix {

class Wakeup {
public:
    Wakeup();
    bool Valid() const { return fd_.Valid(); }
    int Fd() const { return fd_.Get(); }
    void Signal();
    // Takes every signal so far; false when there was none.
    bool Drain();

private:
    UniqueFd fd_;
};

}  // namespace host::posix
