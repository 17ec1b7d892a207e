// The state-machine framework: queue semantics, synchronous and threaded
// machines, follow-up ordering, and stopping a machine whose worker is idle,
// inside an action, or stuck.
#include <gtest/gtest.h>

#include <host_testing/device.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "obex_fsm.h"

namespace {

// Data objects that count themselves, to see that every event's data is
// freed exactly once.
struct Counted : SObject {
    static std::atomic<int> alive;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};
std::atomic<int> Counted::alive{0};

class Event {
public:
    explicit Event(BOOL manual = TRUE) : handle_(CreateEvent(nullptr, manual, FALSE, nullptr)) {}
    ~Event() { CloseHandle(handle_); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    void Set() { SetEvent(handle_); }
    // Without a bound by default: device time may run fast in a test, and
    // the test's own time-out catches a hang.
    bool Wait(DWORD ms = INFINITE) { return WaitForSingleObject(handle_, ms) == WAIT_OBJECT_0; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Runs `work` on a new platform thread; the destructor joins it.
class Worker {
public:
    explicit Worker(std::function<void()> work) : work_(std::move(work)) {
        thread_ = CreateThread(nullptr, 0, Main, this, 0, nullptr);
    }
    ~Worker() {
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }

private:
    static DWORD WINAPI Main(LPVOID self) {
        static_cast<Worker*>(self)->work_();
        return 0;
    }
    std::function<void()> work_;
    HANDLE thread_;
};

// A machine whose transitions a test scripts: each handled event is logged
// with its thread; `onEvent` may name a follow-up, post more events or block.
class TestMachine : public FSM {
public:
    struct Handled {
        LONG id;
        DWORD thread;
    };
    std::function<DWORD(TestMachine&, FSMEvent&, LONG*, SObject**)> onEvent;
    HANDLE destroyed = nullptr;  // set by the destructor

    ~TestMachine() override {
        if (destroyed) SetEvent(destroyed);
    }

    DWORD GetStateName(DWORD state, LPWSTR buffer, DWORD* length) override {
        if (!buffer) return kFsmNoStateBuffer;
        CopyName(u"S", buffer, length);
        return 0;
    }
    DWORD GetEventName(const FSMEvent* event, LPWSTR buffer, DWORD* length) override {
        if (!buffer) return kFsmNoEventBuffer;
        if (event->GetId() >= 100) return kFsmUnknownEventName;
        CopyName(u"E", buffer, length);
        return 0;
    }
    DWORD HandleEvent(FSMEvent* event, LONG* nextId, SObject** nextData, void*) override {
        {
            std::lock_guard<std::mutex> guard(logLock);
            handled.push_back({event->GetId(), GetCurrentThreadId()});
        }
        delete event->TakeData();
        SetState(State() + 1);
        return onEvent ? onEvent(*this, *event, nextId, nextData) : 0;
    }

    std::vector<LONG> Ids() {
        std::lock_guard<std::mutex> guard(logLock);
        std::vector<LONG> ids;
        for (const Handled& h : handled) ids.push_back(h.id);
        return ids;
    }
    void LeaveLock() { Unlock(); }
    void TakeLock() { Lock(); }

    std::mutex logLock;
    std::vector<Handled> handled;
};

// Waits until the threaded machine has run everything posted so far.
void Drain(TestMachine& machine, LONG marker) {
    Event done;
    // The handler is swapped under the machine's lock, which every
    // transition holds: the worker may be inside one (an earlier event's, or
    // the marker's on its way out), and the handler and `done` must outlive it.
    machine.TakeLock();
    auto previous = machine.onEvent;
    machine.onEvent = [&, previous](TestMachine& m, FSMEvent& e, LONG* next, SObject** data) -> DWORD {
        if (e.GetId() == marker) {
            done.Set();
            return 0;
        }
        return previous ? previous(m, e, next, data) : 0;
    };
    machine.LeaveLock();
    ASSERT_EQ(machine.PostEvent(marker, nullptr, FALSE), 0u);
    ASSERT_TRUE(done.Wait());
    machine.TakeLock();
    machine.onEvent = previous;
    machine.LeaveLock();
}

class ObexStateMachine : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(Counted::alive, 0); }
};

TEST_F(ObexStateMachine, QueueKeepsOrderAndSignalsEmptiness) {
    FSMQueue queue;
    FSMQueueItem* item = nullptr;
    SListToPointer<FSMQueueItem> drained;
    EXPECT_EQ(queue.Get(&item), kFsmNoQueue);
    EXPECT_EQ(queue.Put(nullptr), kFsmNoQueue);
    EXPECT_EQ(queue.Drain(drained), kFsmNoQueue);
    ASSERT_EQ(queue.CreateEvents(), 0u);

    EXPECT_EQ(queue.Get(&item), kFsmQueueEmpty);
    EXPECT_EQ(WaitForSingleObject(queue.EmptyEvent(), 0), WAIT_OBJECT_0);
    for (LONG id : {1, 2, 3}) ASSERT_EQ(queue.Put(new FSMQueueItem(new FSMEvent(id, new Counted))), 0u);
    EXPECT_EQ(WaitForSingleObject(queue.EmptyEvent(), 0), WAIT_TIMEOUT);
    EXPECT_EQ(queue.Wait(nullptr, 0), 0u);

    ASSERT_EQ(queue.Get(&item), 0u);
    FSMEvent* first = item->TakeEvent();
    EXPECT_EQ(first->GetId(), 1);
    FsmDiscard(first);
    delete item;

    // The stop event wins over items still queued.
    Event stop;
    stop.Set();
    EXPECT_EQ(queue.Wait(stop.get(), 0), 1u);

    ASSERT_EQ(queue.Drain(drained), 0u);
    ASSERT_EQ(drained.GetCount(), 2u);
    EXPECT_EQ(WaitForSingleObject(queue.EmptyEvent(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(queue.Wait(nullptr, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    LONG expected = 2;
    for (auto* node = drained.GetHead(); node; node = node->next) {
        FSMEvent* event = node->value->TakeEvent();
        EXPECT_EQ(event->GetId(), expected++);
        FsmDiscard(event);
        delete node->value;
    }
}

TEST_F(ObexStateMachine, QueueFreesWhatIsLeftInIt) {
    {
        FSMQueue queue;
        ASSERT_EQ(queue.CreateEvents(), 0u);
        ASSERT_EQ(queue.Put(new FSMQueueItem(new FSMEvent(1, new Counted))), 0u);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(ObexStateMachine, NamesAndKinds) {
    TestMachine machine;
    WCHAR name[PARLEX_CLASS_NAME_MAX];
    machine.GetMachineName(name, PARLEX_CLASS_NAME_MAX);
    EXPECT_EQ(std::u16string(name), u"FSM");
    ASSERT_EQ(machine.Init(u"Loop"), 0u);
    machine.GetMachineName(name, 3);
    EXPECT_EQ(std::u16string(name), u"Lo");
    EXPECT_TRUE(machine.IsA(u"FSM"));
    EXPECT_EQ(FSMEvent().GetKind(), 1u);
    EXPECT_TRUE(FSMEvent().IsA(u"FSMEvent"));
    EXPECT_EQ(FSMQueueItem(nullptr).GetKind(), 0u);
}

TEST_F(ObexStateMachine, SecondStartIsRefusedAndChangesNothing) {
    for (BOOL threaded : {FALSE, TRUE}) {
        SCOPED_TRACE(threaded ? "threaded" : "synchronous");
        TestMachine machine;
        ASSERT_EQ(machine.Init(nullptr), 0u);
        EXPECT_EQ(machine.GetState(), 0u);
        ASSERT_EQ(machine.Start(7, threaded), 0u);
        EXPECT_EQ(machine.Start(3, !threaded), kFsmAlreadyStarted);
        EXPECT_EQ(machine.GetState(), 7u);
        EXPECT_EQ(machine.IsThreaded(), threaded);
        EXPECT_TRUE(machine.Stop());
    }
}

TEST_F(ObexStateMachine, ThreadedMachineRunsEventsInOrderOnItsWorker) {
    TestMachine machine;
    ASSERT_EQ(machine.Init(nullptr), 0u);
    ASSERT_EQ(machine.Start(0, TRUE), 0u);
    for (LONG id = 1; id <= 20; ++id) ASSERT_EQ(machine.PostEvent(id, new Counted, FALSE), 0u);
    Drain(machine, 99);
    std::vector<LONG> expected;
    for (LONG id = 1; id <= 20; ++id) expected.push_back(id);
    expected.push_back(99);
    EXPECT_EQ(machine.Ids(), expected);
    for (const auto& h : machine.handled) EXPECT_NE(h.thread, GetCurrentThreadId());
    EXPECT_EQ(machine.GetState(), 21u);
    EXPECT_TRUE(machine.Stop());
}

TEST_F(ObexStateMachine, FollowUpRunsBeforeEventsPostedMeanwhile) {
    for (BOOL threaded : {TRUE, FALSE}) {
        SCOPED_TRACE(threaded ? "threaded" : "synchronous");
        TestMachine machine;
        ASSERT_EQ(machine.Init(nullptr), 0u);
        ASSERT_EQ(machine.Start(0, threaded), 0u);
        DWORD reentered = 1;
        Event last;
        machine.onEvent = [&](TestMachine& m, FSMEvent& e, LONG* next, SObject** data) -> DWORD {
            if (e.GetId() == 1) {
                // Posted from inside the transition: it waits for the follow-up.
                reentered = m.PostEvent(3, new Counted, TRUE);
                *next = 2;
                *data = new Counted;
            }
            if (e.GetId() == 3) last.Set();
            return 0;
        };
        ASSERT_EQ(machine.PostEvent(1, nullptr, TRUE), 0u);
        ASSERT_TRUE(last.Wait());
        EXPECT_EQ(reentered, 0u);
        EXPECT_EQ(machine.Ids(), (std::vector<LONG>{1, 2, 3}));
        EXPECT_TRUE(machine.Stop());
    }
}

TEST_F(ObexStateMachine, FailedTransitionStopsItsFollowUpAndFreesItsData) {
    TestMachine machine;
    ASSERT_EQ(machine.Init(nullptr), 0u);
    ASSERT_EQ(machine.Start(0, FALSE), 0u);
    machine.onEvent = [](TestMachine&, FSMEvent& e, LONG* next, SObject** data) -> DWORD {
        *next = 5;
        *data = new Counted;
        return e.GetId() == 1 ? kFsmUnknownState : 0;
    };
    EXPECT_EQ(machine.PostEvent(1, new Counted, FALSE), kFsmUnknownState);
    EXPECT_EQ(machine.Ids(), (std::vector<LONG>{1}));
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(ObexStateMachine, SynchronousReentryAnswersWhetherTheEventIsKnown) {
    TestMachine machine;
    ASSERT_EQ(machine.Init(nullptr), 0u);
    ASSERT_EQ(machine.Start(0, FALSE), 0u);
    DWORD known = 1;
    DWORD unknown = 0;
    machine.onEvent = [&](TestMachine& m, FSMEvent& e, LONG*, SObject**) -> DWORD {
        if (e.GetId() == 1) {
            known = m.PostEvent(2, nullptr, TRUE);
            unknown = m.PostEvent(100, nullptr, TRUE);
        }
        return 0;
    };
    EXPECT_EQ(machine.PostEvent(1, nullptr, FALSE), 0u);
    EXPECT_EQ(known, 0u);
    EXPECT_EQ(unknown, kFsmUnknownEventName);
    EXPECT_EQ(machine.Ids(), (std::vector<LONG>{1, 2, 100}));
}

TEST_F(ObexStateMachine, StoppedMachineRunsPostsOnThePostersThread) {
    TestMachine machine;
    ASSERT_EQ(machine.Init(nullptr), 0u);
    ASSERT_EQ(machine.Start(0, TRUE), 0u);
    ASSERT_TRUE(machine.Stop());
    EXPECT_FALSE(machine.IsThreaded());
    EXPECT_FALSE(machine.IsStarted());
    EXPECT_EQ(machine.PostEvent(4, new Counted, FALSE), 0u);
    ASSERT_EQ(machine.handled.size(), 1u);
    EXPECT_EQ(machine.handled[0].thread, GetCurrentThreadId());
}

TEST_F(ObexStateMachine, SynchronousPostGivesUpOnABusyMachine) {
    host_testing::ScaledClock fast(1000.0);  // the 10 s wait takes 10 ms
    TestMachine machine;
    ASSERT_EQ(machine.Init(nullptr), 0u);
    ASSERT_EQ(machine.Start(0, FALSE), 0u);
    Event inside;
    Event release;
    machine.onEvent = [&](TestMachine&, FSMEvent& e, LONG*, SObject**) -> DWORD {
        if (e.GetId() == 1) {
            inside.Set();
            release.Wait();
        }
        return 0;
    };
    {
        Worker busy([&] { machine.PostEvent(1, nullptr, FALSE); });
        ASSERT_TRUE(inside.Wait());
        EXPECT_EQ(machine.PostEvent(2, new Counted, FALSE), kFsmBusy);
        release.Set();
    }
    EXPECT_EQ(machine.Ids(), (std::vector<LONG>{1}));
}

TEST_F(ObexStateMachine, StopEndsAnIdleWorkerAndDrainsNothingLeft) {
    TestMachine machine;
    ASSERT_EQ(machine.Init(nullptr), 0u);
    ASSERT_EQ(machine.Start(0, TRUE), 0u);
    Drain(machine, 1);
    EXPECT_TRUE(machine.Stop());
    EXPECT_TRUE(machine.Stop());  // again: nothing to do
}

// The worker leaves the machine's lock around its action (as the RFCOMM
// machine does) and takes it again while Stop runs: Stop must not hold the
// lock while it waits for the worker.
TEST_F(ObexStateMachine, StopWaitsForAWorkerReturningFromAnAction) {
    TestMachine machine;
    ASSERT_EQ(machine.Init(nullptr), 0u);
    ASSERT_EQ(machine.Start(0, TRUE), 0u);
    Event inAction;
    Event go;
    machine.onEvent = [&](TestMachine& m, FSMEvent&, LONG*, SObject**) -> DWORD {
        m.LeaveLock();
        inAction.Set();
        go.Wait();
        m.TakeLock();
        return 0;
    };
    ASSERT_EQ(machine.PostEvent(1, nullptr, FALSE), 0u);
    ASSERT_TRUE(inAction.Wait());
    go.Set();
    EXPECT_TRUE(machine.Stop());
}

// A worker stuck in an action is never killed and never waited for without
// bound: Stop returns, the queue is emptied, and Destroy leaves the machine
// to the worker, which frees it when its action ends.
TEST_F(ObexStateMachine, StuckWorkerIsLeftToFinishAndFreesTheMachine) {
    host_testing::ScaledClock fast(100.0);  // the 1 s bound takes 10 ms
    auto* machine = new TestMachine;
    Event destroyed;
    machine->destroyed = destroyed.get();
    ASSERT_EQ(machine->Init(nullptr), 0u);
    ASSERT_EQ(machine->Start(0, TRUE), 0u);
    Event inAction;
    Event go;
    machine->onEvent = [&](TestMachine&, FSMEvent& e, LONG*, SObject**) -> DWORD {
        if (e.GetId() == 1) {
            inAction.Set();
            go.Wait();
        }
        return 0;
    };
    ASSERT_EQ(machine->PostEvent(1, nullptr, FALSE), 0u);
    ASSERT_TRUE(inAction.Wait());
    for (LONG id = 2; id <= 4; ++id) ASSERT_EQ(machine->PostEvent(id, new Counted, FALSE), 0u);

    EXPECT_FALSE(machine->Stop());
    EXPECT_EQ(Counted::alive, 0);  // the queued events went with their data
    machine->Destroy();
    EXPECT_FALSE(destroyed.Wait(0));
    go.Set();
    EXPECT_TRUE(destroyed.Wait());
}

TEST_F(ObexStateMachine, PostToAMachineNeverStartedFreesItsData) {
    TestMachine machine;
    EXPECT_EQ(machine.PostEvent(1, new Counted, FALSE), kFsmBusy);
    EXPECT_TRUE(machine.Ids().empty());
}

}  // namespace
