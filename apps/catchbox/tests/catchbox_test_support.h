// Running Catchbox as the personal information manager runs an add-in (a
// process of its own calling CePimCommand), its windows, and what other
// programs send it.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "host_testing/program_hosts.h"

namespace catchbox_test {

// The inbox server in a process of its own, until it is closed.
class CatchboxRun {
public:
    CatchboxRun() = default;
    ~CatchboxRun();
    CatchboxRun(const CatchboxRun&) = delete;
    CatchboxRun& operator=(const CatchboxRun&) = delete;

    // Starts it and waits for its receive window and its inbox set-up.
    bool Start();
    HWND window() const { return window_; }
    // Posts WM_CLOSE; CePimCommand's answer, or -1 when it runs on.
    long Close();
    // Waits for the end without asking: the answer, or -1.
    long WaitEnd(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    bool Running() const;

private:
    host_testing::StartedProgram program_;
    HWND window_ = nullptr;
};

// The receive window of the running instance (null when none).
HWND FindReceiveWindow();
// Sends the window WM_COPYDATA with this code and these bytes.
LRESULT SendCopyData(HWND window, ULONG_PTR code, const std::vector<BYTE>& bytes);
// A file name as a COPYDATA_CONVERT_VCF payload, its terminator included.
std::vector<BYTE> NamePayload(const std::u16string& name);
// A COPYDATA_RECEIVE payload.
std::vector<BYTE> ReceivePayload(HWND notify, DWORD show, LONG waitSeconds, DWORD message);
// The open status dialog (by its title), visible or not; null after `timeout`.
HWND WaitForStatusDialog(std::u16string_view title, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// The text of a dialog's control.
std::u16string TextOf(HWND dialog, int id);
bool Visible(HWND dialog, int id);
// HKLM "\Software\Norvane Labs\Nodeward\1.0" NoRoleSwitch (-1 when missing).
long NoRoleSwitch();
bool WriteDword(const WCHAR* key, const WCHAR* name, DWORD value);
bool WriteString(const WCHAR* key, const WCHAR* name, const std::u16string& value);
std::u16string ReadString(const WCHAR* key, const WCHAR* name);

constexpr WCHAR kObexKey[] = u"Software\\Norvane Labs\\Bluetooth\\OBEX";
constexpr WCHAR kNodewardKey[] = u"Software\\Norvane Labs\\Nodeward\\1.0";
constexpr WCHAR kReceiveTitle[] = u"Receive Contact or File";
constexpr WCHAR kSharingTitle[] = u"Enable File Sharing";

}  // namespace catchbox_test
