// The RFCOMM interface and its service.
#include "rfc_service.h"

#include <new>

#include "interfaces.h"

namespace corvex {
namespace {

// A stack-side link listener: what arrives goes to the service by session.
class SessionListener final : public RfcLinkListener {
public:
    // The listener keeps the session's number, not a pointer. A delivery that comes after the
    // session has ended finds no entry in the service and is ignored there.
    explicit SessionListener(DWORD session) : session_(session) {}
    void OnPrimitive(std::unique_ptr<CRfcCommand> primitive) override {
        // The link's side calls in without the stack mutex, so it is taken here. An end that
        // called its listener from inside a call made under that mutex would lock it twice on one
        // thread.
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        Rfc().OnPrimitiveLocked(session_, std::move(primitive));
    }
    void OnLinkLost() override {
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        Rfc().OnLinkLostLocked(session_);
    }

private:
    DWORD session_;
};

// Takes over a raw pointer from Create or Clone. Null stays null, so callers still have to test
// the result.
std::unique_ptr<CRfcCommand> Make(CRfcCommand* p) { return std::unique_ptr<CRfcCommand>(p); }

// The methods share one pattern: open a Call, leave early if it holds a failure, then take the
// stack mutex and hand over to the matching Locked method. They pass `this` as the owner, so a
// handle works only through the interface that registered it.
class RfcInterface final : public IRfc, public InterfaceObject {
public:
    RfcInterface() : InterfaceObject(CORVEX_INTERFACE_RFC) {}

