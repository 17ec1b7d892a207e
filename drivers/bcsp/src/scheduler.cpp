// The cooperative scheduler: BcspStep fires due timers, takes the requests
// handed over by other threads, then runs every task that is not blocked,
// round after round, until all ten wait.
#include "engine.h"

namespace bcsp {

namespace {

using Task = void (*)(_Uartlink&);

// Indexed by TaskId: task n owns bit n of every wait mask.
constexpr Task kTasks[kTaskCount] = {
    Resender,
    MuxSender,
    SequenceSender,
    Receiver,
    SlipSender,
    SlipReceiver,
    RequestRouter,
    PacketDeliverer,
    LinkEstablishmentSender,
    LinkEstablishmentReceive,
};

// The default when no timer is armed: the host steps at least this often.
constexpr uint32_t kIdleInterval = 10000;

void FireOrSchedule(_Uartlink& u, Timer& timer) {
    if (AtOrAfter(u, u.now, timer.deadline)) {
        Signal(u, timer.wait);
    } else {
        LowerNextTimer(u, timer.deadline);
    }
}

// Moves the requests that other threads handed over into the engine's lists.
void TakeHandOver(_Uartlink& u) {
    const BcspEnvironment* env = u.environment;
    env->lock(env->userData);
    while (BcspRequest* request = Pop(u.receiveHandOver)) Append(u, u.receiveLists[request->channel & 0xF], request);
    while (BcspRequest* request = Pop(u.sendHandOver)) Append(u, u.sendList, request);
    env->unlock(env->userData);
}

}  // namespace

}  // namespace bcsp

uint32_t BcspStep(_Uartlink* engine, uint32_t now) {
    using namespace bcsp;
    _Uartlink& u = *engine;
    u.now = now;
    u.nextTimer = (now + kIdleInterval) & TimeMask(u);
    if (u.shutDown) return u.nextTimer;
    FireOrSchedule(u, u.resendTimer);
    FireOrSchedule(u, u.linkTimer);
    Signal(u, u.stepStart);
    TakeHandOver(u);
    while (u.blocked != kAllTasks) {
        for (int n = 0; n < kTaskCount; ++n) {
            const uint16_t bit = static_cast<uint16_t>(1u << n);
            if ((u.blocked & bit) != 0) continue;
            u.running = bit;
            kTasks[n](u);
        }
    }
    u.running = 0;
    return u.nextTimer;
}

bool BcspAllTasksBlocked(const _Uartlink* engine) { return engine->blocked == bcsp::kAllTasks; }
