/*
 * Queues scripted answers to the application library's picker and PIN questions, through a control
 * interface that the library exports. Construction binds the interface and resets it, each method
 * queues one answer, and destruction resets it again, so a script starts and ends with a reset.
 */
#include "host_testing/quorl_script.h"

#include <cstdio>
#include <cstdlib>

namespace host_testing {
namespace {

using quorl_control::Answer;

quorl_control::IQuorlControl* Bind() {
    // One library per handheld: the module already loaded is the one found by name.
    HMODULE library = LoadLibraryW(u"Quorl.dll");
    auto entry = library != nullptr
                     ? reinterpret_cast<PFN_HOST_QUORL_CONTROL>(GetProcAddress(library, "HostQuorlControl"))
                     : nullptr;
    // Null both when the module did not load and when it lacks the export, so one check covers
    // both.
    if (entry == nullptr) {
        fprintf(stderr, "QuorlScript: the application library (Quorl) cannot be loaded\n");
        abort();
    }
    return entry();
}

}  // namespace

QuorlScript::QuorlScript() : control_(Bind()) { control_->Reset(); }

QuorlScript::~QuorlScript() { control_->Reset(); }

void QuorlScript::Pick(const std::u16string& address) { control_->QueuePickerAnswer({Answer::Kind::kPick, address}); }

void QuorlScript::CancelPicker() { control_->QueuePickerAnswer({Answer::Kind::kCancel, {}}); }

void QuorlScript::Pin(const std::u16string& pin) { control_->QueuePinAnswer({Answer::Kind::kPin, pin}); }

void QuorlScript::CancelPin() { control_->QueuePinAnswer({Answer::Kind::kCancel, {}}); }

}  // namespace host_testing