    DWORD Register(DWORD* pdwHandle, BYTE bChannel) override {
        Call call("IRfc::Register", {bChannel});
        if (call.Failure()) return call.Return(call.Failure());
        if (pdwHandle == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        DWORD result;
        {
            std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
            result = Rfc().RegisterLocked(this, bChannel, pdwHandle);
        }
        // Runs after the block above has released the mutex. Channel 0 needs no announcement,
        // since ServerChannelsLocked leaves such users out.
        if (result == 0 && bChannel != 0) Stack::Get().AnnounceServerChannels();
        call.Arg(*pdwHandle);
        return call.Return(result);
    }

    DWORD Unregister(DWORD dwHandle) override {
        Call call("IRfc::Unregister", {dwHandle});
        if (call.Failure()) return call.Return(call.Failure());
        DWORD result;
        {
            std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
            result = Rfc().UnregisterLocked(this, dwHandle);
        }
        Stack::Get().AnnounceServerChannels();
        return call.Return(result);
    }

    DWORD Send(DWORD dwHandle, CRfcCommand* pMessage) override {
        Call call("IRfc::Send", {dwHandle});
        // The message details are given to the call before the failure check, so a call that ends
        // early has them too. A null message is skipped here and rejected below.
        if (pMessage != nullptr) {
            call.Arg(pMessage->GetServiceType());
            call.Arg(pMessage->GetPrimitive());
            call.Copy(*pMessage);
        }
        if (call.Failure()) return call.Return(call.Failure());
        if (pMessage == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        std::lock_guard<std::mutex> lock(Stack::Get().Mutex());
        return call.Return(Rfc().SendLocked(this, dwHandle, *pMessage));
    }

    DWORD Receive(DWORD dwHandle, DWORD* pdwPrimitive, DWORD* pdwServiceType, CRfcCommand** ppMessage) override {
        Call call("IRfc::Receive", {dwHandle});
        // Cleared before anything can fail, so a caller that passes a pointer gets null on every
        // path that yields no message.
        if (ppMessage != nullptr) *ppMessage = nullptr;
        if (call.Failure()) return call.Return(call.Failure());
        if (ppMessage == nullptr) return call.Return(CORVEX_ERR_INVALID_PARAMETER);
        std::unique_ptr<CRfcCommand> message;
        DWORD result;
        {
            std::unique_lock<std::mutex> lock(Stack::Get().Mutex());
            result = Rfc().ReceiveLocked(lock, this, dwHandle, &message);
        }
        // The two out values are optional. They and the call's copy are read before release(),
        // which empties `message` and leaves the object to the caller.
        if (message) {
            if (pdwPrimitive != nullptr) *pdwPrimitive = message->GetPrimitive();
            if (pdwServiceType != nullptr) *pdwServiceType = message->GetServiceType();
            call.Arg(message->GetPrimitive());
            call.Arg(message->GetServiceType());
            call.Copy(*message);
            *ppMessage = message.release();
        }
        return call.Return(result);
    }

    DWORD Wait(DWORD dwHandle, HANDLE hEvent, DWORD dwTimeout) override {
        Call call("IRfc::Wait", {dwHandle, reinterpret_cast<ULONG_PTR>(hEvent), dwTimeout});
        if (call.Failure()) return call.Return(call.Failure());
        // A unique_lock, not a lock_guard, because the service's wait needs the lock object
        // itself.
        std::unique_lock<std::mutex> lock(Stack::Get().Mutex());
        DWORD result = Rfc().WaitLocked(lock, this, dwHandle, hEvent, dwTimeout);
        lock.unlock();
        return call.Return(result);
    }
};

}  // namespace

RfcService& Rfc() {
    // Allocated once and never deleted, so threads still running while the process exits do not
    // meet a destroyed service.
    static RfcService* service = new RfcService;
    return *service;
}

std::unique_ptr<CRfcCommand> ReceivedForm(const CRfcCommand& raw) {
    // What one side sends as a request the other hears as an indication, and a response becomes a
    // confirm. If Create yields nothing for the pair, the result is null and DeliverFrom discards
    // it.
    DWORD primitive = raw.GetPrimitive() == RFC_PRIMITIVE_REQUEST    ? RFC_PRIMITIVE_INDICATION
                      : raw.GetPrimitive() == RFC_PRIMITIVE_RESPONSE ? RFC_PRIMITIVE_CONFIRM
                                                                     : 0;
    std::unique_ptr<CRfcCommand> received = Make(CRfcCommand::Create(raw.GetServiceType(), primitive));
    if (received) received->CopyFieldsFrom(raw);
    return received;
}

// ---- Users ---------------------------------------------------------------------

RfcService::User* RfcService::Find(InterfaceObject* owner, DWORD handle) {
    auto it = users_.find(handle);
    // A handle that belongs to another interface looks the same as one that does not exist.
    return it != users_.end() && it->second->owner == owner ? it->second.get() : nullptr;
}

DWORD RfcService::RegisterLocked(InterfaceObject* owner, BYTE channel, DWORD* pdwHandle) {
    if (!Stack::Get().RunningLocked()) return CORVEX_ERR_STACK_DOWN;
    auto user = std::make_unique<User>();
    user->handle = Stack::Get().NewHandleLocked();
    user->owner = owner;
    // A nonzero channel makes this user a server that incoming links can be matched to. With 0 it
    // is never matched and can only start links itself.
    user->channel = channel;
    *pdwHandle = user->handle;
    users_[user->handle] = std::move(user);
    return 0;
}

DWORD RfcService::UnregisterLocked(InterfaceObject* owner, DWORD handle) {
    if (!Stack::Get().RunningLocked()) return 0;  // a stop dropped every handle
    if (Find(owner, handle) == nullptr) return CORVEX_ERR_INVALID_HANDLE;
    DropUser(handle);
    return 0;
}

void RfcService::DropUser(DWORD handle) {
    auto it = users_.find(handle);
    if (it == users_.end()) return;
    // The ids are collected first because EndSession erases from sessions_, which would invalidate
    // the loop's iterator.
    std::vector<DWORD> ended;
    for (auto& [id, session] : sessions_)
        if (session->user == handle) ended.push_back(id);
    // Dropping tells the far side and also keeps EndSession from storing held messages for a user
    // that is about to go.
    for (DWORD id : ended) EndSession(id, true);
    for (auto held = endedHeld_.begin(); held != endedHeld_.end();)
        held = held->second.user == handle ? endedHeld_.erase(held) : std::next(held);
    it->second->inbox.Wake();  // a waiter finds the handle gone
    users_.erase(it);
}

void RfcService::DropOwner(InterfaceObject* owner) {
    // Handles are gathered first, as DropUser erases from the map being walked.
    std::vector<DWORD> handles;
    for (auto& [handle, user] : users_)
        if (user->owner == owner) handles.push_back(handle);
    for (DWORD handle : handles) DropUser(handle);
}

void RfcService::DropAll() {
    while (!users_.empty()) DropUser(users_.begin()->first);
    while (!sessions_.empty()) EndSession(sessions_.begin()->first, true);
    // By now the users are gone, and the second loop has ended the incoming links that never got
    // one.
    endedHeld_.clear();
}

void RfcService::Deliver(DWORD user, std::unique_ptr<CRfcCommand> message) {
    auto it = users_.find(user);
    // A message for a user that is gone, or a null one, is silently discarded, so callers need not
    // check first.
    if (it != users_.end() && message) it->second->inbox.Push(std::move(message));
}

DWORD RfcService::QueueLocked(DWORD handle, std::unique_ptr<CRfcCommand> message) {
    // Unlike Deliver, this reports a null message or an unknown handle to the caller.
    if (!message) return CORVEX_ERR_INVALID_PARAMETER;
    if (users_.count(handle) == 0) return CORVEX_ERR_INVALID_HANDLE;
    Deliver(handle, std::move(message));
    return 0;
}

std::vector<DWORD> RfcService::HandlesLocked() const {
    std::vector<DWORD> handles;
    for (auto& [handle, user] : users_) handles.push_back(handle);
    return handles;
}

std::set<BYTE> RfcService::ServerChannelsLocked() const {
    std::set<BYTE> channels;
    for (auto& [handle, user] : users_)
        if (user->channel != 0) channels.insert(user->channel);
    return channels;
}

DWORD RfcService::HandleForChannelLocked(BYTE channel) const {
    // Channel 0 never matches, and a result of 0 means that no user listens there.
    for (auto& [handle, user] : users_)
        if (channel != 0 && user->channel == channel) return handle;
    return 0;
}

// ---- Reading -------------------------------------------------------------------

DWORD RfcService::ReceiveLocked(std::unique_lock<std::mutex>& lock, InterfaceObject* owner, DWORD handle,
                                std::unique_ptr<CRfcCommand>* message) {
    for (;;) {
        // Looked up again on each pass: the user may have been dropped during the wait, and the
        // old pointer would then dangle.
        User* user = Find(owner, handle);
        // Tested before the handle, because a stop drops the handles too and the caller should
        // learn of the stop rather than of a bad handle.
        if (!Stack::Get().RunningLocked()) return CORVEX_ERR_STACK_DOWN;
        if (user == nullptr) return CORVEX_ERR_INVALID_HANDLE;
        if ((*message = user->inbox.Pop())) return 0;
        if (!Stack::Get().ReadsBlockLocked()) return CORVEX_ERR_NO_MESSAGE;
        DWORD result = Stack::Get().WaitLocked(lock, user->inbox.Ready(), nullptr, INFINITE, CORVEX_ERR_TIMEOUT);
        if (result != 0) return result;
    }
}

DWORD RfcService::WaitLocked(std::unique_lock<std::mutex>& lock, InterfaceObject* owner, DWORD handle, HANDLE event,
                             DWORD timeout) {
    if (!Stack::Get().RunningLocked()) return CORVEX_ERR_STACK_DOWN;
    User* user = Find(owner, handle);
    if (user == nullptr) return CORVEX_ERR_INVALID_HANDLE;
    DWORD result = Stack::Get().WaitLocked(lock, user->inbox.Ready(), event, timeout, CORVEX_ERR_TIMEOUT);
    // DropUser also wakes the inbox, so a successful wait may mean that the handle has gone and
    // not that a message came.
    if (result == 0 && Find(owner, handle) == nullptr) return CORVEX_ERR_INVALID_HANDLE;
    return result;
}

// ---- Sending -------------------------------------------------------------------

RfcService::Session* RfcService::NewSessionLocked(DWORD user, const CBdAddress& peer, bool outgoing) {
    // The session starts without an `end`; the caller sets it. User 0 marks an incoming link that
    // nobody owns yet.
    auto session = std::make_unique<Session>();
    session->id = nextSession_++;
    session->user = user;
    session->peer = peer;
    session->outgoing = outgoing;
    session->listener = std::make_shared<SessionListener>(session->id);
    // Taken before the move. It stays valid because the map owns the session through a unique_ptr
    // and does not relocate it.
    Session* p = session.get();
    sessions_[p->id] = std::move(session);
    return p;
}

// With `drop` true this side ends the link and tells its end. With false the far side has ended it
// already, or it never opened. References to the session are dead afterwards; the id is passed by
// value, so callers may take it from the session or the map key.
void RfcService::EndSession(DWORD id, bool drop) {
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return;
    Session& session = *it->second;
    if (drop && session.end) session.end->Drop();
    // A held link the far side ended: the user still answers its start, and
    // when it accepts, hears the rest, its end included.
    if (!drop && session.held) endedHeld_[id] = EndedHeld{session.user, std::move(session.heldBack)};
    sessions_.erase(it);
}

bool RfcService::UserHasOtherLink(const User& user, DWORD session) const {
    for (auto& [id, other] : sessions_)
        if (id != session && other->user == user.handle) return true;
    return false;
}

void RfcService::DeliverFrom(Session& session, std::unique_ptr<CRfcCommand> message) {
    if (!message) return;
    if (session.held) {
        // Held messages keep their arrival order, and AnswerStart delivers them in that order.
        session.heldBack.push_back(std::move(message));
    } else {
        Deliver(session.user, std::move(message));
    }
}

// A start response answers the oldest incoming link whose start the user
// heard: accepted, what it held back follows; refused, the link ends.
void RfcService::AnswerStart(User& user, BOOL accept) {
    if (user.startsToAnswer.empty()) return;
    DWORD id = user.startsToAnswer.front();
    // The id is removed even when its link has already ended without being held. Neither lookup
    // below then finds it, and the next answer still goes to the next link.
    user.startsToAnswer.pop_front();
    std::vector<std::unique_ptr<CRfcCommand>> heldBack;
    if (auto ended = endedHeld_.find(id); ended != endedHeld_.end()) {
        heldBack = std::move(ended->second.messages);
        endedHeld_.erase(ended);
    } else if (auto it = sessions_.find(id); it != sessions_.end()) {
        if (!accept) return EndSession(id, true);
        // Later primitives go straight to the inbox from here on. The mutex is held throughout, so
        // none can overtake the held ones delivered below.
        it->second->held = false;
        heldBack = std::move(it->second->heldBack);
    }
    if (!accept) return;
    for (auto& message : heldBack) Deliver(user.handle, std::move(message));
}

// Prefers the link that has already carried the message's channel, else takes the first one found.
// With links using channels 3 and 5, a message for 5 picks the second, while one for 7 or without
// a channel picks the first. Held links are skipped, as the user has not accepted them.
RfcService::Session* RfcService::SessionFor(DWORD user, const CRfcCommand& message) {
    Session* any = nullptr;
    for (auto& [id, session] : sessions_) {
        if (session->user != user || session->held) continue;
        if (message.HasField(RFC_FIELD_CHANNEL) && session->channels.count(message.GetChannel())) return session.get();
        if (any == nullptr) any = session.get();
    }
    return any;
}

// Start.request: the stack opens the link itself and confirms at once.
DWORD RfcService::StartLink(User& user, const CRfcCommand& request) {
    // Only an outgoing link to the same address counts as busy; an incoming one from that address
    // does not prevent a start.
    for (auto& [id, session] : sessions_)
        if (session->user == user.handle && session->outgoing && session->peer == request.GetAddress())
            return CORVEX_ERR_BUSY;
    Session* session = NewSessionLocked(user.handle, request.GetAddress(), true);
    // The session must exist first, because its listener carries the session's id. The stack mutex
    // is held here and the listener locks it too, so the air has to deliver from another thread
    // and not inside this call.
    session->end = Stack::Get().TheAir().OpenRfcLink(request.GetAddress(), session->listener);
    BOOL fReached = session->end != nullptr;
    Deliver(user.handle, std::make_unique<CRfcStartConfirm>(request.GetAddress(), fReached));
    // A failed start still returns 0; the user learns of it from the refused confirm and the close
    // that follows.
    if (!fReached) {
        EndSession(session->id, false);
        Deliver(user.handle, std::make_unique<CRfcCloseIndication>());
    }
    return 0;
}

DWORD RfcService::SendLocked(InterfaceObject* owner, DWORD handle, const CRfcCommand& message) {
    User* user = Find(owner, handle);
    if (!Stack::Get().RunningLocked()) return CORVEX_ERR_STACK_DOWN;
    if (user == nullptr) return CORVEX_ERR_INVALID_HANDLE;
    DWORD service = message.GetServiceType();
    DWORD primitive = message.GetPrimitive();
    if (primitive != RFC_PRIMITIVE_REQUEST && primitive != RFC_PRIMITIVE_RESPONSE) return CORVEX_ERR_UNSUPPORTED;
    if (service == RFC_SERVICE_START && primitive == RFC_PRIMITIVE_REQUEST) return StartLink(*user, message);
    if (service == RFC_SERVICE_CHANGE_TIME_OUT) return 0;  // the link keeps no time-outs
    if (service == RFC_SERVICE_START) {                    // a response to the start of an incoming link
        AnswerStart(*user, message.GetAccept());
        return 0;
    }
    Session* session = SessionFor(handle, message);
    if (session == nullptr) return CORVEX_ERR_NO_LINK;
    std::unique_ptr<CRfcCommand> raw;
    // The extended forms travel as plain ones: of a release only the channel is passed on, and a
    // close carries nothing over.
    if (service == RFC_SERVICE_RELEASE_EX) {
        raw = std::make_unique<CRfcReleaseRequest>(message.GetChannel());
    } else if (service == RFC_SERVICE_CLOSE_EX) {
        raw = std::make_unique<CRfcCloseRequest>();
    } else {
        raw = Make(message.Clone());
        if (!raw) return CORVEX_ERR_NO_MEMORY;
    }
    // Remembered so that SessionFor finds this link again for later messages on the channel.
    if (raw->HasField(RFC_FIELD_CHANNEL)) session->channels.insert(raw->GetChannel());
    // Read now, because `raw` is moved away by the send.
    bool fClose = raw->GetServiceType() == RFC_SERVICE_CLOSE;
    session->end->Send(std::move(raw));
    // After a close the far side has ended the link; dropping ours tells it nothing new.
    if (fClose) EndSession(session->id, true);
    return 0;
}

// ---- From the air --------------------------------------------------------------

std::shared_ptr<RfcLinkListener> RfcService::AcceptLocked(const CBdAddress& from, std::shared_ptr<RfcLinkEnd> toPeer) {
    if (!Stack::Get().RunningLocked()) return nullptr;
    // No user is chosen yet, since the channel is unknown until the first primitive arrives.
    Session* session = NewSessionLocked(0, from, false);
    session->end = std::move(toPeer);
    return session->listener;
}

void RfcService::OnPrimitiveLocked(DWORD id, std::unique_ptr<CRfcCommand> raw) {
    auto it = sessions_.find(id);
    if (it == sessions_.end() || !raw) return;
    Session& session = *it->second;
    // Nobody has heard of this link, so it ends without a message to any user.
    if (session.user == 0 && raw->GetServiceType() == RFC_SERVICE_CLOSE) {
        EndSession(id, false);
        return;
    }
    if (session.user == 0) {
        // An incoming link belongs to the user listening on the channel of
        // its first primitive; that user hears the link start first.
        DWORD user = raw->HasField(RFC_FIELD_CHANNEL) ? HandleForChannelLocked(raw->GetChannel()) : 0;
        if (user == 0) {
            std::unique_ptr<CRfcCommand> refusal =
                Make(CRfcCommand::Create(raw->GetServiceType(), RFC_PRIMITIVE_RESPONSE));
            // Only a request is answered with a refusal. The link stays open and unowned, so if
            // channel 4 is refused, a following request for channel 6 goes through the same choice
            // of user.
            if (refusal && raw->GetPrimitive() == RFC_PRIMITIVE_REQUEST) {
                refusal->CopyFieldsFrom(*raw);
                refusal->SetAccept(FALSE);
                session.end->Send(std::move(refusal));
            }
            return;
        }
        // While the user has another link, or a start still to answer, it
        // hears nothing more of this one before it accepts it.
        User& listening = *users_[user];
        session.user = user;
        // Worked out before this link's own id is queued, or every link would be held. Say links 8
        // and 9 reach an idle user: 8 finds an empty queue and is not held, while 9 finds 8 there
        // and waits for its own accept.
        session.held = UserHasOtherLink(listening, id) || !listening.startsToAnswer.empty();
        listening.startsToAnswer.push_back(id);
        // Goes through Deliver, not DeliverFrom: the start must be heard even when the link is
        // held, or the user could never accept it.
        Deliver(user, std::make_unique<CRfcStartIndication>(session.peer));
    }
    if (raw->HasField(RFC_FIELD_CHANNEL)) session.channels.insert(raw->GetChannel());
    bool close = raw->GetServiceType() == RFC_SERVICE_CLOSE;
    DeliverFrom(session, ReceivedForm(*raw));
    // Ended only after the close is delivered. On a held link the close then sits in heldBack,
    // which EndSession keeps for the answer still to come.
    if (close) EndSession(id, false);
}

void RfcService::OnLinkLostLocked(DWORD id) {
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return;
    Session& session = *it->second;
    // An owner hears the loss first and then the close; a link without an owner just disappears.
    if (session.user != 0) {
        DeliverFrom(session, std::make_unique<CRfcLostLinkIndication>(session.peer));
        DeliverFrom(session, std::make_unique<CRfcCloseIndication>());
    }
    EndSession(id, false);
}

std::shared_ptr<RfcLinkListener> Stack::AcceptRfcLink(const CBdAddress& from, std::shared_ptr<RfcLinkEnd> toPeer) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Rfc().AcceptLocked(from, std::move(toPeer));
}

// ---- Exports -------------------------------------------------------------------

IRfc* NewRfcInterface() { return new (std::nothrow) RfcInterface; }

}  // namespace corvex
