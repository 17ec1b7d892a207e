/*
 * Polls the window list on a background thread, takes a picture of each new titled top-level
 * window and answers the two dialogs it knows. Start hands the thread its step name and answers
 * and notes the windows already open; Stop ends and joins it. The lock covers the known windows
 * and the seen titles. The step name and the answers are read without it, so they may change only
 * while no thread runs.
 */
#include "tour_user.h"

#include <chrono>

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

// "Bluetooth PIN" becomes "bluetooth-pin". The cast matters because isalnum is undefined for
// negative char values.
std::string FileWord(const std::u16string& title) {
    std::string word;
    for (char c : Narrow(title))
        word += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '-';
    return word.empty() ? "window" : word;
}

}  // namespace

void TourUser::Start(const std::string& step, const std::u16string& pick_address, const std::u16string& pin) {
    Stop();
    step_ = step;
    pick_ = pick_address;
    pin_ = pin;
    {
        std::lock_guard<std::mutex> guard(lock_);
        seen_.clear();
        for (const host::WindowSnapshot& w : host::SnapshotWindows()) known_.insert(w.hwnd);
    }
    // Stop left this true, and a thread started with it still set would leave Watch at once.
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

std::filesystem::path TourUser::Snap(const std::string& name) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02d-", ++count_);
    std::filesystem::path file = pictures_ / (prefix + name + ".png");
    host::RepaintScreen();
    return host::WritePng(file.string(), host::CaptureScreen()) ? file : std::filesystem::path();
}

void TourUser::Watch() {
    while (!stop_) {
        for (const host::WindowSnapshot& w : host::SnapshotWindows()) {
            // A window that is hidden or untitled is not marked as known here, so a later round
            // still picks it up once it is shown with a title.
            if (w.parent != nullptr || !(w.style & WS_VISIBLE) || w.text.empty()) continue;
            {
                std::lock_guard<std::mutex> guard(lock_);
                if (!known_.insert(w.hwnd).second) continue;
                seen_.push_back(w.text);
            }
            // A moment for the new window to fill its controls before its picture.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            Snap(step_ + "-" + FileWord(w.text));
            Answer(w.hwnd, w.text);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void TourUser::Answer(HWND window, const std::u16string& title) {
    if (title == kPickerTitle) {
        HWND list = GetDlgItem(window, kDeviceList);
        LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            WCHAR line[256] = {};
            // A line of 254 characters and its null fit the buffer; lines of 255 or more are
            // passed over.
            if (SendMessageW(list, LB_GETTEXTLEN, i, 0) >= 255) continue;
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
            if (std::u16string(line).find(pick_) != std::u16string::npos) {
                SendMessageW(list, LB_SETCURSEL, i, 0);
                SendMessageW(GetDlgItem(window, IDOK), BM_CLICK, 0, 0);
                return;
            }
        }
        // No line holds the wanted address, so the picker is cancelled rather than left open.
        SendMessageW(GetDlgItem(window, IDCANCEL), BM_CLICK, 0, 0);
    } else if (title == kPinTitle) {
        SetDlgItemTextW(window, kPinEdit, pin_.c_str());
        SendMessageW(GetDlgItem(window, IDOK), BM_CLICK, 0, 0);
    }
}

}  // namespace handheld
