/*
 * Queues, runs and tears down the events of a state machine. PostEvent wraps an id and its data in
 * an FSMEvent; a threaded machine passes it through FSMQueue to RunWorker, while a synchronous one
 * goes straight on, and both paths meet in ProcessEvent. That method holds the machine's lock
 * while HandleEvent runs and works through m_pending, follow-ups first. Init has to precede a
 * threaded Start, because it creates the queue's events; without them Wait returns kFsmNoQueue and
 * the worker ends at once. Stop, Destroy and the worker's last step settle between them who frees
 * the machine.
 */
#include "obex_fsm.h"

#include <new>

PARLEX_DEFINE_NAME(FSMEvent)
PARLEX_DEFINE_NAME(FSMQueueItem)
PARLEX_DEFINE_NAME(FSM)

void FsmDiscard(FSMEvent* event) {
    // Deleting an FSMEvent leaves its data alone, so the data has to be taken out and deleted
    // separately.
    if (!event) return;
    delete event->TakeData();
    delete event;
}

namespace {

// Takes no lock, so the list must be out of other threads' reach: a local one, or that of a queue
// being destroyed.
void DiscardItems(SListToPointer<FSMQueueItem>& items) {
    while (SListNode<FSMQueueItem*>* node = items.GetHead()) {
        FSMQueueItem* item = node->value;
        items.RemoveNode(node);
        FsmDiscard(item->TakeEvent());
        delete item;
    }
}

void CloseIfOpen(HANDLE& handle) {
    if (handle) CloseHandle(handle);
    handle = nullptr;
}

}  // namespace

// ---- Queue -----------------------------------------------------------------

FSMQueue::FSMQueue() { InitializeCriticalSection(&m_lock); }

FSMQueue::~FSMQueue() {
    DiscardItems(m_items);
    CloseIfOpen(m_available);
    CloseIfOpen(m_empty);
    DeleteCriticalSection(&m_lock);
}

DWORD FSMQueue::CreateEvents() {
    // Creates just the handles that are still missing, so a repeated call keeps existing ones and
    // can make up for an earlier failure.
    EnterCriticalSection(&m_lock);
    if (!m_available) m_available = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (!m_empty) m_empty = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    const bool ready = m_available && m_empty;
    LeaveCriticalSection(&m_lock);
    return ready ? 0 : kFsmQueueEventsFailed;
}

// The queue owns the item only when this returns 0; after a failure the caller still has to free
// the item and its event.
DWORD FSMQueue::Put(FSMQueueItem* item) {
    EnterCriticalSection(&m_lock);
    DWORD result = 0;
    if (!m_available || !m_empty) {
        result = kFsmNoQueue;
    } else if (!m_items.AddTail(item)) {
        result = kFsmNoMemory;
    } else {
        SetEvent(m_available);
        ResetEvent(m_empty);
    }
    LeaveCriticalSection(&m_lock);
    return result;
}

DWORD FSMQueue::Get(FSMQueueItem** item) {
    EnterCriticalSection(&m_lock);
    DWORD result = 0;
    if (!m_available || !m_empty) {
        result = kFsmNoQueue;
    } else if (!m_items.GetHead()) {
        result = kFsmQueueEmpty;
    } else {
        *item = m_items.GetHead()->value;
        m_items.RemoveNode(m_items.GetHead());
        // Several Puts can collapse into one signal of the auto-reset event, so Get signals again
        // while items remain. With two items queued and one signal consumed by Wait, the first Get
        // leaves one item and sets m_available; the second leaves none and sets m_empty.
        SetEvent(m_items.GetCount() ? m_available : m_empty);
    }
    LeaveCriticalSection(&m_lock);
    return result;
}

DWORD FSMQueue::Drain(SListToPointer<FSMQueueItem>& into) {
    EnterCriticalSection(&m_lock);
    DWORD result = 0;
    if (!m_available || !m_empty) {
        result = kFsmNoQueue;
    } else {
        // Node by node, so that a failed allocation loses nothing.
        while (SListNode<FSMQueueItem*>* node = m_items.GetHead()) {
            if (!into.AddTail(node->value)) {
                result = kFsmNoMemory;
                break;
            }
            m_items.RemoveNode(node);
        }
        // After a failed allocation items are left over, so both events keep their state and the
        // leftovers can still be fetched.
        if (!m_items.GetCount()) {
            ResetEvent(m_available);
            SetEvent(m_empty);
        }
    }
    LeaveCriticalSection(&m_lock);
    return result;
}

