/*
 * Plays another program's window: a real window, created on a thread that runs under that
 * program's process name, which records its messages and answers them from a table. Proc finds the
 * object behind the window and passes each message to Handle on the window's thread. Tests script
 * and read from their own threads, so lock_ guards the records, the answers and the refusal flag.
 */
#include "host_testing/stand_in_windows.h"

#include "host_testing/device.h"

namespace host_testing {

StandInWindow::StandInWindow(std::u16string class_name, std::u16string title, std::u16string process_name)
    : class_name_(std::move(class_name)), thread_(std::move(process_name)) {
    // The default tells a sender that its data was taken; Answer can replace it.
    answers_[WM_COPYDATA] = TRUE;
    // Windows delivers a window's messages on the thread that created it, so creation has to run
    // there.
    hwnd_ = thread_.Call([&] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = class_name_.c_str();
        RegisterClassW(&wc);  // once per process
        return CreateWindowExW(0, class_name_.c_str(), title.c_str(), WS_OVERLAPPED, 0, 0, 240, 320, nullptr, nullptr,
                               nullptr, this);
    });
}

StandInWindow::~StandInWindow() {
    thread_.Run([this] {
        // Only the owning thread may destroy a window, and an accepted WM_CLOSE may have done so
        // already.
        if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    });
}

std::unique_ptr<StandInWindow> StandInWindow::DeviceManager() {
    return std::make_unique<StandInWindow>(u"Device Manager", u"Device Manager", u"Nodeward.exe");
}

std::unique_ptr<StandInWindow> StandInWindow::DeviceWindow() {
    return std::make_unique<StandInWindow>(u"ListviewWClass", u"Bluetooth Devices", u"Peerview.exe");
}

LRESULT CALLBACK StandInWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<StandInWindow*>(GetWindowLongW(hwnd, GWL_USERDATA));
    // Messages sent before WM_CREATE find no object yet and get default handling, unrecorded.
    if (self == nullptr && message == WM_CREATE) {
        self = static_cast<StandInWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongW(hwnd, GWL_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->Handle(hwnd, message, wParam, lParam);
}

LRESULT StandInWindow::Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Received got{message, wParam, lParam, 0, {}};
    if (message == WM_COPYDATA && lParam != 0) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        got.copyDataCode = data->dwData;
        // The sender's memory is valid only while the message is handled, so the bytes are copied.
        if (data->lpData != nullptr)
            got.payload.assign(static_cast<const BYTE*>(data->lpData),
                               static_cast<const BYTE*>(data->lpData) + data->cbData);
    }
    std::optional<LRESULT> answer;
    bool refuse = false;
    {
        // Released before DefWindowProcW below, which destroys the window on WM_CLOSE and so
        // re-enters Handle on this thread; still holding the lock would deadlock.
        std::lock_guard<std::mutex> guard(lock_);
        received_.push_back(std::move(got));
        if (auto it = answers_.find(message); it != answers_.end()) answer = it->second;
        refuse = refuse_close_;
    }
    // Checked before the scripted answer, so a refusal wins over it; the message is recorded
    // either way.
    if (message == WM_CLOSE && refuse) return 0;
    if (answer) return *answer;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void StandInWindow::RefuseClose(bool refuse) {
    std::lock_guard<std::mutex> guard(lock_);
    refuse_close_ = refuse;
}

void StandInWindow::Answer(UINT message, LRESULT result) {
    std::lock_guard<std::mutex> guard(lock_);
    answers_[message] = result;
}

std::vector<StandInWindow::Received> StandInWindow::received() const {
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
}

std::vector<StandInWindow::Received> StandInWindow::ReceivedOf(UINT message) const {
    std::vector<Received> of;
    // Walks a copy taken under the lock, so new messages may arrive meanwhile.
    for (auto& r : received())
        if (r.message == message) of.push_back(r);
    return of;
}

bool StandInWindow::WaitFor(UINT message, size_t count, std::chrono::milliseconds timeout) const {
    return WaitUntil([&] { return ReceivedOf(message).size() >= count; }, timeout);
}

bool StandInWindow::Alive() const { return IsWindow(hwnd_) != FALSE; }

}  // namespace host_testing
