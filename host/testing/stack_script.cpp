/*
 * Scripts the stack core through a control interface that the core exports, and reads back what
 * happened there. A test adds remote devices, lets its code run, then filters the recorded calls
 * or takes what reached a remote channel. The call filters return at once with what is recorded so
 * far, while the Take methods poll until enough has come or time runs out.
 */
#include "host_testing/stack_script.h"

#include <cstdio>
#include <cstdlib>

#include "host_testing/device.h"

namespace host_testing {
namespace {

stack_control::IStackControl* Bind() {
    // The stack core is one per handheld: the module already loaded (linked
    // by the test or loaded by a deliverable) is the one found by name.
    HMODULE core = LoadLibraryW(u"Corvex.dll");
    auto entry =
        core != nullptr ? reinterpret_cast<PFN_HOST_STACK_CONTROL>(GetProcAddress(core, "HostStackControl")) : nullptr;
    if (entry == nullptr) {
        fprintf(stderr, "StackScript: the stack core (Corvex) cannot be loaded\n");
        abort();
    }
    return entry();
}

}  // namespace

StackScript::StackScript() : control_(Bind()) {
    control_->Reset();
    // Turned on after the reset, so recording is on whatever the reset clears.
    control_->RecordCalls(true);
}

StackScript::~StackScript() { control_->Reset(); }

// Keeps the order in which Calls() lists them; an empty result means no such call so far.
std::vector<stack_control::CallRecord> StackScript::CallsTo(const std::string& op) {
    std::vector<stack_control::CallRecord> calls;
    for (auto& call : control_->Calls())
        if (call.op == op) calls.push_back(call);
    return calls;
}

bool StackScript::WaitForCalls(const std::string& op, size_t count, std::chrono::milliseconds timeout) {
    // The timeout must not be negative, since the cast would turn -1 into 0xFFFFFFFF.
    return control_->WaitForCalls(op, count, static_cast<DWORD>(timeout.count()));
}

void StackScript::AddDevice(DWORD lap, BYTE uap, WORD nap, const std::u16string& name, DWORD classOfDevice,
                            std::vector<BYTE> rfcommChannels) {
    stack_control::RemoteDevice device;
    device.lap = lap;
    device.uap = uap;
    device.nap = nap;
    device.name = name;
    device.classOfDevice = classOfDevice;
    device.rfcommChannels = std::move(rfcommChannels);
    control_->AddRemoteDevice(device);
}

std::vector<stack_control::CallRecord> StackScript::BtvCalls(const std::string& op, DWORD type) {
    std::vector<stack_control::CallRecord> calls;
    // The type is matched against the second argument; the size test keeps calls with fewer
    // arguments from being read past their end.
    for (auto& call : CallsTo(op))
        if (call.args.size() >= 2 && call.args[1] == type) calls.push_back(call);
    return calls;
}

namespace {

// Takes until at least `count` came or the time ran out.
template <typename T, typename Take>
std::vector<T> Collect(size_t count, std::chrono::milliseconds timeout, Take take) {
    std::vector<T> collected;
    // The result of the wait is dropped: after a timeout the caller gets what did come, perhaps
    // nothing, and must check the size itself.
    WaitUntil(
        [&] {
            std::vector<T> more = take();
            // Batches add up across polls. With a count of 3, takes of 2, 0 and 2 end the wait,
            // and all four items are returned.
            collected.insert(collected.end(), more.begin(), more.end());
            return collected.size() >= count;
        },
        timeout);
    return collected;
}

}  // namespace

std::vector<stack_control::ModemLines> StackScript::TakeRemoteLines(DWORD lap, BYTE uap, WORD nap, BYTE channel,
                                                                    size_t count, std::chrono::milliseconds timeout) {
    return Collect<stack_control::ModemLines>(count, timeout,
                                              [&] { return control_->TakeRemoteLines(lap, uap, nap, channel); });
}

std::vector<stack_control::RemotePortSettings> StackScript::TakeRemoteSettings(DWORD lap, BYTE uap, WORD nap,
                                                                               BYTE channel, size_t count,
                                                                               std::chrono::milliseconds timeout) {
    return Collect<stack_control::RemotePortSettings>(
        count, timeout, [&] { return control_->TakeRemoteSettings(lap, uap, nap, channel); });
}

}  // namespace host_testing
