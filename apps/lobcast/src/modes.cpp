// The three modes: a business-card exchange with a picked peer, a push of a
// picked file to a picked peer, and a push of a named file to a peer given
// by its address (or picked, for "none").
#include "modes.h"

#include <commdlg.h>
#include <quorl.h>

#include "lobcast_main.h"
#include "obapp_pick.h"
#include "program_state.h"
#include "push_target.h"
#include "resource.h"
#include "transfer_dialog.h"

namespace {

constexpr UINT kWarning = MB_SETFOREGROUND | MB_TOPMOST | MB_ICONEXCLAMATION;
constexpr WCHAR kObexKey[] = u"\\Software\\Norvane Labs\\Bluetooth\\OBEX";
constexpr DWORD kNameBytes = 510;

// QuorlInit, with the box that says Bluetooth cannot be used when it fails.
BOOL StartQuorl() {
    if (QuorlInit() == 0) return TRUE;
    MessageBoxW(nullptr, LcString(IDS_LC_NO_BLUETOOTH), u"Norvane OBEX", kWarning);
    return FALSE;
}

// The user picks the peer among the devices offering Object Push.
BOOL PickPeer() { return OBAPP_PickDevice(nullptr, FALSE, &App().target) == OBAPP_PICK_DONE; }

// The pick of a mode the user started from a menu: Bluetooth that cannot
// start leaves the end to the quit timer; no pick ends the program.
BOOL PickForMode() {
    if (!StartQuorl()) {
        LcStartQuitTimer();
        return FALSE;
    }
    if (!PickPeer()) {
        LcCloseMain();
        QuorlDeinit();
        return FALSE;
    }
    return TRUE;
}

// One owner name (empty when the key or the value is missing).
void ReadOwnerName(HKEY key, const WCHAR* value, WCHAR* name) {
    name[0] = 0;
    if (key == nullptr) return;
    DWORD type = 0, size = kNameBytes;
    if (RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(name), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        name[0] = 0;
    name[kNameBytes / sizeof(WCHAR)] = 0;
}

BOOL Append(WCHAR* path, size_t units, const WCHAR* text) {
    if (wcslen(path) + wcslen(text) >= units) return FALSE;
    wcscat(path, text);
    return TRUE;
}

void EndWithCode(DWORD code) {
    App().exitCode = code;
    LcCloseMain();
}

// The transfer dialog for the state's object and target; its end code is the
// program's exit code.
void RunTransfer() { App().exitCode = static_cast<DWORD>(LcRunTransferDialog()); }

}  // namespace

BOOL LcSplitObjectPath(const WCHAR* path) {
    ProgramState& app = App();
    const WCHAR* slash = wcsrchr(path, u'\\');
    if (slash == nullptr) return FALSE;
    const size_t folderUnits = slash == path ? 1 : static_cast<size_t>(slash - path);  // "\x": the root
    if (folderUnits >= kObjectUnits || wcslen(slash + 1) >= kObjectUnits) return FALSE;
    wcsncpy(app.objectFolder, path, folderUnits);
    app.objectFolder[folderUnits] = 0;
    wcscpy(app.objectName, slash + 1);
    return TRUE;
}

BOOL LcOwnerCardPath(WCHAR* path, size_t units) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kObexKey, 0, 0, &key) != ERROR_SUCCESS) key = nullptr;
    WCHAR first[kNameBytes / 2 + 1], middle[kNameBytes / 2 + 1], last[kNameBytes / 2 + 1];
    ReadOwnerName(key, u"FirstName", first);
    ReadOwnerName(key, u"MiddleName", middle);
    ReadOwnerName(key, u"LastName", last);
    if (key != nullptr) RegCloseKey(key);
    path[0] = 0;
    BOOL fits = Append(path, units, u"\\Windows\\");
    const size_t start = wcslen(path);
    for (const WCHAR* name : {first, middle, last}) {
        if (name[0] == 0) continue;
        if (wcslen(path) > start) fits = fits && Append(path, units, u" ");
        fits = fits && Append(path, units, name);
    }
    return fits && Append(path, units, u".vcf");
}

void LcExchangeCards() {
    if (!PickForMode()) return;
    QuorlDeinit();
    App().pushMode = FALSE;
    // Names too long for the transfer's buffers are refused, never cut to
    // another file's name.
    WCHAR card[3 * kObjectUnits];
    if (!LcOwnerCardPath(card, sizeof(card) / sizeof(card[0])) || !LcSplitObjectPath(card)) {
        MessageBoxW(nullptr, LcString(IDS_LC_TEXT_FIRST), LcString(IDS_LC_CAPTION_FIRST), kWarning);
        EndWithCode(kExitDisconnected);
        return;
    }
    RunTransfer();
}

void LcPushPickedFile() {
    if (!PickForMode()) return;
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    QuorlDeinit();
    SetCursor(previous);

    WCHAR filter[64] = {};
    const WCHAR* label = LcString(IDS_LC_FILTER);
    const size_t labelUnits = wcsnlen(label, 40);
    wcsncpy(filter, label, labelUnits);
    wcscpy(filter + labelUnits + 1, u"*.*");  // then the double terminator
    WCHAR file[260] = {};
    wcsncpy(file, App().objectName, kObjectUnits - 1);
    WCHAR fileTitle[128] = {};
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = nullptr;
    ofn.hInstance = App().instance;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 260;
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = 128;
    ofn.lpstrInitialDir = u"\\";
    ofn.lpstrTitle = LcString(IDS_LC_SELECT_FILE);
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    if (GetOpenFileNameW(&ofn) && LcSplitObjectPath(file)) RunTransfer();
    LcCloseMain();
}

void LcPushFileToAddress() {
    ProgramState& app = App();
    if (wcscmp(app.pushAddress, u"none") == 0) {
        if (!StartQuorl()) return EndWithCode(kExitStartFailed);
        if (!PickPeer()) {
            EndWithCode(kExitPickFailed);
            QuorlDeinit();
            return;
        }
        QuorlDeinit();
    } else if (LookupPushTarget(app.pushAddress, &app.target) != kTargetFound) {
        return EndWithCode(kExitNoPushChannel);
    }
    if (!LcSplitObjectPath(app.pushPath)) return EndWithCode(kExitNoFolder);
    RunTransfer();
    LcCloseMain();
}
