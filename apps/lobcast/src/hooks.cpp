// Lobcast's hooks of the OBEX application layer: reports become log lines,
// and chosen reports message boxes and the end of the transfer; a received
// business card goes to the inbox server's window.
#include <commctrl.h>

#include "lobcast_main.h"
#include "obapp.h"
#include "private_messages.h"
#include "program_state.h"
#include "resource.h"

namespace {

constexpr size_t kReportUnits = 200;
constexpr UINT kWarning = MB_SETFOREGROUND | MB_TOPMOST | MB_ICONEXCLAMATION;

enum class Action { kConnected, kTransportEnded, kCannotConnect, kRefused };

struct ReportAction {
    const WCHAR* text;
    Action action;
    UINT caption;  // kRefused: the box's caption and text strings
    UINT body;
};

// App_Report compares these with the finished text, whole and case-sensitive, so rewording a
// report in flows.cpp silently drops its action. An abort named "Conflict" becomes the text of the
// row with caption 25 and body 15. When the exchange's GET ends in "Object Not Found", LcClExHnd
// reports the last row's text instead, which gives a different box from the same abort in a push.
constexpr ReportAction kActions[] = {
    {u"OBEX Connect complete.", Action::kConnected, 0, 0},
    {u"Transport disconnected.", Action::kTransportEnded, 0, 0},
    {u"Transport Layer connection disconnected.", Action::kTransportEnded, 0, 0},
    {u"Unable to connect to OBEX server.", Action::kCannotConnect, 0, 0},
    {u"OBSTORE_Open Failed!", Action::kRefused, 24, 14},
    {u"Client:Op aborted, \"Conflict\".", Action::kRefused, 25, 15},
    {u"Client:Op aborted, \"Unauthorized Operation\".", Action::kRefused, 26, 16},
    {u"Client:Op aborted, \"Not Acceptable\".", Action::kRefused, 27, 17},
    {u"Client:Op aborted, \"Operation Forbidden\".", Action::kRefused, 29, 19},
    {u"Client:Op aborted, \"Service Unavailable\".", Action::kRefused, 30, 20},
    {u"OBEX Connect returned \"Other\".", Action::kRefused, 31, 21},
    {u"OBEX Connect returned \"Status Busy\".", Action::kRefused, 32, 22},
    {u"Client:Op aborted, \"Object Not Found\".", Action::kRefused, 33, 23},
    {u"Client: no Biz Pull support.", Action::kRefused, IDS_LC_NO_CARD_CAPTION, IDS_LC_NO_CARD},
};

// A copy of the text, queued for the message loop to add to `list`.
void LcPostLogLine(HWND list, const WCHAR* text) {
    // The caller's text may be gone before a posted message is handled, hence the heap copy. It is
    // freed here only when it could not be posted; after that it belongs to the message.
    const size_t bytes = (wcslen(text) + 1) * sizeof(WCHAR);
    WCHAR* copy = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, bytes));
    if (copy == nullptr) return;
    memcpy(copy, text, bytes);
    if (list == nullptr || !PostMessageW(list, WM_ADD_LOG_LINE, 1, reinterpret_cast<LPARAM>(copy))) LocalFree(copy);
}

// Runs inside App_Report, so a message box holds up the flow that reported: TransportGone, for
// one, releases its entry only after the box is closed.
void Act(const ReportAction& row) {
    switch (row.action) {
        case Action::kConnected:
            App().connected = TRUE;
            break;
        case Action::kTransportEnded:
            LcCloseMain();
            sndPlaySoundW(u"\\windows\\infbeg.wav", SND_ASYNC);
            break;
        case Action::kCannotConnect: {
            // Read before the box opens, because the box dispatches messages and the program's
            // state may change meanwhile.
            HWND transfer = App().transferDialog;
            MessageBoxW(nullptr, LcString(IDS_LC_CANNOT_CONNECT), u"Norvane OBEX", kWarning);
            // A peer out of reach is a failed transfer, not a normal end.
            App().exitCode = kExitDisconnected;
            LcCloseMain();
            if (transfer != nullptr) PostMessageW(transfer, WM_TRANSFER_TP_DISCONNECT, 0, 0);
            break;
        }
        case Action::kRefused: {
            HWND transfer = App().transferDialog;
            MessageBoxW(nullptr, LcString(row.body), LcString(row.caption), kWarning);
            if (transfer != nullptr) SendMessageW(transfer, WM_TRANSFER_TP_DISCONNECT, 0, 0);
            break;
        }
    }
}

BOOL EndsWithVcf(const WCHAR* name) {
    const size_t length = wcslen(name);
    // The length test keeps the pointer from going before the start of a short name. "Card.VCF"
    // matches, and so does ".vcf" alone.
    return length >= 4 && _wcsicmp(name + length - 4, u".vcf") == 0;
}

