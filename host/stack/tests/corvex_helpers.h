// Helpers for tests of the stack core through its interfaces.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "corvex.h"
#include "host_testing/device.h"
#include "host_testing/stack_script.h"

namespace stack_test {

constexpr DWORD kWaitMs = 5000;  // a generous bound; waits end on events

// Holds an interface from a get call and releases it at the end.
template <typename I, DWORD (*Get)(I**, DWORD), DWORD (*Release)(I*)>
class Held {
public:
    Held() { EXPECT_EQ(Get(&p_, 0), 0u); }
    ~Held() {
        if (p_ != nullptr) Release(p_);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    I* operator->() const { return p_; }
    I* get() const { return p_; }
    // Releases now (as its holder would); the pointer is forgotten.
    DWORD ReleaseNow() {
        DWORD result = Release(p_);
        p_ = nullptr;
        return result;
    }

private:
    I* p_ = nullptr;
};

using HeldRfc = Held<IRfc, GetRfcInterface, ReleaseRfcInterface>;
using HeldBtv = Held<IBtv, GetBtvInterface, ReleaseBtvInterface>;
using HeldHci = Held<IHci, GetHciInterface, ReleaseHciInterface>;
using HeldL2c = Held<IL2c, GetL2cInterface, ReleaseL2cInterface>;
using HeldSdpClient = Held<ISdpClient, GetSdpClientInterface, ReleaseSdpClientInterface>;
using HeldSdpServer = Held<ISdpServer, GetSdpServerInterface, ReleaseSdpServerInterface>;

// The next primitive for an RFCOMM user, waiting for it; null when none comes.
inline std::unique_ptr<CRfcCommand> NextPrimitive(IRfc* rfc, DWORD handle) {
    if (rfc->Wait(handle, nullptr, kWaitMs) != 0) return nullptr;
    DWORD primitive = 0, service = 0;
    CRfcCommand* message = nullptr;
    if (rfc->Receive(handle, &primitive, &service, &message) != 0) return nullptr;
    return std::unique_ptr<CRfcCommand>(message);
}

// Expects the next primitive to be of the named class.
inline std::unique_ptr<CRfcCommand> Expect(IRfc* rfc, DWORD handle, const char16_t* className) {
    std::unique_ptr<CRfcCommand> message = NextPrimitive(rfc, handle);
    EXPECT_TRUE(message != nullptr && message->IsA(className))
        << "expected " << std::string(className, className + std::char_traits<char16_t>::length(className));
    return message;
}

// Threads that ran something, collected for checks from the test thread.
class ThreadLog {
public:
    void Note(DWORD value) {
        std::lock_guard<std::mutex> lock(mutex_);
        values_.push_back(value);
        threads_.push_back(GetCurrentThreadId());
    }
    std::vector<DWORD> Values() {
        std::lock_guard<std::mutex> lock(mutex_);
        return values_;
    }
    bool AllOffThread(DWORD thread) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (DWORD t : threads_)
            if (t == thread) return false;
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<DWORD> values_;
    std::vector<DWORD> threads_;
};

}  // namespace stack_test
