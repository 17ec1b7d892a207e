// The library's user interface behind one small seam: the device picker
// and the PIN prompt. The scripted chooser answers from the test control's
// queues and cancels when nothing is queued; a dialog chooser shows real
// modal dialogs on the owner's thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "device_list.h"

namespace quorl {

class Chooser {
public:
    virtual ~Chooser() = default;
    // Modal, owned by `owner`; true with *picked (an index of `devices`)
    // when the user picked a device, false when they cancelled.
    virtual bool ChooseDevice(HWND owner, const std::u16string& prompt, const std::vector<Candidate>& devices,
                              size_t* picked) = 0;
    // Modal; true with the PIN entered, false when the user cancelled.
    virtual bool AskPin(HWND owner, const Candidate& device, std::u16string* pin) = 0;
};

// The chooser the library shows.
Chooser& CurrentChooser();

}  // namespace quorl
