// The library's user interface behind one small seam: the device picker
// and the PIN prompt, shown as modal dialogs on the calling thread (the
// owner's). While a test script is in charge, the dialogs take the user's
// answers from its queues.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "device_list.h"

namespace quorl {

enum class Choice { kPicked, kCancelled, kFailed };

class Chooser {
public:
    virtual ~Chooser() = default;
    // Modal, owned by `owner`: kPicked with *picked (an index of `devices`),
    // kCancelled, or kFailed when the picker cannot be shown.
    virtual Choice ChooseDevice(HWND owner, const std::u16string& prompt, const std::vector<Candidate>& devices,
                                size_t* picked) = 0;
    // Modal: kPicked with the PIN entered, kCancelled (also when `timeoutMs`
    // is not 0 and passes unanswered) or kFailed.
    virtual Choice AskPin(HWND owner, const Candidate& device, DWORD timeoutMs, std::u16string* pin) = 0;
};

// The chooser the library shows.
Chooser& CurrentChooser();

}  // namespace quorl
