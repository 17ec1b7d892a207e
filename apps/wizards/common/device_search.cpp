/*
 * Takes one device pick from the picker through to the bond test, and turns the outcome into
 * failure-page text. The table row for the device type supplies the filters, role and string ids
 * used along the way. Search fills device_; MakeFavorite, KeepDeviceRecord and Bond then work on
 * that same record, so Search has to come before Bond. FailureBody reads only the flags and reason
 * left behind, which a wizard may also have set itself.
 */
#include "device_search.h"

#include <cstring>

#include "peerview_messages.h"
#include "peerstore.h"
#include "wizard_strings.h"

namespace wizards {
namespace {

// Shared by the phone row and by KeepDeviceRecord, which recognises a phone by this service class
// and not by its device type.
constexpr DWORD kDialUpNetworking = 0x1103;

// The row index is the device type, so the order is fixed. KindOf repeats the row count as its
// bound, and a fifth row would stay unreachable until that bound grows.
constexpr DeviceKind kKinds[] = {
    {IDS_KIND_PHONE, QR_CLASS_PHONE, kDialUpNetworking, FAVORITE_PHONE, IDS_QUESTION_PHONE, IDS_CAPTION_PHONE,
     IDS_NOT_FOUND_PHONE, IDS_TOO_FAR_PHONE},
    {IDS_KIND_HEADSET, QR_CLASS_AUDIO_SERVICE | QR_CLASS_AUDIO, 0x1108, FAVORITE_HEADSET, IDS_QUESTION_HEADSET,
     IDS_CAPTION_HEADSET, IDS_NOT_FOUND_HEADSET, IDS_TOO_FAR_HEADSET},
    {IDS_KIND_PRINTER, QR_CLASS_IMAGING, 0, FAVORITE_PRINTER, IDS_QUESTION_PRINTER, IDS_CAPTION_PRINTER,
     IDS_NOT_FOUND_PRINTER, IDS_TOO_FAR_PRINTER},
    {IDS_KIND_SERIAL, 0, 0, FAVORITE_COM, IDS_QUESTION_SERIAL, IDS_CAPTION_SERIAL, IDS_NOT_FOUND_SERIAL,
     IDS_TOO_FAR_SERIAL},
};

// The address and name fields of a QrDeviceInfo, read within their sizes.
std::u16string Field(const WCHAR* text, size_t chars) { return std::u16string(text, wcsnlen(text, chars)); }

// "%s" filled in order with the arguments, within the formatter's bounds.
std::u16string Format(const std::u16string& format, const std::u16string& first, const std::u16string& second) {
    // Both arguments are passed every time. A format with a single %s leaves the second unread,
    // which lets FailureBody hand over an empty one.
    WCHAR text[1024];
    swprintf(text, 1024, format.c_str(), first.c_str(), second.c_str());
    return text;
}

}  // namespace

// A type outside 0 to 3 falls back to the phone row: 3 gives serial, while 4 and -1 give phone.
// The reference points into a constant table, so kind_ can hold it for the object's life.
const DeviceKind& KindOf(int deviceType) { return kKinds[deviceType >= 0 && deviceType < 4 ? deviceType : 0]; }

DeviceSearch::DeviceSearch(HINSTANCE strings, int deviceType, bool boxOnBondedTestFailure)
    : strings_(strings), kind_(KindOf(deviceType)), boxOnBondedTestFailure_(boxOnBondedTestFailure) {}

std::u16string DeviceSearch::String(UINT id) const {
    WCHAR text[512];
    // LoadStringW returns the number of characters copied, or 0 for an id it can't find, so a
    // missing string becomes an empty one. Texts beyond 511 characters are cut.
    int length = LoadStringW(strings_, id, text, 512);
    return std::u16string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

int DeviceSearch::Search(HWND owner) {
    // The request holds only a pointer to this text, so it needs a name that outlives the picker
    // call.
    const std::u16string prompt = String(kind_.kindWord);
    QrDeviceRequest request = {};
    request.hwndOwner = owner;
    request.pszPrompt = prompt.c_str();
    request.dwClassFilter = kind_.classFilter;
    request.dwServiceClass = kind_.serviceClass;
    request.dwMode = 2;
    request.dwMode2 = 1;
    // Cleared before the picker runs, so that a failed search after a good one gets the
    // unsuccessful text and not the partial one.
    picked_ = false;
    DWORD count = 0;
    pickerResult_ = QrGetDevice(&request, &device_, &count);
    if (pickerResult_ != 0) {
        failureReason_ = kReasonPickerFailed;
        return 0;
    }
    // The picker can succeed without a choice; that is kept apart from a picker failure because
    // the two get different failure texts.
    if (request.dwPicked != 1) {
        failureReason_ = kReasonNothingPicked;
        return 0;
    }
    // Set ahead of the favourite and bond steps: whatever they bring, FailureBody now reports a
    // device that was found.
    picked_ = true;
    device_.szAddress[19] = 0;  // the record comes from another library: keep its texts terminated
    device_.szName[516] = 0;
    MakeFavorite(owner);

    bonded_ = false;
    DWORD bonded = 0;
    if (QrGetBondedStatus(&device_, &bonded) != 0) {
        if (boxOnBondedTestFailure_)
            MessageBoxW(owner, u"QrGetBondedStatus() failed.", String(IDS_CAPTION).c_str(), MB_OK | MB_ICONEXCLAMATION);
        // Returns 0 with picked_ true and failureReason_ untouched, so picked() is what separates
        // this from a search without a device.
        return 0;
    }
    // The result is 1 even for a device that isn't bonded; callers read bonded() to decide whether
    // Bond is needed.
    bonded_ = bonded != 0;
    return 1;
}

void DeviceSearch::MakeFavorite(HWND owner) {
    FavoriteChangedData change;
    // Leaves PreviousAddress empty, which is what the receiver gets when the role had no
    // favourite.
    std::memset(&change, 0, sizeof(change));
    std::memcpy(change.NewAddress, device_.szAddress, sizeof(change.NewAddress));
    WCHAR favorite[PEERSTORE_ADDRESS_CHARS] = {};
    WCHAR favoriteName[PEERSTORE_NAME_CHARS] = {};
    if (GetFavoriteDevice(kind_.role, favorite, favoriteName) != 0) {
        favorite[PEERSTORE_ADDRESS_CHARS - 1] = 0;
        favoriteName[PEERSTORE_NAME_CHARS - 1] = 0;
        if (wcscmp(favorite, device_.szAddress) == 0) return;  // already the favourite
        std::u16string question = Format(String(kind_.question), favoriteName, Field(device_.szName, 517));
        // Any answer but Yes keeps the old favourite and writes no record, yet the pick stands and
        // Search goes on to test its bond.
        if (MessageBoxW(owner, question.c_str(), String(kind_.caption).c_str(),
                        MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES)
            return;
        std::memcpy(change.PreviousAddress, favorite, sizeof(change.PreviousAddress));
    }
    // Runs before SetFavoriteDevice so that the device's record is in place when the role starts
    // to name it.
    KeepDeviceRecord();
    SetFavoriteDevice(kind_.role, device_.szAddress);
    // The message carries pointers to this stack frame, so it must be delivered before the
    // function returns.
    COPYDATASTRUCT copy = {};
    copy.dwData = PEERVIEW_CD_FAVORITE;
    copy.cbData = sizeof(change);
    copy.lpData = &change;
    SendBtDevicesFolderMessage(WM_COPYDATA, reinterpret_cast<WPARAM>(owner), reinterpret_cast<LPARAM>(&copy));
}

// A device only the picker has seen has no record yet, and a favourite
// must be a known device: the pick becomes one, with its name. A phone's
// record also keeps the dial-up channel the picker found, so that the phone
// port (which has no browsed services to go by) dials it.
void DeviceSearch::KeepDeviceRecord() {
    DeviceRecord record;
    std::memset(&record, 0, sizeof(record));
    std::memcpy(record.Address, device_.szAddress, sizeof(record.Address));
    // A device with a record keeps it unchanged, including its stored name and channel.
    if (ReadDeviceRecord(&record) != 0) return;
    // Cleared again because the failed read was given this same buffer.
    std::memset(&record, 0, sizeof(record));
    std::memcpy(record.Address, device_.szAddress, sizeof(record.Address));
    wcsncpy_s(record.DeviceName, PEERSTORE_NAME_CHARS, device_.szName, _TRUNCATE);
    // The record's channel is the serial or dial-up one: a headset's audio
    // channel must not become it.
    if (kind_.serviceClass == kDialUpNetworking) record.RfcommChannel = device_.bChannel;
    WriteDeviceRecord(&record);
}

int DeviceSearch::Bond(HWND owner) {
    bonded_ = QrPerformBonding(owner, &device_) == 0;
    return bonded_ ? 1 : 0;
}

std::u16string DeviceSearch::FailureBody() const {
    // Tested first because a successful pick doesn't reset failureReason_, which may still hold an
    // earlier search's reason.
    if (picked_) {
        const std::u16string kind = String(kind_.kindWord);
        return u"<p>" + Format(String(IDS_PARTIAL_FOUND), kind, kind) + u"</p><p>" +
               Format(String(IDS_PARTIAL_ADVICE), kind, kind) + u"</p>";
    }
    // Any reason other than the two below, such as one a wizard set itself, shows this text in
    // both paragraphs.
    UINT reason = IDS_REASON_NONE, cause = IDS_REASON_NONE;
    if (failureReason_ == kReasonNothingPicked) {
        reason = kind_.notFound;
        cause = kind_.tooFar;
    } else if (failureReason_ == kReasonPickerFailed) {
        reason = IDS_INTERNAL_FAILURE;
        cause = IDS_LOST_MIND;
    }
    return u"<p>" + Format(String(IDS_UNSUCCESSFUL_REASON), String(reason), {}) + u"</p><p>" +
           Format(String(IDS_UNSUCCESSFUL_CAUSE), String(cause), {}) + u"</p>";
}

}  // namespace wizards
