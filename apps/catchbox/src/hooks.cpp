// Catchbox's hooks of the OBEX application layer: server reports become
// log lines (newest on top) and, by their exact text, the connection state
// of the status dialog; received vCards go to the import; the progress
// bar follows the object.
#include "hooks.h"

#include <commctrl.h>
#include <contact_import.h>
#include <obapp.h>
#include <stdarg.h>

#include <iterator>

#include "catchbox_text.h"
#include "private_messages.h"
#include "program_state.h"

namespace {

constexpr size_t kReportUnits = 200;  // a log line, with the NUL
// App_Report compares whole formatted lines with these two texts, so a change of a single
// character stops the connection state from following the server.
constexpr WCHAR kTransportUp[] = u"Server: Transport Connection has come up.";
constexpr WCHAR kTransportDown[] = u"Server: Transport Connection has been disconnected.";

void AddLogLine(const WCHAR* text) {
    if (App().logList == nullptr) return;
    const LRESULT index = SendMessageW(App().logList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // A negative index is a list box error, so there is no new line to scroll to.
    if (index >= 0) SendMessageW(App().logList, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
}

void PostToStatus(UINT message) {
    if (App().statusDialog != nullptr) PostMessageW(App().statusDialog, message, 0, 0);
}

BOOL IsVCard(const ObjectStoreEntry* entry) {
    if (_wcsicmp(entry->type, u"text/x-vCard") == 0) return TRUE;
    const size_t length = wcslen(entry->name);
    // The length test keeps the pointer inside the name; "a.vcf" has 5 units and is compared from
    // index 1.
    return length >= 4 && _wcsicmp(entry->name + length - 4, u".vcf") == 0;
}

// The import's message boxes: the program's string, formatted with the argument.
void ImportAlert(UINT stringId, const WCHAR* argument) {
    WCHAR text[512];
    _snwprintf(text, std::size(text), CbString(stringId), argument != nullptr ? argument : u"");
    // _snwprintf writes no NUL when the text fills the buffer, so the last unit is set by hand.
    text[std::size(text) - 1] = 0;
    CbBox(App().receiveWindow, text, kCbWarning);
}

}  // namespace

void RegisterImportFeedback() { SetImportFeedback(ReportToServerLog, ImportAlert); }

extern "C" void App_Report(BYTE kind, const WCHAR* format, ...) {
    // Client reports are not formatted or logged; they only raise a box.
    if (kind != OBAPP_SERVER_REPORT) {
        CbBox(App().receiveWindow, u"AppReport() received client message", kCbWarning);
        return;
    }
    WCHAR text[kReportUnits];
    va_list args;
    va_start(args, format);
    _vsnwprintf(text, kReportUnits - 1, format, args);
    va_end(args);
    text[kReportUnits - 1] = 0;
    AddLogLine(text);
    if (wcscmp(text, kTransportUp) == 0) {
        App().peerConnected = TRUE;
        // The flag is set before the event, so a countdown thread woken here already reads the
        // peer as connected.
        if (g_hAbort != nullptr) SetEvent(g_hAbort);
        PostToStatus(WM_PEER_CONNECTED);
    } else if (wcscmp(text, kTransportDown) == 0) {
        App().peerConnected = FALSE;
        // In file sharing the dialog is told that the peer left; in object push it is asked to
        // close.
        PostToStatus(App().serverMode == OBAPP_MODE_FILE_TRANSFER ? WM_FTP_PEER_LEFT : WM_CLOSE);
    }
}

extern "C" void App_HandleObjectReceived(ObjectStoreEntry* entry) {
    if (IsVCard(entry)) {
        WCHAR path[OBSTORE_FOLDER_UNITS + OBSTORE_NAME_UNITS + 1] = {};
        CbCopy(path, std::size(path), OBSTORE_CurrentFolder());
        CbAppend(path, std::size(path), u"\\");
        CbAppend(path, std::size(path), entry->name);
        const size_t bytes = (wcslen(path) + 1) * sizeof(WCHAR);
        // The message is handled after this function returns, so the path travels in its own heap
        // block, which ConvertReceivedVcf frees.
        if (WCHAR* owned = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, bytes))) {
            memcpy(owned, path, bytes);
            App_Report(OBAPP_SERVER_REPORT, u"Posting WM_CONVERT_VCF message.");
            // A failed post leaves the block without a receiver, so it is freed here.
            if (!PostMessageW(App().receiveWindow, WM_CONVERT_VCF, 0, reinterpret_cast<LPARAM>(owned)))
                LocalFree(owned);
        }
    }
    // Set for each received object, vCard or not; StartReceive clears it before the next
    // reception.
    App().objectReceived = TRUE;
}

extern "C" void App_UpdateProgressBar(DWORD, DWORD bytesDone, DWORD objectLength) {
    // An object length of 0 would divide by zero below, so the bar then stays as it is.
    if (App().progressBar == nullptr || objectLength == 0) return;
    // A count of 0 marks the start of an object: the range becomes 0 to 100 and the bar is
    // emptied.
    if (bytesDone == 0) {
        SendMessageW(App().progressBar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
        SendMessageW(App().progressBar, PBM_SETPOS, 0, 0);
        return;
    }
    // 64-bit: objects above about 43 MB would overflow 32 bits and move the bar back.
    const ULONGLONG percent = static_cast<ULONGLONG>(bytesDone) * 100 / objectLength;
    SendMessageW(App().progressBar, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
}

// The remaining hooks of the layer have nothing to do in this program.
extern "C" void App_ClearClientProgress(void) {}
extern "C" void App_ClearServerProgress(void) {}
extern "C" void App_TagClientObject(ObjectStoreEntry*) {}
extern "C" void App_TagServerObject(ObjectStoreEntry*) {}
extern "C" void App_TransportLost(BOOL) {}
