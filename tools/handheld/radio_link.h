// The link to the device's radio: COM1 and the BCSP transport Uartlink
// brought up as the stack brings them up when Bluetooth is on, with the
// radio model on COM1's far end where the device itself supplies the radio.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "radio/radio_model.h"

namespace handheld {

// Who answers on a COM1 that is a pseudo-terminal nobody has opened.
enum class FreePty {
    kLeave,   // a program the person starts (`handheld radio --tty`)
    kTakeIt,  // the radio model, as the tour has it
};

class RadioLink {
public:
    RadioLink() = default;
    ~RadioLink();
    RadioLink(const RadioLink&) = delete;
    RadioLink& operator=(const RadioLink&) = delete;

    // Loads COM1 (when boot left it unloaded) and Uartlink, and opens the
    // link (IOCTL_BTD_OPEN), saying on standard output what COM1 is attached
    // to. Whether the link came up; else why() says why.
    bool BringUp(FreePty pty);
    // How long the link took to come up.
    DWORD Milliseconds() const { return milliseconds_; }
    const std::string& why() const { return why_; }
    // Sends an HCI command and waits for its event (up to ten seconds).
    bool Command(const BYTE* command, DWORD size, BYTE* event, DWORD* length);

private:
    bool Connect();

    HANDLE port_ = nullptr;    // COM1 when this link loaded it
    HANDLE driver_ = nullptr;  // Uartlink
    HANDLE device_ = INVALID_HANDLE_VALUE;
    HANDLE hci_ = nullptr;
    std::unique_ptr<radio::RadioModel> model_;
    DWORD milliseconds_ = 0;
    std::string why_;
};

}  // namespace handheld
