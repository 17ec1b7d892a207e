// The eight program hooks of the OBEX application layer as a test program
// writes them: everything the layer calls is recorded, in order, for the
// test thread to read while the program's window thread runs.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace obapp_test {

// One hook call, in the order the layer made them.
struct HookCall {
    enum Kind {
        kReport,         // text: the formatted report; value: its kind (1 client, 0 server)
        kReceived,       // text: the entry's name; type, folder, flags below
        kProgress,       // value: progress id; done, length
        kClearClient,    // -
        kClearServer,    // -
        kTagClient,      // text: the entry's name
        kTagServer,      // text: the entry's name
        kTransportLost,  // value: 1 when it had been up
    };
    Kind kind;
    std::u16string text;
    DWORD value = 0;
    DWORD done = 0;
    DWORD length = 0;
    std::u16string type;
    std::u16string folder;
    BYTE flags = 0;
};

class RecordingHooks {
public:
    static RecordingHooks& Instance();

    void Add(HookCall call);
    // Also writes each report and received object as a line to `out`
    // ("REPORT <kind> <text>", "RECEIVED <name>"), for a program that runs
    // as a process of its own.
    void EchoTo(FILE* out) { echo_ = out; }
    void Clear();
    std::vector<HookCall> Calls();
    // The formatted reports of one kind (1 client, 0 server), in order.
    std::vector<std::u16string> Reports(DWORD kind);
    std::vector<HookCall> Of(HookCall::Kind kind);
    // Waits (bounded, real time) until a report of `kind` equals `text`.
    bool WaitForReport(DWORD kind, const std::u16string& text,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    std::mutex lock_;
    std::vector<HookCall> calls_;
    FILE* echo_ = nullptr;
};

// Where a test program takes its string table from: the test's resource
// library of the layer's texts (loaded once).
HINSTANCE TestStrings();

std::string Narrow(const std::u16string& text);

}  // namespace obapp_test
