// The chooser without dialogs: the user's answers come from the test
// control's queues; with none queued the picker and the prompt are
// cancelled, as a user who closes them does.
#include <algorithm>

#include "chooser.h"
#include "library.h"

namespace quorl {
namespace {

using quorl_control::Answer;

class ScriptedChooser final : public Chooser {
public:
    bool ChooseDevice(HWND, const std::u16string&, const std::vector<Candidate>& devices, size_t* picked) override {
        Answer answer;
        if (!Library::Get().TakePickerAnswer(&answer) || answer.kind != Answer::Kind::kPick || devices.empty())
            return false;
        if (answer.text.empty()) {
            *picked = 0;
            return true;
        }
        std::optional<CBdAddress> wanted = ParseAddressText(answer.text);
        auto found = std::find_if(devices.begin(), devices.end(),
                                  [&](const Candidate& c) { return wanted && c.address == *wanted; });
        if (found == devices.end()) return false;  // not listed: nothing the user could pick
        *picked = static_cast<size_t>(found - devices.begin());
        return true;
    }

    bool AskPin(HWND, const Candidate&, std::u16string* pin) override {
        Answer answer;
        if (!Library::Get().TakePinAnswer(&answer) || answer.kind != Answer::Kind::kPin) return false;
        *pin = answer.text;
        return true;
    }
};

}  // namespace

Chooser& CurrentChooser() {
    static ScriptedChooser* chooser = new ScriptedChooser;
    return *chooser;
}

}  // namespace quorl
