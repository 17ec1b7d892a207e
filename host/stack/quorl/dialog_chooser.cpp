// The picker and the PIN prompt as modal dialogs, built from templates in
// code: a list of the found devices with OK and Cancel, and a PIN edit box.
// While a test script is in charge, each dialog takes its answer from the
// script's queue (cancelling when none is queued) and carries it out
// through its own controls, as the user would; otherwise it waits for the
// user (or a test's dialog driver).
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "chooser.h"
#include "dialogs/template_writer.h"
#include "library.h"

namespace quorl {
namespace {

using host::dialogs::DialogTemplateWriter;
using quorl_control::Answer;

constexpr int kPromptText = 100;
constexpr int kDeviceList = 101;
constexpr int kPinEdit = 102;
constexpr UINT kApplyScript = WM_APP + 1;  // carries out the script's answer once the dialog runs
constexpr UINT_PTR kPinTimer = 1;          // a prompt nobody answers in time is cancelled
constexpr size_t kMaxPinUnits = 16;        // a Bluetooth PIN is at most 16 characters
const char16_t kPickerTitle[] = u"Bluetooth Devices";
const char16_t kPinTitle[] = u"Bluetooth PIN";

struct PickerState {
    const std::vector<Candidate>* devices;
    std::u16string prompt;
    int picked = -1;
};

struct PinState {
    const Candidate* device;
    DWORD timeoutMs;
    std::u16string pin;
};

// A DWORD-aligned template for the Indirect call.
struct Template {
    explicit Template(const DialogTemplateWriter& writer) {
        std::vector<BYTE> bytes = writer.Write();
        words.resize((bytes.size() + 3) / 4);
        std::copy(bytes.begin(), bytes.end(), reinterpret_cast<BYTE*>(words.data()));
    }
    LPCDLGTEMPLATEW get() const { return reinterpret_cast<LPCDLGTEMPLATEW>(words.data()); }
    std::vector<DWORD> words;
};

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;

void AddButtons(DialogTemplateWriter& writer, short y) {
    using host::dialogs::kButtonClass;
    writer.Add(kButtonClass, u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 20, y, 45, 14);
    writer.Add(kButtonClass, u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 75, y, 45, 14);
}

DialogTemplateWriter PickerTemplate() {
    DialogTemplateWriter writer(kDialogStyle, 0, 0, 0, 140, 124, kPickerTitle);
    writer.Add(host::dialogs::kStaticClass, u"", kPromptText, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 5, 5, 130, 10);
    writer.Add(host::dialogs::kListBoxClass, u"", kDeviceList,
               WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 5, 18, 130, 80);
    AddButtons(writer, 104);
    return writer;
}

DialogTemplateWriter PinTemplate() {
    DialogTemplateWriter writer(kDialogStyle, 0, 0, 0, 140, 62, kPinTitle);
    writer.Add(host::dialogs::kStaticClass, u"", kPromptText, WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 5, 5, 130, 18);
    writer.Add(host::dialogs::kEditClass, u"", kPinEdit, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_PASSWORD, 5, 25, 130,
               12);
    AddButtons(writer, 42);
    return writer;
}

void Press(HWND dialog, int id) { SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

std::u16string Line(const Candidate& device) { return device.name + u" (" + FormatAddressText(device.address) + u")"; }

// The list position of the scripted pick; nullopt when it is none to pick.
std::optional<int> ScriptedPick(const Answer& answer, const std::vector<Candidate>& devices) {
    if (answer.kind != Answer::Kind::kPick || devices.empty()) return std::nullopt;
    if (answer.text.empty()) return 0;
    std::optional<CBdAddress> wanted = ParseAddressText(answer.text);
    auto found = std::find_if(devices.begin(), devices.end(),
                              [&](const Candidate& c) { return wanted && c.address == *wanted; });
    if (found == devices.end()) return std::nullopt;
    return static_cast<int>(found - devices.begin());
}

// The dialog's state: given with WM_INITDIALOG, kept in DWL_USER. A script
// in charge is asked for its answer once the dialog runs.
template <typename State>
State* StateOf(HWND dialog, UINT message, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongW(dialog, DWL_USER, lParam);
        if (Library::Get().ScriptsTheUser()) PostMessageW(dialog, kApplyScript, 0, 0);
    }
    return reinterpret_cast<State*>(GetWindowLongW(dialog, DWL_USER));
}

BOOL CALLBACK PickerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = StateOf<PickerState>(dialog, message, lParam);
    switch (message) {
        case WM_INITDIALOG: {
            SetDlgItemTextW(dialog, kPromptText, state->prompt.empty() ? u"Choose a device:" : state->prompt.c_str());
            HWND list = GetDlgItem(dialog, kDeviceList);
            for (const Candidate& device : *state->devices)
                SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Line(device).c_str()));
            if (!state->devices->empty()) SendMessageW(list, LB_SETCURSEL, 0, 0);  // the preselection is first
            return TRUE;
        }
        case kApplyScript: {
            Answer answer;
            std::optional<int> pick;
            if (Library::Get().TakePickerAnswer(&answer)) pick = ScriptedPick(answer, *state->devices);
            if (!pick) {
                Press(dialog, IDCANCEL);
                return TRUE;
            }
            SendDlgItemMessageW(dialog, kDeviceList, LB_SETCURSEL, static_cast<WPARAM>(*pick), 0);
            Press(dialog, IDOK);
            return TRUE;
        }
        case WM_COMMAND: {
            int id = LOWORD(wParam);
            bool chosen = id == IDOK || (id == kDeviceList && HIWORD(wParam) == LBN_DBLCLK);
            if (chosen) {
                LRESULT selected = SendDlgItemMessageW(dialog, kDeviceList, LB_GETCURSEL, 0, 0);
                if (selected < 0) return TRUE;  // nothing chosen yet
                state->picked = static_cast<int>(selected);
                EndDialog(dialog, IDOK);
            } else if (id == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
            }
            return TRUE;
        }
        default:
            return FALSE;
    }
}

