#include "tour_user.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

#include "commands.h"
#include "gdi/gdi_services.h"
#include "window/window_services.h"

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

void Press(HWND window, int id) {
    if (HWND button = GetDlgItem(window, id))
        SendMessageW(button, BM_CLICK, 0, 0);
    else
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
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
        seen_.clear();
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

std::vector<std::u16string> TourUser::Seen() {
    std::lock_guard<std::mutex> guard(lock_);
    return seen_;
}

std::vector<TourUser::Box> TourUser::Boxes() {
    std::lock_guard<std::mutex> guard(lock_);
    return boxes_;
}

std::filesystem::path TourUser::Snap(const std::string& name) {
    host::RepaintScreen();
    return Keep(name, host::CaptureScreen());
}

std::filesystem::path TourUser::Keep(const std::string& name, const host::Picture& picture) {
    // The step and the watcher both take pictures: one counter, taken only
    // for a picture that is kept, numbers them without gaps or repeats.
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02d-", ++count_);
    std::filesystem::path file = pictures_ / (prefix + name + ".png");
    return host::WritePng(file.string(), picture) ? file : std::filesystem::path();
}

void TourUser::Watch() {
    while (!stop_) {
        for (const host::WindowSnapshot& w : host::SnapshotWindows()) {
            if (w.parent != nullptr || !(w.style & WS_VISIBLE) || w.text.empty()) continue;
            {
                std::lock_guard<std::mutex> guard(lock_);
                if (!known_.insert(w.hwnd).second) continue;
                seen_.push_back(w.text);
            }
            // A window that went before its picture was taken leaves none.
            host::RepaintScreen();
            host::Picture picture = host::CaptureScreen();
            if (!IsWindow(w.hwnd)) continue;
            Keep(step_ + "-" + FileWord(w.text), picture);
            Act(w.hwnd, w.text);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void TourUser::Act(HWND window, const std::u16string& title) {
    int box_button = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto open = std::find_if(openBoxes_.begin(), openBoxes_.end(), [&](const auto& b) { return b.first == title; });
        if (open != openBoxes_.end()) {
            box_button = open->second;
            openBoxes_.erase(open);
        }
    }
    if (box_button != 0) {
        Press(window, box_button);
    } else if (title == kPickerTitle) {
        PickDevice(window);
    } else if (title == kPinTitle) {
        SetDlgItemTextW(window, kPinEdit, pin_.c_str());
        Press(window, IDOK);
    } else {
        for (const Answer& answer : answers_)
            if (answer.title == title) answer.act(window);
    }
}

void TourUser::PickDevice(HWND picker) {
    HWND list = GetDlgItem(picker, kDeviceList);
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        WCHAR line[256] = {};
        if (SendMessageW(list, LB_GETTEXTLEN, i, 0) >= 255) continue;
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
        if (std::u16string(line).find(pick_) != std::u16string::npos) {
            SendMessageW(list, LB_SETCURSEL, i, 0);
            Press(picker, IDOK);
            return;
        }
    }
    Press(picker, IDCANCEL);  // the far handheld is not listed: the step's check says so
}

}  // namespace handheld
