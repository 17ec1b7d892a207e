// Stand-ins for windows of programs outside the system, or not built yet,
// that the system's programs talk to: Nodeward's main window ("Device
// Manager" / "Device Manager") and the device window ("ListviewWClass" /
// "Bluetooth Devices"). Each runs on a thread of its own in a simulated
// process of its own, records every message its procedure is given
// (WM_COPYDATA with its payload), answers from a script, and can refuse
// WM_CLOSE as a busy program does.
//
//   host_testing::StandInWindow nodeward = host_testing::StandInWindow::DeviceManager();
//   nodeward.RefuseClose(true);
//   ... the program under test sends WM_CLOSE ...
//   EXPECT_TRUE(nodeward.WaitFor(WM_CLOSE));
//   EXPECT_TRUE(IsWindow(nodeward.hwnd()));
#pragma once

#include <windows.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host_testing/window_driver.h"

namespace host_testing {

class StandInWindow {
public:
    // What the window procedure was given. For WM_COPYDATA, the record's
    // dwData and a copy of its bytes.
    struct Received {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        ULONG_PTR copyDataCode = 0;
        std::vector<BYTE> payload;
    };

    // A top-level window of this class and title in a new process named
    // `process_name`.
    StandInWindow(std::u16string class_name, std::u16string title, std::u16string process_name);
    // Destroys the window (when it still exists) and ends its process.
    ~StandInWindow();
    StandInWindow(const StandInWindow&) = delete;
    StandInWindow& operator=(const StandInWindow&) = delete;

    static std::unique_ptr<StandInWindow> DeviceManager();  // Nodeward's main window
    static std::unique_ptr<StandInWindow> DeviceWindow();   // the device window

    HWND hwnd() const { return hwnd_; }
    DWORD process_id() const { return thread_.process_id(); }
    DWORD thread_id() const { return thread_.thread_id(); }

    // WM_CLOSE is answered 0 and the window stays, while refusing.
    void RefuseClose(bool refuse);
    // The procedure answers `message` with `result` (WM_COPYDATA default TRUE, others 0).
    void Answer(UINT message, LRESULT result);

    std::vector<Received> received() const;
    // The messages of one kind received, in order.
    std::vector<Received> ReceivedOf(UINT message) const;
    // Waits (real time) until `count` messages of this kind have arrived.
    bool WaitFor(UINT message, size_t count = 1, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Whether the window still exists.
    bool Alive() const;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    std::u16string class_name_;
    UiThread thread_;
    HWND hwnd_ = nullptr;
    mutable std::mutex lock_;
    std::vector<Received> received_;
    std::map<UINT, LRESULT> answers_;
    bool refuse_close_ = false;
};

}  // namespace host_testing