DWORD FSMQueue::Wait(HANDLE stopEvent, DWORD timeout) {
    if (!m_available) return kFsmNoQueue;
    // The stop event comes first so that it wins over queued items.
    const HANDLE both[2] = {stopEvent, m_available};
    // WAIT_OBJECT_0 is 0, so a plain wait on the single handle already gives the answer for an
    // available item.
    if (!stopEvent) return WaitForSingleObject(m_available, timeout);
    const DWORD fired = WaitForMultipleObjects(2, both, FALSE, timeout);
    if (fired == WAIT_OBJECT_0) return 1;
    if (fired == WAIT_OBJECT_0 + 1) return 0;
    return fired;
}

// ---- Machine ---------------------------------------------------------------

FSM::FSM() : m_name(TEXT("FSM")) { InitializeCriticalSection(&m_lock); }

FSM::~FSM() {
    // A worker that outlived Stop frees the machine itself (Destroy); a plain
    // delete has to wait for it rather than free what it still uses.
    const bool abandoned = InterlockedCompareExchange(&m_workerExit, 0, 0) == 2;
    if (!abandoned && !Stop() && m_worker) WaitForSingleObject(m_worker, INFINITE);
    CloseIfOpen(m_worker);
    CloseIfOpen(m_stop);
    bool idle = true;
    // Taking the handle out first keeps later readers of m_idle from using it after it is closed.
    // A machine that was never started has no idle event and counts as idle.
    if (HANDLE idleEvent = m_idle.exchange(nullptr)) {
        idle = WaitForSingleObject(idleEvent, kFsmIdleWaitMs) == WAIT_OBJECT_0;
        CloseHandle(idleEvent);
    }
    while (SListNode<FSMEvent*>* node = m_pending.GetHead()) {
        FSMEvent* event = node->value;
        m_pending.RemoveNode(node);
        FsmDiscard(event);
    }
    // A machine still busy after the wait keeps its lock: another thread is in it.
    if (idle) DeleteCriticalSection(&m_lock);
}

DWORD FSM::Init(LPCWSTR name) {
    Lock();
    if (name) m_name = name;
    const DWORD result = m_queue.CreateEvents();
    Unlock();
    return result;
}

DWORD FSM::Start(DWORD initialState, BOOL threaded) {
    Lock();
    DWORD result = 0;
    // The idle event starts out signalled and survives Stop, so a restart reuses it.
    if (!m_idle) m_idle = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    if (m_started) {
        result = kFsmAlreadyStarted;
    } else if (!m_idle) {
        result = kFsmEventsFailed;
    } else if (!threaded) {
        m_threaded = FALSE;
        m_state = initialState;
        m_started = TRUE;
    } else if (!m_workerJoined) {
        result = kFsmNoWorker;  // the last worker never ended: one worker at a time
    } else if (!(m_stop = CreateEvent(nullptr, TRUE, FALSE, nullptr))) {
        result = kFsmEventsFailed;
    } else {
        // The worker needs the lock before it can run an event, so the state
        // is in place before it does.
        m_threaded = TRUE;
        m_state = initialState;
        m_started = TRUE;
        m_workerExit = 0;
        m_worker = CreateThread(nullptr, 0, WorkerMain, this, 0, nullptr);
        if (m_worker) {
            m_workerJoined = FALSE;
        } else {
            m_threaded = FALSE;
            m_state = 0;
            m_started = FALSE;
            CloseIfOpen(m_stop);
            result = kFsmNoWorker;
        }
    }
    Unlock();
    return result;
}

// Can be called again: the exchanges make the stop signal and the drain happen once per start,
// while a worker that was not joined earlier gets another wait of kFsmStopWaitMs.
BOOL FSM::Stop() {
    const BOOL wasStarted = m_started.exchange(FALSE);
    if (m_threaded.exchange(FALSE) && m_stop) SetEvent(m_stop);
    // The worker may be inside an action, about to take the lock again, or
    // stuck: wait for it without the lock, for a while only, and never kill it.
    if (!m_workerJoined && WaitForSingleObject(m_worker, kFsmStopWaitMs) == WAIT_OBJECT_0) {
        m_workerJoined = TRUE;
        CloseIfOpen(m_worker);
        CloseIfOpen(m_stop);
    }
    if (wasStarted) DrainQueue();
    return m_workerJoined;
}

void FSM::Destroy() {
    if (Stop()) {
        delete this;
        // If the worker finished first, it left 1 here and this call deletes. Otherwise the 0
        // becomes 2, and the worker finds the 2 at its end and deletes.
        return;
    }
    // Whichever of this call and the worker's end comes second frees the machine.
    if (InterlockedCompareExchange(&m_workerExit, 2, 0) == 1) delete this;
}

// Moves the items to a local list first, so that deleting their data runs outside the queue's
// lock.
void FSM::DrainQueue() {
    SListToPointer<FSMQueueItem> drained;
    m_queue.Drain(drained);
    DiscardItems(drained);
}