// Posts a progress-bar message to the control of the open dialog.
void PostProgress(DWORD controlId, UINT message, WPARAM wParam, LPARAM lParam) {
    ProgramState& app = App();
    // The transfer dialog comes first; both dialogs use the same control ids.
    HWND owner = app.transferDialog != nullptr ? app.transferDialog : app.mainDialog;
    if (owner == nullptr) return;
    if (HWND bar = GetDlgItem(owner, static_cast<int>(controlId))) PostMessageW(bar, message, wParam, lParam);
}

}  // namespace

extern "C" void App_Report(BYTE kind, const WCHAR* format, ...) {
    WCHAR text[kReportUnits];
    va_list args;
    va_start(args, format);
    _vsnwprintf(text, kReportUnits, format, args);
    va_end(args);
    // _vsnwprintf writes no terminator when the text fills the buffer, so a long report is cut to
    // 199 characters.
    text[kReportUnits - 1] = 0;

    HWND transfer = App().transferDialog;
    // Without a transfer dialog a report is only logged, in the list its kind selects, and no row
    // of kActions is applied.
    if (transfer == nullptr) {
        if (App().mainDialog != nullptr)
            LcPostLogLine(GetDlgItem(App().mainDialog, kind == OBAPP_CLIENT_REPORT ? IDC_LC_LOG : IDC_LC_SERVER_LOG),
                          text);
        return;
    }
    HWND log = GetDlgItem(transfer, IDC_LC_LOG);
    // Sent rather than posted, since `text` lives on this stack. A negative result means the line
    // was not added.
    const LRESULT index = SendMessageW(log, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (index >= 0) SendMessageW(log, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
    SetDlgItemTextW(transfer, IDC_LC_STATUS, text);
    // Comes after the line is shown, because an action may wait in a box or close the window.
    for (const ReportAction& row : kActions) {
        if (wcscmp(row.text, text) == 0) {
            Act(row);
            return;
        }
    }
}

extern "C" void App_HandleObjectReceived(ObjectStoreEntry* entry) {
    // Either sign of a card is enough: the type or the file name's ending.
    if (_wcsicmp(entry->type, u"text/x-vCard") != 0 && !EndsWithVcf(entry->name)) return;
    HWND inbox = FindWindowW(u"CATCHBOX", u"Catchbox");
    if (inbox == nullptr) return;  // the card stays in the inbox folder
    COPYDATASTRUCT copy{};
    copy.dwData = 0;  // import a business card
    // Counts bytes with the terminator: "a.vcf" gives (5 + 1) * 2 = 12.
    copy.cbData = static_cast<DWORD>((wcslen(entry->name) + 1) * sizeof(WCHAR));
    copy.lpData = entry->name;
    // WM_COPYDATA must be sent, not posted: the receiver may use the data only during the call,
    // and the entry's name must last until it returns.
    SendMessageW(inbox, WM_COPYDATA, reinterpret_cast<WPARAM>(App().mainDialog), reinterpret_cast<LPARAM>(&copy));
}

extern "C" void App_UpdateProgressBar(DWORD progressId, DWORD bytesDone, DWORD objectLength) {
    // An object of unknown length has no percentage, and the length is the divisor below.
    if (objectLength == 0) return;
    // A call with no bytes done marks the start and sets the 0 to 100 range that later positions
    // rely on.
    if (bytesDone == 0) {
        PostProgress(progressId, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        PostProgress(progressId, PBM_SETPOS, 0, 0);
        return;
    }
    // The product needs 64 bits: 50,000,000 of 200,000,000 bytes gives 5,000,000,000 / 200,000,000
    // = 25, while a 32-bit product would wrap and show 3.
    PostProgress(progressId, PBM_SETPOS,
                 static_cast<WPARAM>(static_cast<unsigned long long>(bytesDone) * 100u / objectLength), 0);
}

extern "C" void App_ClearClientProgress(void) { App_UpdateProgressBar(IDC_LC_CLIENT_PROGRESS, 0, 0); }

extern "C" void App_ClearServerProgress(void) { App_UpdateProgressBar(IDC_LC_SERVER_PROGRESS, 0, 0); }

extern "C" void App_TagClientObject(ObjectStoreEntry* entry) { entry->progressId = IDC_LC_CLIENT_PROGRESS; }

extern "C" void App_TagServerObject(ObjectStoreEntry* entry) { entry->progressId = IDC_LC_SERVER_PROGRESS; }

// Clears the flag that Act sets on "OBEX Connect complete."
extern "C" void App_TransportLost(BOOL wasUp) { App().connected = FALSE; }
