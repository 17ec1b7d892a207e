/*
 * Holds the state that the exports, the dialogs and the test control share: the init count,
 * planned failures, queued answers and a record of what was shown. One mutex guards it all, and
 * each public method except Get takes it for its whole access. The lock is not recursive, so a
 * method that holds it must not call another public one. Lists are handed out as copies, which
 * stay valid whatever other threads do next.
 */
#include "library.h"

namespace quorl {

Library& Library::Get() {
    static Library* library = new Library;  // used by stack threads that may outlive static teardown
    return *library;
}

void Library::AddInit() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++inits_;
}

bool Library::RemoveInit() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Without this check an unmatched deinit would take the count below zero.
    if (inits_ == 0) return false;
    return --inits_ == 0;
}

bool Library::Initialized() {
    std::lock_guard<std::mutex> lock(mutex_);
    return inits_ != 0;
}

DWORD Library::OpenInits() {
    std::lock_guard<std::mutex> lock(mutex_);
    return inits_;
}

bool Library::TakeFailure(const std::string& op, DWORD* result) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = failures_.find(op);
    if (it == failures_.end()) return false;
    *result = it->second.result;
    // A planned count of 0 means the failure repeats until it is cleared or replaced. With 2, the
    // first call leaves 1 and the second reaches 0 and erases the entry; the result is copied out
    // beforehand because erasing invalidates the iterator.
    if (it->second.times != 0 && --it->second.times == 0) failures_.erase(it);
    return true;
}

void Library::SetFailure(const std::string& op, DWORD result, DWORD times) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces an earlier plan for the same call, including what was left of its count.
    failures_[op] = {result, times};
}

void Library::ClearFailures() {
    std::lock_guard<std::mutex> lock(mutex_);
    failures_.clear();
}

namespace {

// Takes no lock itself, so the caller must hold the mutex. An empty queue leaves *answer
// untouched.
bool TakeFront(std::deque<quorl_control::Answer>& queue, quorl_control::Answer* answer) {
    if (queue.empty()) return false;
    *answer = queue.front();
    queue.pop_front();
    return true;
}

}  // namespace

bool Library::TakePickerAnswer(quorl_control::Answer* answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    return TakeFront(pickerAnswers_, answer);
}

bool Library::TakePinAnswer(quorl_control::Answer* answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    return TakeFront(pinAnswers_, answer);
}

void Library::QueuePickerAnswer(const quorl_control::Answer& answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    pickerAnswers_.push_back(answer);
}

void Library::QueuePinAnswer(const quorl_control::Answer& answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    pinAnswers_.push_back(answer);
}

size_t Library::UnusedAnswers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pickerAnswers_.size() + pinAnswers_.size();
}

bool Library::ScriptsTheUser() {
    std::lock_guard<std::mutex> lock(mutex_);
    return scriptsTheUser_;
}

void Library::SetScriptsTheUser(bool scripts) {
    std::lock_guard<std::mutex> lock(mutex_);
    scriptsTheUser_ = scripts;
}

void Library::RecordPicker(HWND owner, LPCWSTR prompt, const std::vector<Candidate>& devices) {
    quorl_control::ShownPicker shown;
    shown.owner = owner;
    shown.prompt = prompt != nullptr ? prompt : u"";
    for (const Candidate& c : devices)
        shown.devices.push_back({FormatAddressText(c.address), c.name, c.classOfDevice, c.channel});
    // The entry is built before locking, so the mutex is held just for the append.
    std::lock_guard<std::mutex> lock(mutex_);
    pickers_.push_back(std::move(shown));
}

void Library::RecordPinPrompt(HWND owner, const Candidate& device) {
    std::lock_guard<std::mutex> lock(mutex_);
    pinPrompts_.push_back({owner, FormatAddressText(device.address), device.name});
}

std::vector<quorl_control::ShownPicker> Library::Pickers() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pickers_;
}

std::vector<quorl_control::ShownPinPrompt> Library::PinPrompts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pinPrompts_;
}

void Library::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    inits_ = 0;
    // A reset puts the script in charge with empty queues, so a dialog shown before an answer is
    // queued cancels itself.
    scriptsTheUser_ = true;
    failures_.clear();
    pickerAnswers_.clear();
    pinAnswers_.clear();
    pickers_.clear();
    pinPrompts_.clear();
}

}  // namespace quorl