DWORD FSM::PostEvent(LONG id, SObject* data, BOOL force) {
    FSMEvent* event = new (std::nothrow) FSMEvent(id, data);
    if (!event) {
        delete data;
        return kFsmNoMemory;
    }
    const HANDLE idle = m_idle;
    if (m_threaded) {
        FSMQueueItem* item = new (std::nothrow) FSMQueueItem(event);
        if (!item) {
            FsmDiscard(event);
            return kFsmNoMemory;
        }
        const DWORD result = m_queue.Put(item);
        if (result != 0) {
            FsmDiscard(item->TakeEvent());
            delete item;
        }
        return result;
    }
    // The idle event stays reset throughout a transition, so a synchronous post from inside
    // HandleEvent must pass force; without it the call waits the full kFsmBusyWaitMs and returns
    // kFsmBusy.
    if (!force && (!idle || WaitForSingleObject(idle, kFsmBusyWaitMs) != WAIT_OBJECT_0)) {
        FsmDiscard(event);
        return kFsmBusy;
    }
    return ProcessEvent(event);
}

DWORD FSM::ProcessEvent(FSMEvent* event) {
    if (!event) return 0;
    Lock();
    if (!m_pending.AddTail(event)) {
        Unlock();
        FsmDiscard(event);
        return kFsmNoMemory;
    }
    // A critical section lets its owning thread enter again, so the lock does not stop a nested
    // call and this flag has to. The caller gets the result of the name lookup, not the outcome of
    // its event, which the outer loop runs later.
    if (m_processing) {
        // Re-entered from our own transition: the event waits its turn.
        WCHAR name[PARLEX_CLASS_NAME_MAX];
        DWORD length = PARLEX_CLASS_NAME_MAX;
        const DWORD known = GetEventName(event, name, &length);
        Unlock();
        return known;
    }
    DWORD result = 0;
    do {
        if (HANDLE idle = m_idle) ResetEvent(idle);
        FSMEvent* current = m_pending.GetHead()->value;
        m_pending.RemoveNode(m_pending.GetHead());
        if (!m_threaded) m_processing = TRUE;
        LONG nextId = kFsmNoEvent;
        SObject* nextData = nullptr;
        result = HandleEvent(current, &nextId, &nextData, nullptr);
        m_processing = FALSE;
        // Frees the event only; its data now belongs to the transition.
        delete current;
        if (result == 0 && nextId != kFsmNoEvent) {
            // A follow-up runs before anything posted meanwhile.
            FSMEvent* followUp = new (std::nothrow) FSMEvent(nextId, nextData);
            if (!followUp) {
                delete nextData;
                result = kFsmNoMemory;
            } else if (!m_pending.AddHead(followUp)) {
                FsmDiscard(followUp);
                result = kFsmNoMemory;
            }
        } else {
            delete nextData;  // a follow-up that will not run
        }
    } while (result == 0 && m_pending.GetHead());
    if (HANDLE idle = m_idle) SetEvent(idle);
    Unlock();
    return result;
}

DWORD WINAPI FSM::WorkerMain(LPVOID parameter) {
    FSM* machine = static_cast<FSM*>(parameter);
    const DWORD result = machine->RunWorker();
    // After this exchange the worker no longer touches the machine.
    if (InterlockedCompareExchange(&machine->m_workerExit, 1, 0) == 2) delete machine;
    return result;
}

DWORD FSM::RunWorker() {
    DWORD result = 0;
    // Anything but 0 ends the worker, a failed wait as well as the stop event. A failing event
    // does not: its result is merely kept, and the last one becomes the thread's exit code.
    while (m_queue.Wait(m_stop, INFINITE) == 0) {
        FSMQueueItem* item = nullptr;
        // Stop may drain the queue between Wait and Get; the next Wait then sees the stop event.
        if (m_queue.Get(&item) != 0) continue;
        FSMEvent* event = item->TakeEvent();
        delete item;
        if (event && event->GetKind() == 1) {
            result = ProcessEvent(event);
        } else {
            FsmDiscard(event);
        }
    }
    return result;
}

DWORD FSM::GetState() {
    Lock();
    const DWORD state = m_state;
    Unlock();
    return state;
}

BOOL FSM::IsStarted() { return m_started; }

BOOL FSM::IsThreaded() { return m_threaded; }

void FSM::GetMachineName(LPWSTR buffer, DWORD size) {
    Lock();
    DWORD length = size;
    CopyName(m_name, buffer, &length);
    Unlock();
}

void FSM::CopyName(LPCWSTR name, LPWSTR buffer, DWORD* length) {
    if (!buffer || !length || *length == 0) return;
    DWORD copied = 0;
    // One place is kept for the terminator: copying "FSM" with *length 3 gives "FS" and sets
    // *length to 2. A null name gives an empty string.
    while (name && name[copied] && copied + 1 < *length) {
        buffer[copied] = name[copied];
        ++copied;
    }
    buffer[copied] = 0;
    *length = copied;
}