BOOL CALLBACK PinProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = StateOf<PinState>(dialog, message, lParam);
    switch (message) {
        case WM_INITDIALOG: {
            std::u16string prompt = u"PIN for " + Line(*state->device) + u":";
            SetDlgItemTextW(dialog, kPromptText, prompt.c_str());
            SendDlgItemMessageW(dialog, kPinEdit, EM_LIMITTEXT, kMaxPinUnits, 0);
            if (state->timeoutMs != 0) SetTimer(dialog, kPinTimer, state->timeoutMs, nullptr);
            return TRUE;
        }
        case WM_TIMER:
            if (wParam != kPinTimer) return FALSE;
            KillTimer(dialog, kPinTimer);
            Press(dialog, IDCANCEL);
            return TRUE;
        case kApplyScript: {
            Answer answer;
            if (!Library::Get().TakePinAnswer(&answer) || answer.kind != Answer::Kind::kPin) {
                Press(dialog, IDCANCEL);
                return TRUE;
            }
            SetDlgItemTextW(dialog, kPinEdit, answer.text.c_str());
            Press(dialog, IDOK);
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                WCHAR pin[kMaxPinUnits + 1] = {};
                GetDlgItemTextW(dialog, kPinEdit, pin, static_cast<int>(std::size(pin)));
                if (pin[0] == 0) return TRUE;  // a PIN is needed
                state->pin = pin;
                EndDialog(dialog, IDOK);
            } else if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

// Owners that are no window (a program may pass none) give an unowned dialog.
HWND OwnerOf(HWND owner) { return IsWindow(owner) ? owner : nullptr; }

class DialogChooser final : public Chooser {
public:
    Choice ChooseDevice(HWND owner, const std::u16string& prompt, const std::vector<Candidate>& devices,
                        size_t* picked) override {
        static const Template kTemplate(PickerTemplate());
        PickerState state{&devices, prompt};
        INT_PTR result = DialogBoxIndirectParamW(nullptr, kTemplate.get(), OwnerOf(owner), PickerProc,
                                                 reinterpret_cast<LPARAM>(&state));
        if (result == -1) return Choice::kFailed;
        if (result != IDOK || state.picked < 0) return Choice::kCancelled;
        *picked = static_cast<size_t>(state.picked);
        return Choice::kPicked;
    }

    Choice AskPin(HWND owner, const Candidate& device, DWORD timeoutMs, std::u16string* pin) override {
        static const Template kTemplate(PinTemplate());
        PinState state{&device, timeoutMs, {}};
        INT_PTR result = DialogBoxIndirectParamW(nullptr, kTemplate.get(), OwnerOf(owner), PinProc,
                                                 reinterpret_cast<LPARAM>(&state));
        if (result == -1) return Choice::kFailed;
        if (result != IDOK) return Choice::kCancelled;
        *pin = state.pin;
        return Choice::kPicked;
    }
};

}  // namespace

Chooser& CurrentChooser() {
    static DialogChooser* chooser = new DialogChooser;
    return *chooser;
}

}  // namespace quorl
