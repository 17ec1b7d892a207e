// handheld contacts receive: the contacts program asks the inbox server
// (Catchbox) for one reception through its window's copy-data request, as
// another program of the device would, and tells what came of it.
#include "contacts_receive.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "arguments.h"
#include "boot/boot.h"
#include "commands.h"
#include "modules/program_hosts.h"
#include "pim/contact_store.h"
#include "window/dialog_hooks.h"
#include "window/window_hooks.h"

namespace handheld {
namespace {

const char kReceiveUsage[] = "contacts receive [--wait SECONDS]";

// The receive window's protocol: found by class and title, a reception
// asked for by copy-data code 1 with a 16-byte request, the answer posted
// to the requester as its notify message with the result in wParam.
constexpr WCHAR kInboxClass[] = u"CATCHBOX";
constexpr WCHAR kInboxTitle[] = u"Catchbox";
constexpr ULONG_PTR kCopyDataReceive = 1;
constexpr int kLogList = 47;
constexpr UINT kReceiveDone = WM_APP + 21;
constexpr UINT_PTR kWatchTimer = 1;

struct ReceiveRequest {
    DWORD notifyWindow;
    DWORD showStatus;
    LONG waitSeconds;
    DWORD notifyMessage;
};
static_assert(sizeof(ReceiveRequest) == 16, "the receive request is 16 bytes");

// The server's answers, and what the tool exits with for each.
struct Outcome {
    WPARAM result;
    int code;
    const char* words;
};
constexpr Outcome kOutcomes[] = {
    {0, kReceivedObject, "an object arrived"},
    {1, kReceivedNothing, "nothing was received"},
    {2, kReceiveCancelled, "the reception was cancelled, or the wait ran out"},
};

// The server's report lines this tool reads.
constexpr WCHAR kObjectPrefix[] = u"Object \"";
constexpr WCHAR kPutComplete[] = u"Server: Put operation complete.";
constexpr WCHAR kImportPosted[] = u"Posting WM_CONVERT_VCF message.";
constexpr WCHAR kImportTaken[] = u"Got a WM_CONVERT_VCF message...";

// Patience with the server's own steps (not with the person or the peer).
constexpr DWORD kServerStartMs = 20000;
constexpr DWORD kImportMs = 20000;

struct Reception {
    FILE* out = nullptr;  // where the command writes (the caller's terminal on a running device)
    FILE* err = nullptr;
    LONG wait_seconds = 120;
    bool answered = false;
    WPARAM result = 2;
    bool no_server = false;
    std::vector<std::u16string> log;  // the server's reports during the reception
};

std::vector<std::u16string> LogLines(HWND inbox) {
    std::vector<std::u16string> lines;
    HWND list = GetDlgItem(inbox, kLogList);
    LRESULT count = list ? SendMessageW(list, LB_GETCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < count; ++i) {
        LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length < 0) continue;
        std::u16string line(static_cast<size_t>(length) + 1, u'\0');
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line.data()));
        line.resize(static_cast<size_t>(length));
        lines.push_back(std::move(line));
    }
    return lines;
}

size_t CountOf(const std::vector<std::u16string>& lines, size_t from, const WCHAR* text) {
    return static_cast<size_t>(
        std::count(lines.begin() + static_cast<long>(std::min(from, lines.size())), lines.end(), std::u16string(text)));
}

HWND FindInbox() { return FindWindowW(kInboxClass, kInboxTitle); }

// Waits for the inbox server's window; null when it did not come.
HWND WaitForInbox(HANDLE server) {
    for (DWORD waited = 0; waited < kServerStartMs; waited += 20) {
        if (HWND inbox = FindInbox()) return inbox;
        if (server != nullptr && WaitForSingleObject(server, 20) == WAIT_OBJECT_0) return nullptr;
        if (server == nullptr) Sleep(20);
    }
    return nullptr;
}

// Whether the server's status dialog is open: its reception has begun
// (the server takes a peer from then on).
bool ReceptionBegun(HWND inbox) {
    DWORD server = 0;
    GetWindowThreadProcessId(inbox, &server);
    for (const host::WindowSnapshot& w : host::SnapshotWindows())
        if (w.parent == nullptr && w.hwnd != inbox && w.process_id == server && host::IsDialogWindow(w.hwnd))
            return true;
    return false;
}

void WaitForReception(HWND inbox) {
    for (DWORD waited = 0; waited < kServerStartMs && !ReceptionBegun(inbox) && IsWindow(inbox); waited += 20)
        Sleep(20);
}

// The received vCards are imported by the server after the reception's
// answer may have been posted: waits until every posted import was taken
// (an import runs whole on the server's thread, so a call answered after
// it was taken comes after its end).
void WaitForImports(HWND inbox, size_t from) {
    for (DWORD waited = 0; waited < kImportMs; waited += 20, Sleep(20)) {
        std::vector<std::u16string> lines = LogLines(inbox);
        if (CountOf(lines, from, kImportTaken) >= CountOf(lines, from, kImportPosted)) return;
    }
}

