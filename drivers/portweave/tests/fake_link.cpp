/*
 * Stands in for the lower link of a serial port, so that tests can drive the serial layer without
 * a stack. A test registers a FakeLink with ExpectLink, and the Init that follows hands it to the
 * port as its context. Data from Deliver is staged under the link's lock, marked as pending work
 * and then announced through SerialReceiveProcessing, from where PendingWork and Receive can
 * collect it. In the other direction, Send and TransmitChar record what the port sent and call the
 * same function.
 */
#include "fake_link.h"

#include <algorithm>
#include <utility>

namespace {

// Holds for one Init: it is taken and cleared there, so a second port without its own ExpectLink
// gets a null context.
FakeLink* g_next = nullptr;

FakeLink* AsFake(void* pv) { return static_cast<FakeLink*>(pv); }

void Record(void* pv, const char* call) {
    FakeLink* link = AsFake(pv);
    std::lock_guard<std::mutex> guard(link->lock);
    link->calls.push_back(call);
}

void* Init(LPCWSTR, SerialPort* port) {
    FakeLink* link = g_next;
    g_next = nullptr;
    if (link != nullptr) link->port = port;
    return link;
}

BOOL Deinit(void* pv) { return pv != nullptr; }

BOOL Open(void* pv) {
    FakeLink* link = AsFake(pv);
    ++link->opens;
    return link->open_fails ? FALSE : TRUE;
}

LONG Close(void* pv) {
    ++AsFake(pv)->closes;
    return 0;
}

LONG Receive(void* pv, BYTE* buffer, DWORD* count) {
    FakeLink* link = AsFake(pv);
    if (!link->usable) {
        SetLastError(ERROR_NOT_READY);
        return -1;
    }
    std::lock_guard<std::mutex> guard(link->lock);
    // Takes at most what the caller has room for and returns what is left: with 10 bytes staged
    // and room for 4, count becomes 4 and the result is 6.
    DWORD n = std::min<DWORD>(*count, static_cast<DWORD>(link->staged.size()));
    std::copy_n(link->staged.begin(), n, buffer);
    link->staged.erase(link->staged.begin(), link->staged.begin() + n);
    // PendingWork has cleared the flags by then, so the rest must be announced again or nobody
    // would come back for it.
    if (!link->staged.empty()) link->pending |= LINK_WORK_DATA;
    *count = n;
    return static_cast<LONG>(link->staged.size());
}

LONG Nop(void*) { return 0; }

DWORD PendingWork(void* pv) {
    FakeLink* link = AsFake(pv);
    std::lock_guard<std::mutex> guard(link->lock);
    // Read and cleared under one lock, so work added by another thread is not lost in between.
    DWORD work = link->pending;
    link->pending = 0;
    return work;
}

void SendFinished(void*) {}

LONG Send(void* pv, const BYTE* data, DWORD count, DWORD* sent) {
    FakeLink* link = AsFake(pv);
    *sent = 0;
    if (!link->usable) {
        SetLastError(ERROR_NOT_READY);
        return 0;
    }
    {
        std::lock_guard<std::mutex> guard(link->lock);
        // accept_per_send lets a test force partial sends: of 10 bytes with a limit of 4, sent
        // becomes 4.
        DWORD n = std::min(count, link->accept_per_send);
        link->sent.insert(link->sent.end(), data, data + n);
        link->pending |= LINK_WORK_SEND_DONE;
        *sent = n;
    }
    // The link drops after the bytes were accepted but before the send is reported as done.
    if (link->lost_on_send) link->port->fConnected = 0;
    // The lock is released by now. PendingWork and Receive take the same non-recursive mutex, so
    // calling back with it held could deadlock.
    SerialReceiveProcessing(link->port);
    return 0;
}

void ClearDtr(void* pv) { Record(pv, "ClearDtr"); }
void SetDtr(void* pv) { Record(pv, "SetDtr"); }
void ClearRts(void* pv) { Record(pv, "ClearRts"); }
void SetRts(void* pv) { Record(pv, "SetRts"); }
void ClearBreak(void* pv) { Record(pv, "ClearBreak"); }
void SetBreak(void* pv) { Record(pv, "SetBreak"); }

BOOL TransmitChar(void* pv, BYTE c) {
    FakeLink* link = AsFake(pv);
    {
        std::lock_guard<std::mutex> guard(link->lock);
        link->chars.push_back(c);
    }
    // Sending re-enters the receive path, as the Bluetooth link's send does.
    SerialReceiveProcessing(link->port);
    return TRUE;
}

void Status(void*, DWORD* errors, COMSTAT* stat) {
    *errors = 0;
    *stat = COMSTAT{};
}

DWORD Reset(void*, DWORD value) { return value; }

void ModemStatus(void* pv, DWORD* status) { *status = AsFake(pv)->modem_status; }

void Properties(void*, COMMPROP* properties) { FillPortProperties(properties); }

LONG Purge(void* pv, DWORD flags) {
    FakeLink* link = AsFake(pv);
    std::lock_guard<std::mutex> guard(link->lock);
    ++link->purges;
    if (flags & (PURGE_RXCLEAR | PURGE_RXABORT)) link->staged.clear();
    return 0;
}

// Works even when the link is not usable, unlike SetTimeouts, which then fails with
// ERROR_NOT_READY.
BOOL SetSettings(void* pv, const DCB* dcb) {
    AsFake(pv)->settings = *dcb;
    return TRUE;
}

BOOL SetTimeouts(void* pv, const COMMTIMEOUTS* timeouts) {
    FakeLink* link = AsFake(pv);
    if (!link->usable) {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    link->timeouts = *timeouts;
    return TRUE;
}

}  // namespace

// Filled by position, so the order must match LinkFunctionTable. Swapping two entries of the same
// type, such as ClearDtr and SetDtr, would still compile.
const LinkFunctionTable g_FakeLinkTable = {
    Init,     Deinit,      Open,         Close,   Receive,     Nop,         PendingWork,  nullptr,
    nullptr,  nullptr,     SendFinished, Send,    nullptr,     nullptr,     ClearDtr,     SetDtr,
    ClearRts, SetRts,      nullptr,      nullptr, ClearBreak,  SetBreak,    TransmitChar, Status,
    Reset,    ModemStatus, Properties,   Purge,   SetSettings, SetTimeouts, nullptr,
};

void ExpectLink(FakeLink* link) { g_next = link; }

void FakeLink::Deliver(const std::vector<BYTE>& bytes) {
    {
        std::lock_guard<std::mutex> guard(lock);
        staged.insert(staged.end(), bytes.begin(), bytes.end());
        pending |= LINK_WORK_DATA;
    }
    SerialReceiveProcessing(port);
}

void FakeLink::DeliverCounting(DWORD count, BYTE first) {
    std::vector<BYTE> bytes(count);
    // The values wrap at 256: starting at 250, ten bytes run from 250 to 255 and then from 0 to 3.
    for (DWORD i = 0; i < count; ++i) bytes[i] = static_cast<BYTE>(first + i);
    Deliver(bytes);
}

std::vector<std::string> FakeLink::TakeCalls() {
    std::lock_guard<std::mutex> guard(lock);
    // Hands over the list and leaves it empty, so the next check sees just the calls made since
    // this one.
    return std::exchange(calls, {});
}

std::vector<BYTE> FakeLink::TakeChars() {
    std::lock_guard<std::mutex> guard(lock);
    return std::exchange(chars, {});
}
