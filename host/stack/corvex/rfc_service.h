// RFCOMM users and the links between them and other devices. Requests and
// responses that a user sends travel raw over its link; what arrives from
// the far end becomes indications and confirms in the user's inbox.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "stack.h"

namespace corvex {

// The primitive the far side queues for a raw one: a request becomes the
// indication, a response the confirm; null when the table has none.
std::unique_ptr<CRfcCommand> ReceivedForm(const CRfcCommand& raw);

class RfcService final : public Service {
public:
    DWORD RegisterLocked(InterfaceObject* owner, BYTE channel, DWORD* pdwHandle);
    DWORD UnregisterLocked(InterfaceObject* owner, DWORD handle);
    DWORD SendLocked(InterfaceObject* owner, DWORD handle, const CRfcCommand& message);
    DWORD ReceiveLocked(std::unique_lock<std::mutex>& lock, InterfaceObject* owner, DWORD handle,
                        std::unique_ptr<CRfcCommand>* message);
    DWORD WaitLocked(std::unique_lock<std::mutex>& lock, InterfaceObject* owner, DWORD handle, HANDLE event,
                     DWORD timeout);

    // The control.
    DWORD QueueLocked(DWORD handle, std::unique_ptr<CRfcCommand> message);
    std::vector<DWORD> HandlesLocked() const;
    DWORD HandleForChannelLocked(BYTE channel) const;
    std::set<BYTE> ServerChannelsLocked() const;

    // The air: a device opened a link to this handheld.
    std::shared_ptr<RfcLinkListener> AcceptLocked(const CBdAddress& from, std::shared_ptr<RfcLinkEnd> toPeer);
    void OnPrimitiveLocked(DWORD session, std::unique_ptr<CRfcCommand> raw);
    void OnLinkLostLocked(DWORD session);

    void DropOwner(InterfaceObject* owner) override;
    void DropAll() override;

private:
    struct User {
        DWORD handle;
        InterfaceObject* owner;
        BYTE channel;
        Inbox<CRfcCommand> inbox;
        // Incoming links whose start the user has still to answer, in the
        // order it heard of them (a link that ended meanwhile keeps its place).
        std::deque<DWORD> startsToAnswer;
    };
    struct Session {
        DWORD id;
        DWORD user;  // 0: an incoming link not yet bound to a listening user
        CBdAddress peer;
        std::shared_ptr<RfcLinkEnd> end;
        std::shared_ptr<RfcLinkListener> listener;
        bool outgoing;
        std::set<BYTE> channels;  // channels used on the link
        // A link that arrived while the user had another: the user hears only
        // its start until it accepts it; refused, the rest is never told.
        bool held = false;
        std::vector<std::unique_ptr<CRfcCommand>> heldBack;
    };

    User* Find(InterfaceObject* owner, DWORD handle);
    Session* SessionFor(DWORD user, const CRfcCommand& message);
    Session* NewSessionLocked(DWORD user, const CBdAddress& peer, bool outgoing);
    void Deliver(DWORD user, std::unique_ptr<CRfcCommand> message);
    // To the session's user, or kept back while the session is held.
    void DeliverFrom(Session& session, std::unique_ptr<CRfcCommand> message);
    bool UserHasOtherLink(const User& user, DWORD session) const;
    void AnswerStart(User& user, BOOL accept);
    void EndSession(DWORD id, bool drop);
    void DropUser(DWORD handle);
    DWORD StartLink(User& user, const CRfcCommand& request);

    std::map<DWORD, std::unique_ptr<User>> users_;
    std::map<DWORD, std::unique_ptr<Session>> sessions_;
    // What held links told before they ended, kept for the user's answer.
    struct EndedHeld {
        DWORD user;
        std::vector<std::unique_ptr<CRfcCommand>> messages;
    };
    std::map<DWORD, EndedHeld> endedHeld_;
    DWORD nextSession_ = 1;
};

}  // namespace corvex