LRESULT CALLBACK RequesterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* reception = reinterpret_cast<Reception*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == kReceiveDone && reception != nullptr) {
        reception->answered = true;
        reception->result = wParam;
        PostQuitMessage(0);
        return 0;
    }
    if (message == WM_DESTROY) {  // closed by the device (switched off)
        PostQuitMessage(0);
        return 0;
    }
    if (message == WM_TIMER && wParam == kWatchTimer && FindInbox() == nullptr) {
        PostQuitMessage(0);  // the server ended without answering
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The contacts program's side, on its own thread: a hidden window to take
// the answer, the request, the wait.
DWORD Request(Reception* reception) {
    ScopedOutput output(reception->out, reception->err);
    HANDLE server = nullptr;
    host::StartedProgram started;
    HWND inbox = FindInbox();
    if (inbox == nullptr) {
        auto run_inbox = [] {
            host::PimCommandRun run;
            run.addin = u"Catchbox.dll";
            int answer = 0;
            return host::RunPimCommand(run, &answer) == ERROR_SUCCESS ? 0u : 1u;
        };
        if (!host::StartHostedProcess(u"poutlook.exe", run_inbox, &started)) {
            reception->no_server = true;
            return 1;
        }
        server = started.process;
        inbox = WaitForInbox(server);
    }
    if (inbox == nullptr) {
        reception->no_server = true;
    } else {
        WNDCLASSW wc{};
        wc.lpfnWndProc = RequesterProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = u"HandheldReceiveRequester";
        RegisterClassW(&wc);
        HWND requester = CreateWindowW(wc.lpszClassName, u"", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(requester, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(reception));
        SetTimer(requester, kWatchTimer, 500, nullptr);
        size_t from = LogLines(inbox).size();
        ReceiveRequest request{static_cast<DWORD>(reinterpret_cast<UINT_PTR>(requester)), 1, reception->wait_seconds,
                               kReceiveDone};
        COPYDATASTRUCT data{kCopyDataReceive, sizeof request, &request};
        SendMessageW(inbox, WM_COPYDATA, reinterpret_cast<WPARAM>(requester), reinterpret_cast<LPARAM>(&data));
        WaitForReception(inbox);
        std::fprintf(Out(), "waiting for a contact or file (%s)\n",
                     reception->wait_seconds > 0 ? (std::to_string(reception->wait_seconds) + " seconds").c_str()
                                                 : "until one comes");
        std::fflush(Out());
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        KillTimer(requester, kWatchTimer);
        DestroyWindow(requester);
        if (IsWindow(inbox)) {
            WaitForImports(inbox, from);
            std::vector<std::u16string> lines = LogLines(inbox);
            reception->log.assign(lines.begin() + static_cast<long>(std::min(from, lines.size())), lines.end());
        }
    }
    // A server this program started goes with it.
    if (server != nullptr) {
        if (HWND window = FindInbox()) PostMessageW(window, WM_CLOSE, 0, 0);
        WaitForSingleObject(server, INFINITE);
        CloseHandle(started.process);
        CloseHandle(started.thread);
    }
    return 0;
}

// The names of the objects whose push completed, from the server's reports.
std::vector<std::u16string> ArrivedObjects(const std::vector<std::u16string>& log) {
    std::vector<std::u16string> arrived;
    std::u16string current;
    const std::u16string prefix = kObjectPrefix;
    for (const std::u16string& line : log) {
        if (line.compare(0, prefix.size(), prefix) == 0 && line.size() >= prefix.size() + 2)
            current = line.substr(prefix.size(), line.size() - prefix.size() - 2);  // less the closing '".'
        else if (line == kPutComplete && !current.empty())
            arrived.push_back(std::exchange(current, std::u16string()));
    }
    return arrived;
}

}  // namespace

int ReceiveContacts(host::pim::ContactStore& store, const Options& options) {
    const auto& args = options.args;
    Reception reception;
    if (args.size() == 4 && args[2] == "--wait") {
        uint64_t seconds = 0;
        if (!ParseNumber(args[3], 0, 3600, &seconds))
            return BadArgument("--wait", args[3], "seconds from 0 (no end) to 3600", kReceiveUsage);
        reception.wait_seconds = static_cast<LONG>(seconds);
    } else if (args.size() != 2) {
        return Misuse("wrong use of contacts receive", kReceiveUsage);
    }
    // One requester at a time: a second request would take the answer from the first.
    static std::atomic<bool> asking{false};
    if (asking.exchange(true)) return Fail("a reception asked for on this device is still waiting");
    struct Done {
        ~Done() { asking = false; }
    } done;
    reception.out = Out();
    reception.err = Err();
    auto before = store.Oids();
    if (!before) return Fail("cannot read the contact store");
    host::BootResult boot;
    if (!BootOrReport(&boot)) return kFailed;
    host::StartedProgram program;
    if (!host::StartHostedProcess(
            u"Addrbook.exe", [&] { return Request(&reception); }, &program)) {
        Fail("cannot start the contacts program: " + ErrorWords(GetLastError()));
        Shutdown();
        return kFailed;
    }
    WaitForExit(&program);
    int shutdown = Shutdown();
    if (reception.no_server) return Fail("the inbox server Catchbox.dll did not start");
    if (!reception.answered) return Fail("the inbox server ended without answering");
    for (const std::u16string& name : ArrivedObjects(reception.log))
        std::fprintf(Out(), "received %s\n", ShownText(name).c_str());
    std::set<CEOID> known(before->begin(), before->end());
    if (auto after = store.Oids()) {
        for (CEOID oid : *after)
            if (!known.count(oid))
                if (auto record = store.Load(oid))
                    std::fprintf(Out(), "contact %u\t%s\n", oid, ShownText(host::pim::ListText(*record)).c_str());
    }
    for (const Outcome& outcome : kOutcomes)
        if (outcome.result == reception.result) {
            std::fprintf(Out(), "%s\n", outcome.words);
            return shutdown != 0 ? shutdown : outcome.code;
        }
    return Fail("the inbox server answered " + std::to_string(reception.result));
}

}  // namespace handheld
