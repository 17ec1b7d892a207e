// A test double under the serial port layer: a link function table whose
// context records every call and lets a test stage received bytes, change
// what the link accepts and what it reports, and run the receive path on
// the test's own thread.
#pragma once

#include <windows.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "link_table.h"
#include "serial_port.h"

struct FakeLink {
    SerialPort* port = nullptr;
    std::mutex lock;
    std::deque<BYTE> staged;
    DWORD pending = 0;                 // LINK_WORK_*
    std::vector<BYTE> sent;            // data through slot 11
    std::vector<BYTE> chars;           // characters through slot 22
    std::vector<std::string> calls;    // line, break and purge calls in order
    DWORD accept_per_send = MAXDWORD;  // bytes slot 11 takes per call
    bool usable = true;                // connected or usable without a link
    bool open_fails = false;
    bool lost_on_send = false;  // a send drops the port's live link (as a disconnect mid-write)
    int opens = 0, closes = 0, purges = 0;
    DWORD modem_status = 0;
    COMMTIMEOUTS timeouts{};
    DCB settings{};

    // Stages bytes and runs the receive path, as the reader thread does.
    void Deliver(const std::vector<BYTE>& bytes);
    void DeliverCounting(DWORD count, BYTE first = 0);  // count bytes counting up from first
    std::vector<std::string> TakeCalls();
    std::vector<BYTE> TakeChars();
};

// The table over FakeLink. Slot 0 hands out the link set by ExpectLink.
extern const LinkFunctionTable g_FakeLinkTable;
void ExpectLink(FakeLink* link);
