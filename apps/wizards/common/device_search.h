// The wizards' device search, favourite and bonding: the user picks a device
// of the wizard's type through Quorl's picker, it becomes the favourite of
// the matching role (asking first when another device holds the role), the
// device window hears of the change, and Quorl says whether the device is
// bonded. Bonding is a step of its own. The results choose the next page
// and the failure page's texts.
#pragma once

#include <windows.h>

#include <string>

#include "quorl.h"

namespace wizards {

// Failure reasons kept between searches.
enum FailureReason : int { kReasonNone = 0, kReasonNothingPicked = 1, kReasonPickerFailed = 4 };

// What one device type searches for and how it talks about it.
struct DeviceKind {
    UINT kindWord;      // string: "phone"
    DWORD classFilter;  // Quorl class filter
    DWORD serviceClass;
    DWORD role;     // FAVORITE_* role bit
    UINT question;  // "%s is currently your favorite ... %s?"
    UINT caption;   // "Favorite Phone"
    UINT notFound;  // reason text for nothing picked
    UINT tooFar;    // cause text for nothing picked
};
// Device types 0 phone, 1 headset, 2 printer, 3 serial device.
const DeviceKind& KindOf(int deviceType);

class DeviceSearch {
public:
    // `strings` holds the program's string table (wizard_strings.h). A
    // wizard that reports a failed bonded test on its own pages asks for no
    // box (`boxOnBondedTestFailure` false).
    DeviceSearch(HINSTANCE strings, int deviceType, bool boxOnBondedTestFailure = true);

    // 1 when a device was picked and its bond could be tested, else 0.
    int Search(HWND owner);
    // 1 when bonded with the picked device, else 0.
    int Bond(HWND owner);
    // The failure page's body as mark-up.
    std::u16string FailureBody() const;

    bool picked() const { return picked_; }
    bool bonded() const { return bonded_; }
    int failureReason() const { return failureReason_; }
    // What the picker answered in the last search (0: it ran).
    DWORD pickerResult() const { return pickerResult_; }
    // A wizard that decides these itself: a phone that bonds on its first
    // connection counts as bonded; a search whose bond could not be tested,
    // or found none, is a failure of its own.
    void SetBonded(bool bonded) { bonded_ = bonded; }
    void SetFailureReason(int reason) { failureReason_ = reason; }
    const QrDeviceInfo& device() const { return device_; }

private:
    std::u16string String(UINT id) const;
    void MakeFavorite(HWND owner);
    void KeepDeviceRecord();

    HINSTANCE strings_;
    const DeviceKind& kind_;
    bool boxOnBondedTestFailure_;
    QrDeviceInfo device_ = {};
    bool picked_ = false;
    bool bonded_ = false;
    int failureReason_ = kReasonNone;
    DWORD pickerResult_ = 0;
};

}  // namespace wizards
