// The library's exports and its test control.
#include <algorithm>

#include "bonding.h"
#include "chooser.h"
#include "device_search.h"
#include "library.h"
#include "quorl.h"
#include "stack_events.h"

namespace quorl {
namespace {

constexpr BYTE kScanInquiryAndPage = 0x03;
constexpr BYTE kScanPageOnly = 0x02;

// Clears the whole record first; the zeros left behind terminate both texts, as neither copy
// writes a terminator.
void FillInfo(const Candidate& device, QrDeviceInfo* info) {
    *info = QrDeviceInfo{};
    std::u16string address = FormatAddressText(device.address);
    std::copy(address.begin(), address.end(), info->szAddress);
    // A longer name is cut so that the last unit of the array stays 0.
    size_t units = std::min(device.name.size(), std::size(info->szName) - 1);
    std::copy_n(device.name.begin(), units, info->szName);
    info->bChannel = device.channel;
}

// The device an info record names; false when its address text is not one.
bool DeviceOf(const QrDeviceInfo* info, Candidate* device) {
    if (info == nullptr) return false;
    // The search for the terminator stops at the end of the array, so a text that fills it
    // completely is taken whole and not read past.
    std::u16string address(info->szAddress, std::find(std::begin(info->szAddress), std::end(info->szAddress), 0));
    std::optional<CBdAddress> parsed = ParseAddressText(address);
    if (!parsed) return false;
    device->address = *parsed;
    device->name.assign(info->szName, std::find(std::begin(info->szName), std::end(info->szName), 0));
    device->channel = info->bChannel;
    return true;
}

// Holds no state of its own: what a test sets here lands in the Library singleton, where the
// exports and dialogs look it up.
class Control final : public quorl_control::IQuorlControl {
public:
    void Reset() override {
        // Has to be done here, because Library::Reset sets the init count to 0 and a later
        // QuorlDeinit would then find nothing to close and leave the events running.
        EndStackEvents();
        Library::Get().Reset();
    }
    void QueuePickerAnswer(const quorl_control::Answer& answer) override { Library::Get().QueuePickerAnswer(answer); }
    void QueuePinAnswer(const quorl_control::Answer& answer) override { Library::Get().QueuePinAnswer(answer); }
    size_t UnusedAnswers() override { return Library::Get().UnusedAnswers(); }
    void FailCall(const std::string& op, DWORD result, DWORD times) override {
        Library::Get().SetFailure(op, result, times);
    }
    void ClearFailures() override { Library::Get().ClearFailures(); }
    std::vector<quorl_control::ShownPicker> Pickers() override { return Library::Get().Pickers(); }
    std::vector<quorl_control::ShownPinPrompt> PinPrompts() override { return Library::Get().PinPrompts(); }
    void SetScriptsTheUser(bool scripts) override { Library::Get().SetScriptsTheUser(scripts); }
    DWORD OpenInits() override { return Library::Get().OpenInits(); }
};

}  // namespace
}  // namespace quorl

using quorl::Library;

