/*
 * Creates a waiter with four events and blocks a caller until one of them is set. The embedded
 * sink sets the first two, the third is a named event shared with the stack, and Cancel sets the
 * fourth. Waiters come from Create, because the constructor leaves the handles null and Wait gives
 * up at once on a null one.
 */
#include "sco_waiter.h"

#include <new>

#include "hgw_protocol.h"

ScoPcmWaiter::ScoPcmWaiter()
    : HgwWaiter(HGW_INTERFACE_SCO_PCM),
      m_hFirst(nullptr),
      m_hSecond(nullptr),
      m_hStop(nullptr),
      m_hCancel(nullptr),
      m_sink(*this) {}

DWORD ScoPcmWaiter::Create(ScoPcmWaiter** ppWaiter) {
    *ppWaiter = nullptr;
    ScoPcmWaiter* pWaiter = new (std::nothrow) ScoPcmWaiter;
    if (pWaiter == nullptr) return HGW_SCO_NO_MEMORY;
    pWaiter->m_hFirst = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    pWaiter->m_hSecond = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Made set when the stack has not made it: the stack is not running.
    pWaiter->m_hStop = CreateEventW(nullptr, TRUE, TRUE, CORVEX_STACK_STOP_EVENT);
    pWaiter->m_hCancel = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (pWaiter->m_hFirst == nullptr && pWaiter->m_hSecond == nullptr && pWaiter->m_hStop == nullptr) {
        pWaiter->Dereference();
        return HGW_SCO_NO_EVENT;
    }
    *ppWaiter = pWaiter;
    return HGW_OK;
}

ScoPcmWaiter::~ScoPcmWaiter() {
    for (HANDLE h : {m_hFirst, m_hSecond, m_hStop, m_hCancel}) {
        if (h != nullptr) CloseHandle(h);
    }
}

void ScoPcmWaiter::Cancel() {
    if (m_hCancel != nullptr) SetEvent(m_hCancel);
}

DWORD ScoPcmWaiter::Wait() {
    HANDLE ahEvents[] = {m_hFirst, m_hSecond, m_hStop, m_hCancel};
    for (HANDLE h : ahEvents) {
        if (h == nullptr) return HGW_SCO_WAIT_ENDED;
    }
    // With several events set, the lowest index wins, so a first event is reported ahead of a stop
    // or cancel. Returning it also resets it, while the second and cancel events stay set and end
    // later waits too.
    switch (WaitForMultipleObjects(4, ahEvents, FALSE, INFINITE)) {
        case WAIT_OBJECT_0:
            return HGW_SCO_FIRST_EVENT;
        case WAIT_OBJECT_0 + 1:
            return HGW_SCO_SECOND_EVENT;
        default:
            return HGW_SCO_WAIT_ENDED;
    }
}
