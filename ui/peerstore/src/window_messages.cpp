// Delivery of a caller's message to the device window or to the device
// manager, found by class and title; the message is passed on unchanged.
#include "peerstore.h"

#include "module_strings.h"
#include "peerstore_ids.h"

namespace {

// Capacity in characters, terminator included, of both name buffers in FindTarget.
constexpr size_t kWindowNameChars = 256;

// A window is identified by class and title together. The title is a module string, while the
// class is either a literal or a module string.
struct TargetWindow {
    LPCWSTR fixedClass;  // null: the class is string `classId`
    UINT classId;
    UINT titleId;
    bool tellWhenMissing;  // the user is told when the window is missing
};

// The class is given literally, so the 0 in classId is not read.
constexpr TargetWindow kDevicesWindow = {TEXT("ListviewWClass"), 0, IDS_DEVICES_TITLE, false};
// One string resource serves as both class name and title, so changing its text changes both
// search terms.
constexpr TargetWindow kDeviceManager = {nullptr, IDS_DEVICE_MANAGER, IDS_DEVICE_MANAGER, true};

// Both names must match for FindWindowW to return a window. When a target asks for it, the message
// box holds the calling thread until the user closes it, and only then does null reach PostTo or
// SendTo.
HWND FindTarget(const TargetWindow& target) {
    WCHAR className[kWindowNameChars];
    WCHAR title[kWindowNameChars];
    if (target.fixedClass != nullptr)
        wcscpy_s(className, kWindowNameChars, target.fixedClass);
    else
        peerstore::LoadModuleString(target.classId, className, kWindowNameChars);
    peerstore::LoadModuleString(target.titleId, title, kWindowNameChars);
    HWND window = FindWindowW(className, title);
    if (window == nullptr && target.tellWhenMissing) {
        MessageBoxW(nullptr, TEXT("Unable to find Device Manager window."), TEXT("Status"), MB_ICONSTOP | MB_TOPMOST);
    }
    return window;
}

// Returns without waiting for the window to handle the message. FALSE means either that no window
// was found or that PostMessageW could not queue the message.
BOOL PostTo(const TargetWindow& target, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = FindTarget(target);
    return window != nullptr ? PostMessageW(window, message, wParam, lParam) : FALSE;
}

// Waits until the window has processed the message and returns its answer. A window may itself
// answer -1, so that result alone does not prove the window was missing.
LRESULT SendTo(const TargetWindow& target, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND window = FindTarget(target);
    return window != nullptr ? SendMessageW(window, message, wParam, lParam) : -1;
}

}  // namespace

PEERSTORE_API BOOL PostBtDevicesFolderMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return PostTo(kDevicesWindow, message, wParam, lParam);
}

PEERSTORE_API LRESULT SendBtDevicesFolderMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return SendTo(kDevicesWindow, message, wParam, lParam);
}

PEERSTORE_API BOOL PostBtDeviceManagerMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return PostTo(kDeviceManager, message, wParam, lParam);
}

PEERSTORE_API LRESULT SendBtDeviceManagerMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return SendTo(kDeviceManager, message, wParam, lParam);
}