extern "C" {

// The stack is probed on each call, nested ones included, and the count goes up only after that
// succeeds. A failed init therefore needs no matching QuorlDeinit.
DWORD QuorlInit() {
    DWORD result = 0;
    if (Library::Get().TakeFailure("QuorlInit", &result)) return result;
    if ((result = quorl::StackUsable()) != 0) return result;
    Library::Get().AddInit();
    quorl::AnswerPairingRequests();
    return 0;
}

DWORD QuorlDeinit() {
    // True only when the count drops from 1 to 0. After two inits the first deinit leaves the
    // events running and the second ends them; a surplus deinit does nothing and still returns 0.
    if (Library::Get().RemoveInit()) quorl::EndStackEvents();
    return 0;
}

// Returns 0 both for a pick and for a cancel, so the caller has to look at dwPicked; on a cancel
// *pInfo is not written. The count is cleared before the first check and filled once the search
// succeeds, so it holds the number of devices found even when the user cancels.
DWORD QrGetDevice(QrDeviceRequest* pRequest, QrDeviceInfo* pInfo, DWORD* pdwCount) {
    DWORD result = 0;
    if (pdwCount != nullptr) *pdwCount = 0;
    if (Library::Get().TakeFailure("QrGetDevice", &result)) return result;
    if (pRequest == nullptr || pInfo == nullptr) return QR_ERR_INVALID_PARAMETER;
    pRequest->dwPicked = 0;
    if (!Library::Get().Initialized()) return QR_ERR_NOT_INITIALIZED;
    std::vector<quorl::Candidate> devices;
    if ((result = quorl::SearchDevices({pRequest->dwClassFilter, pRequest->dwServiceClass}, &devices)) != 0)
        return result;
    // Must come before the list is recorded and shown: the index that comes back counts positions
    // in this order.
    quorl::PutPreselectionFirst(&devices, pRequest->pszPreselect);
    if (pdwCount != nullptr) *pdwCount = static_cast<DWORD>(devices.size());
    // Recorded before the dialog opens, so a picker that is cancelled or cannot be shown appears
    // in the record too.
    Library::Get().RecordPicker(pRequest->hwndOwner, pRequest->pszPrompt, devices);
    size_t picked = 0;
    std::u16string prompt = pRequest->pszPrompt != nullptr ? pRequest->pszPrompt : u"";
    quorl::Choice choice = quorl::CurrentChooser().ChooseDevice(pRequest->hwndOwner, prompt, devices, &picked);
    if (choice == quorl::Choice::kFailed) return QR_ERR_NO_PICKER;
    if (choice != quorl::Choice::kPicked || picked >= devices.size()) return 0;  // cancelled
    quorl::FillInfo(devices[picked], pInfo);
    pRequest->dwPicked = 1;
    return 0;
}

DWORD QrGetBondedStatus(const QrDeviceInfo* pInfo, DWORD* pfBonded) {
    DWORD result = 0;
    if (Library::Get().TakeFailure("QrGetBondedStatus", &result)) return result;
    quorl::Candidate device;
    // *pfBonded is written only on success; the error returns leave it as it was.
    if (pfBonded == nullptr || !quorl::DeviceOf(pInfo, &device)) return QR_ERR_INVALID_PARAMETER;
    *pfBonded = quorl::IsBonded(device.address) ? 1 : 0;
    return 0;
}

DWORD QrPerformBonding(HWND hwndOwner, const QrDeviceInfo* pInfo) {
    DWORD result = 0;
    if (Library::Get().TakeFailure("QrPerformBonding", &result)) return result;
    quorl::Candidate device;
    if (!quorl::DeviceOf(pInfo, &device)) return QR_ERR_INVALID_PARAMETER;
    Library::Get().RecordPinPrompt(hwndOwner, device);
    std::u16string pin;
    // Timeout 0 sets no timer, so the prompt stays until it is answered or cancelled.
    quorl::Choice choice = quorl::CurrentChooser().AskPin(hwndOwner, device, 0, &pin);
    if (choice == quorl::Choice::kFailed) return QR_ERR_NO_PICKER;
    if (choice != quorl::Choice::kPicked) return QR_ERR_CANCELLED;
    return quorl::Bond(device.address, pin);
}

DWORD QrRequestStackEvents(HWND hwnd, UINT uMsg) {
    DWORD result = 0;
    if (Library::Get().TakeFailure("QrRequestStackEvents", &result)) return result;
    // Turns away null as well as handles of windows already destroyed.
    if (!IsWindow(hwnd)) return QR_ERR_INVALID_PARAMETER;
    return quorl::RequestStackEvents(hwnd, uMsg);
}

// Accessible: others may find this handheld, and the PIN prompt answers
// their pairing requests.
DWORD QrSetAccessibleMode() {
    const DWORD result = quorl::WriteScanEnable(quorl::kScanInquiryAndPage);
    quorl::AnswerPairingRequests();
    return result;
}

// Clears inquiry scan but keeps page scan: the handheld no longer shows up in searches, yet
// devices that know its address can still connect.
DWORD QrResetAccessibleMode() { return quorl::WriteScanEnable(quorl::kScanPageOnly); }

// The test control (host_testing's QuorlScript).
__declspec(dllexport) quorl_control::IQuorlControl* HostQuorlControl() {
    // Created on first use and never deleted; callers share this one object and do not own it.
    static quorl::Control* control = new quorl::Control;
    return control;
}

}  // extern "C"
