#include "tour_user.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

#include "commands.h"
#include "gdi/gdi_services.h"
#include "host_testing/window_driver.h"
#include "window/dialog_hooks.h"
#include "window/window_hooks.h"

namespace handheld {
namespace {

// The stand-in application library's dialogs and their controls.
constexpr char16_t kPickerTitle[] = u"Bluetooth Devices";
constexpr char16_t kPinTitle[] = u"Bluetooth PIN";
constexpr int kDeviceList = 101;
constexpr int kPinEdit = 102;

std::string FileWord(const std::u16string& title) {
    std::string word;
    for (char c : Narrow(title))
        word += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '-';
    while (!word.empty() && word.back() == '-') word.pop_back();
    return word.empty() ? "window" : word;
}

// Taps the window's button `id` as the person would; a window whose
// command has no button of its own gets the command.
void Press(HWND window, int id) {
    if (HWND button = GetDlgItem(window, id); button == nullptr || !host_testing::Click(button))
        host_testing::PostCommand(window, id, BN_CLICKED);
}

}  // namespace

TourUser::TourUser(std::filesystem::path pictures) : pictures_(std::move(pictures)) {
    // Boxes stay open for their picture; the watcher presses their default button.
    host::SetMessageBoxHandler(
        [this](HWND, std::u16string text, std::u16string caption, UINT type) { return ShowBox(text, caption, type); });
}

TourUser::~TourUser() {
    Stop();
    host::SetMessageBoxHandler(nullptr);
}

int TourUser::ShowBox(const std::u16string& text, const std::u16string& caption, UINT type) {
    std::printf("  message box \"%s\": %s\n", Narrow(caption).c_str(), Narrow(text).c_str());
    std::fflush(stdout);
    std::lock_guard<std::mutex> guard(lock_);
    boxes_.push_back({caption, text});
    if (!thread_.joinable()) return host::DefaultMessageBoxAnswer(type);  // nobody watches: answered at once
    openBoxes_.emplace_back(caption, host::DefaultMessageBoxAnswer(type));
    return 0;
}

void TourUser::Start(const std::string& step, const std::u16string& pick, const std::u16string& pin,
                     std::vector<Answer> answers) {
    Stop();
    step_ = step;
    pick_ = pick;
    pin_ = pin;
    answers_ = std::move(answers);
    {
        std::lock_guard<std::mutex> guard(lock_);
        boxes_.clear();
        for (const host::WindowSnapshot& w : host::SnapshotWindows()) known_.insert(w.hwnd);
    }
    stop_ = false;
    thread_ = std::thread([this] { Watch(); });
}

void TourUser::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

std::vector<TourUser::Box> TourUser::Boxes() {
    std::lock_guard<std::mutex> guard(lock_);
    return boxes_;
}

std::vector<std::string> TourUser::Pictures() {
    std::lock_guard<std::mutex> guard(lock_);
    return taken_;
}

std::filesystem::path TourUser::Snap(const std::string& name, HWND shown) {
    // A message sent to the window is answered only from its thread's loop:
    // a window still being built or busy is waited for.
    if (shown != nullptr) SendMessageW(shown, WM_NULL, 0, 0);
    host::RepaintScreen();
    return Keep(name, host::CaptureScreen());
}

std::filesystem::path TourUser::Keep(const std::string& name, const host::Picture& picture) {
    // The step and the watcher both take pictures: one count, taken only
    // for a picture that is kept, numbers them without gaps or repeats.
    std::lock_guard<std::mutex> guard(lock_);
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02zu-", taken_.size() + 1);
    std::string file = prefix + name + ".png";
    if (!host::WritePng((pictures_ / file).string(), picture)) return {};
    taken_.push_back(file);
    return pictures_ / file;
}

std::function<void(HWND)> TourUser::AnswerFor(const std::u16string& title) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto open = std::find_if(openBoxes_.begin(), openBoxes_.end(), [&](const auto& b) { return b.first == title; });
        if (open != openBoxes_.end()) {
            int button = open->second;
            openBoxes_.erase(open);
            return [button](HWND box) { Press(box, button); };
        }
    }
    if (title == kPickerTitle) return [this](HWND picker) { PickDevice(picker); };
    if (title == kPinTitle && !pin_.empty())
        return [this](HWND prompt) {
            host_testing::Type(GetDlgItem(prompt, kPinEdit), pin_);
            Press(prompt, IDOK);
        };
    for (const Answer& answer : answers_)
        if (answer.title == title) return answer.act;
    return nullptr;
}

bool TourUser::Settled(HWND window) const {
    // Its loop idle since it was made: drawn, and waiting for the person.
    bool idle = false;
    for (const host_testing::DialogScript::Event& e : dialogs_.events()) {
        if (e.dialog != window) continue;
        if (e.event == host_testing::DialogEvent::kCreated) idle = false;
        if (e.event == host_testing::DialogEvent::kIdle) idle = true;
    }
    return idle;
}

void TourUser::Watch() {
    while (!stop_) {
        for (const host::WindowSnapshot& w : host::SnapshotWindows()) {
            if (w.parent != nullptr || !(w.style & WS_VISIBLE) || w.text.empty()) continue;
            {
                std::lock_guard<std::mutex> guard(lock_);
                if (!known_.insert(w.hwnd).second) continue;
            }
            std::function<void(HWND)> answer = AnswerFor(w.text);
            if (!answer) continue;  // nobody answers it: it goes by itself
            while (!stop_ && IsWindow(w.hwnd) && !Settled(w.hwnd))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!IsWindow(w.hwnd)) continue;
            host::RepaintScreen();
            Keep(step_ + "-" + FileWord(w.text), host::CaptureScreen());
            answer(w.hwnd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void TourUser::PickDevice(HWND picker) {
    HWND list = GetDlgItem(picker, kDeviceList);
    std::vector<std::u16string> items = host_testing::Items(list);
    auto listed = std::find_if(items.begin(), items.end(),
                               [&](const std::u16string& line) { return line.find(pick_) != std::u16string::npos; });
    if (listed == items.end() || !host_testing::ChooseIndex(list, static_cast<int>(listed - items.begin()))) {
        Press(picker, IDCANCEL);  // the far handheld is not listed: the step's check says so
        return;
    }
    Press(picker, IDOK);
}

}  // namespace handheld
