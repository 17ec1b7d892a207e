// A small framework for event-driven state machines. A machine holds a state
// and hands each event (identifier and data object) to its subclass's
// HandleEvent, which may name one follow-up event. A machine runs either on
// the poster's thread (synchronous) or on a worker thread of its own that
// drains a queue (threaded). Results are 0 or one of the kFsm* codes.
//
// Ownership: the data object of an event belongs to the transition that
// consumes it. Events that can never reach a transition (failed posts, a
// stopped queue, a follow-up dropped after a failure) have their data freed
// here.
#pragma once

#include <windows.h>

#include <parlex_object.h>
#include <slist.h>
#include <sstring.h>

#include <atomic>

constexpr DWORD kFsmQueueEventsFailed = 6005;
constexpr DWORD kFsmNoQueue = 6006;
constexpr DWORD kFsmQueueEmpty = 6007;
constexpr DWORD kFsmNoMemory = 6010;
constexpr DWORD kFsmUnknownState = 6013;
constexpr DWORD kFsmAlreadyStarted = 6015;
constexpr DWORD kFsmNoWorker = 6016;
constexpr DWORD kFsmEventsFailed = 6017;
constexpr DWORD kFsmUnknownEventName = 6018;
constexpr DWORD kFsmUnknownStateName = 6019;
constexpr DWORD kFsmNoStateBuffer = 6020;
constexpr DWORD kFsmNoEventBuffer = 6021;
constexpr DWORD kFsmBusy = 6022;

// How long a synchronous post waits for the machine to finish an event, and
// how long Stop waits for the worker to end.
constexpr DWORD kFsmBusyWaitMs = 10000;
constexpr DWORD kFsmStopWaitMs = 1000;
constexpr DWORD kFsmIdleWaitMs = 2000;

constexpr LONG kFsmNoEvent = -1;

class FSMEvent : public SObject {
public:
    FSMEvent() = default;
    FSMEvent(LONG id, SObject* data) : m_id(id), m_data(data) {}
    PARLEX_DECLARE_NAME();
    DWORD GetKind() const override { return 1; }

    LONG GetId() const { return m_id; }
    SObject* GetData() const { return m_data; }
    // Hands the data to the caller; the event no longer refers to it.
    SObject* TakeData() {
        SObject* data = m_data;
        m_data = nullptr;
        return data;
    }

private:
    LONG m_id = 0;
    SObject* m_data = nullptr;
};

class FSMQueueItem : public SObject {
public:
    explicit FSMQueueItem(FSMEvent* event) : m_event(event) {}
    PARLEX_DECLARE_NAME();
    FSMEvent* TakeEvent() {
        FSMEvent* event = m_event;
        m_event = nullptr;
        return event;
    }

private:
    FSMEvent* m_event;
};

// Deletes an event together with its data (an event nobody will handle).
void FsmDiscard(FSMEvent* event);

// The worker's queue: items in posting order, an item-available event
// (auto-reset) and an empty event (manual reset, set while empty).
class FSMQueue {
public:
    FSMQueue();
    ~FSMQueue();  // deletes the items still queued with their events
    FSMQueue(const FSMQueue&) = delete;
    FSMQueue& operator=(const FSMQueue&) = delete;

    DWORD CreateEvents();  // 0 or kFsmQueueEventsFailed
    DWORD Put(FSMQueueItem* item);
    DWORD Get(FSMQueueItem** item);
    DWORD Drain(SListToPointer<FSMQueueItem>& into);
    // 0: an item is available; 1: the stop event fired (it wins over items);
    // otherwise the wait's own result.
    DWORD Wait(HANDLE stopEvent, DWORD timeout);
    HANDLE EmptyEvent() const { return m_empty; }

private:
    SListToPointer<FSMQueueItem> m_items;
    HANDLE m_available = nullptr;
    HANDLE m_empty = nullptr;
    CRITICAL_SECTION m_lock;
};

class FSM : public SObject {
public:
    FSM();
    ~FSM() override;
    FSM(const FSM&) = delete;
    FSM& operator=(const FSM&) = delete;
    PARLEX_DECLARE_NAME();

    DWORD Init(LPCWSTR name);
    DWORD Start(DWORD initialState, BOOL threaded);
    // Ends the machine: the worker is told to stop and waited for (at most
    // kFsmStopWaitMs, without the machine's lock), the queue is drained.
    // Answers TRUE when no worker runs any more. A worker still busy is never
    // killed: it finishes its event on its own.
    BOOL Stop();
    // Stops the machine and frees it, now or, when its worker is still busy
    // after Stop, as soon as that worker ends.
    void Destroy();

    // Takes ownership of `data` in every case.
    DWORD PostEvent(LONG id, SObject* data, BOOL force);
    DWORD ProcessEvent(FSMEvent* event);

    DWORD GetState();
    void GetMachineName(LPWSTR buffer, DWORD size);
    BOOL IsStarted();
    BOOL IsThreaded();

    virtual DWORD GetStateName(DWORD state, LPWSTR buffer, DWORD* length) = 0;
    virtual DWORD GetEventName(const FSMEvent* event, LPWSTR buffer, DWORD* length) = 0;
    // Runs with the machine's lock held. Sets *nextId (preset to
    // kFsmNoEvent) to name a follow-up event with *nextData.
    virtual DWORD HandleEvent(FSMEvent* event, LONG* nextId, SObject** nextData, void* reserved) = 0;

protected:
    void Lock() { EnterCriticalSection(&m_lock); }
    void Unlock() { LeaveCriticalSection(&m_lock); }
    void SetState(DWORD state) { m_state = state; }
    DWORD State() const { return m_state; }
    // Copies a name for GetStateName / GetEventName; the length is in and out.
    static void CopyName(LPCWSTR name, LPWSTR buffer, DWORD* length);

private:
    static DWORD WINAPI WorkerMain(LPVOID parameter);
    DWORD RunWorker();
    void DrainQueue();

    // The lock guards the state, the name and the pending events. The flags
    // are read without it, so that posting to a machine and stopping it never
    // wait for a transition that holds the lock. The worker's handles belong
    // to the owner's Start, Stop and Destroy.
    DWORD m_state = 0;
    CRITICAL_SECTION m_lock;
    FSMQueue m_queue;
    std::atomic<BOOL> m_threaded{FALSE};
    HANDLE m_worker = nullptr;
    HANDLE m_stop = nullptr;
    std::atomic<BOOL> m_started{FALSE};
    SString m_name;
    BOOL m_processing = FALSE;
    SListToPointer<FSMEvent> m_pending;
    std::atomic<HANDLE> m_idle{nullptr};
    // Hand-over between Destroy and a worker that outlived Stop.
    LONG m_workerExit = 0;  // 0 running, 1 finished, 2 abandoned to the worker
    BOOL m_workerJoined = TRUE;
};
