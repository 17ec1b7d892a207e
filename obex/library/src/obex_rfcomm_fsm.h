// OBEX_FSM: the state machine of the library's one RFCOMM channel. It opens
// the channel for the client or answers a peer that opens the server channel,
// negotiates the frame size, exchanges the modem signals, carries received
// data to the library's window thread and closes the channel. It runs
// threaded: every transition on its worker, one event at a time.
//
// Everything outside the machine is reached through ObexFsmLink: the stack's
// RFCOMM send and the notifications that the glue hands to the window thread.
#pragma once

#include <windows.h>

#include <parlex.h>

#include <atomic>
#include <memory>
#include <vector>

#include "obex_fsm.h"

// The side of the library a link belongs to.
typedef DWORD ObexFsmRole;
constexpr ObexFsmRole kRoleServer = 0;
constexpr ObexFsmRole kRoleClient = 1;

enum ObexFsmState : DWORD {
    kStartState = 1,
    kEstablishState = 2,
    kParmNegotState = 3,
    kDataXferState = 4,
    kReleaseState = 5,
};

enum ObexFsmEventId : LONG {
    kStartRequestEvt = 1,
    kEstablishRequestEvt = 2,
    kParmNegotRequestEvt = 3,
    kDataXferRequestEvt = 4,
    kReleaseRequestEvt = 5,
    kCloseRequestEvt = 6,
    kStartConfirmEvt = 7,
    kStartIndicatEvt = 8,
    kCloseIndicatEvt = 9,
    kEstablishConfirmEvt = 10,
    kEstablishConfirmNegEvt = 11,
    kEstablishIndicatEvt = 12,
    kReleaseIndicatEvt = 13,
    kSleepConfirmEvt = 14,
    kSleepIndicatEvt = 15,
    kDataIndicatEvt = 16,
    kParmNegotConfirmEvt = 17,
    kParmNegotConfirmNegEvt = 18,
    kParmNegotIndicatEvt = 19,
    kSrvNegotConfirmEvt = 20,
    kSrvNegotIndicatEvt = 21,
    kPortEmulConfirmEvt = 22,
    kPortEmulIndicatEvt = 23,
    kFlowCtrlIndicatEvt = 24,
    kCtrlParmConfirmEvt = 25,
    kCtrlParmIndicatEvt = 26,
    kLineStatIndicatEvt = 27,
    kModemStatusRequestEvt = 28,
    kModemStatusConfirmEvt = 29,
    kModemStatusIndicationEvt = 30,
    kTimeoutEvt = 31,
};

// The peer of a client connect (data of StartRequestEvt).
class BdAddressHolder : public SObject {
public:
    explicit BdAddressHolder(const CBdAddress& address) : m_address(address) {}
    PARLEX_DECLARE_NAME();
    const CBdAddress& GetAddress() const { return m_address; }

private:
    CBdAddress m_address;
};

// Bytes to send (data of DataXferRequestEvt).
class ObexDataPair : public SObject {
public:
    ObexDataPair(const BYTE* bytes, WORD length) : m_bytes(bytes, bytes + length) {}
    PARLEX_DECLARE_NAME();
    const BYTE* GetBytes() const { return m_bytes.data(); }
    WORD GetLength() const { return static_cast<WORD>(m_bytes.size()); }

private:
    std::vector<BYTE> m_bytes;
};

// The link a release is meant for (data of ReleaseRequestEvt): a release of
// a link that has gone meanwhile leaves the next link alone. Without it a
// release is for whatever link the channel carries.
class ObexLinkTag : public SObject {
public:
    explicit ObexLinkTag(DWORD link) : m_link(link) {}
    PARLEX_DECLARE_NAME();
    DWORD GetLink() const { return m_link; }

private:
    DWORD m_link;
};

// What the machine's actions call outside it, on the worker thread.
class ObexFsmLink {
public:
    // Sends a primitive through the stack's RFCOMM interface; 0 when taken.
    virtual DWORD Send(CRfcCommand& message) = 0;
    virtual void TransportUp(ObexFsmRole side) = 0;
    virtual void TransportDown(ObexFsmRole side) = 0;
    virtual void ConnectFailed(ObexFsmRole side) = 0;
    virtual void DataReceived(ObexFsmRole side, std::unique_ptr<CRfcData> message) = 0;
    // A release or close the stack refused: a pause and the question beep.
    virtual void ErrorSignal() = 0;

protected:
    ~ObexFsmLink() = default;
};

// RFCOMM's default maximum frame size, the start of every negotiation.
constexpr WORD kObexDefaultFrameSize = 2048;

class OBEX_FSM : public FSM {
public:
    explicit OBEX_FSM(ObexFsmLink& link);
    PARLEX_DECLARE_NAME();

    DWORD Initialize(BYTE channel, WORD frameSize);
    DWORD Start(BYTE channel, WORD frameSize, DWORD initialState, BOOL threaded);

    DWORD GetStateName(DWORD state, LPWSTR buffer, DWORD* length) override;
    DWORD GetEventName(const FSMEvent* event, LPWSTR buffer, DWORD* length) override;
    DWORD HandleEvent(FSMEvent* event, LONG* nextId, SObject** nextData, void* reserved) override;

    // Read and written from the window thread and the worker.
    BYTE GetChannel() const { return m_channel; }
    void SetChannel(BYTE channel) { m_channel = channel; }
    WORD GetFrameSize() const { return m_frameSize; }
    void SetFrameSize(WORD frameSize) { m_frameSize = frameSize; }
    ObexFsmRole GetRole() const { return m_role; }
    void SetRole(ObexFsmRole role) { m_role = role; }
    // The link the channel carries or last carried: a number new for every
    // link begun (never 0), read on the worker as it reports that link.
    DWORD GetLinkId() const { return m_linkId; }

    // What an action asks of its transition besides its result.
    struct Outcome {
        LONG next = kFsmNoEvent;  // follow-up event
        SObject* nextData = nullptr;
        DWORD state = 0;  // non-zero: the state to go to, whatever the table and the result say
    };
    typedef DWORD (OBEX_FSM::*Action)(FSMEvent& event, Outcome& outcome);
    struct Transition {
        DWORD state;
        LONG event;  // kAnyEvent: every event the state does not list
        Action action;
        DWORD next;
    };
    static constexpr LONG kAnyEvent = 0;

private:
    static const Transition* FindTransition(DWORD state, LONG event);
    DWORD SendOrFail(CRfcCommand& message, Outcome& outcome);
    // The role's side loses its link; in the start state only while starting.
    void ReportDown();
    void ReportConnectFailed();
    void BeginLink();

    DWORD StartRequest(FSMEvent& event, Outcome& outcome);
    DWORD StartConfirm(FSMEvent& event, Outcome& outcome);
    DWORD StartIndication(FSMEvent& event, Outcome& outcome);
    DWORD RefuseStart(FSMEvent& event, Outcome& outcome);  // a second link's start
    DWORD EstablishRequest(FSMEvent& event, Outcome& outcome);
    DWORD EstablishConfirm(FSMEvent& event, Outcome& outcome);
    DWORD EstablishIndication(FSMEvent& event, Outcome& outcome);
    DWORD ParmNegotRequest(FSMEvent& event, Outcome& outcome);
    DWORD ParmNegotConfirm(FSMEvent& event, Outcome& outcome);
    DWORD ParmNegotIndication(FSMEvent& event, Outcome& outcome);
    DWORD SrvNegotIndication(FSMEvent& event, Outcome& outcome);
    DWORD PortEmulIndication(FSMEvent& event, Outcome& outcome);
    DWORD CtrlParmIndication(FSMEvent& event, Outcome& outcome);
    DWORD DataRequest(FSMEvent& event, Outcome& outcome);
    DWORD DataIndication(FSMEvent& event, Outcome& outcome);
    DWORD ReleaseRequest(FSMEvent& event, Outcome& outcome);
    DWORD CloseRequest(FSMEvent& event, Outcome& outcome);
    DWORD LinkDown(FSMEvent& event, Outcome& outcome);  // close indication, channel open failed
    DWORD LinkDownWhileStarting(FSMEvent& event, Outcome& outcome);
    DWORD TimeoutStarting(FSMEvent& event, Outcome& outcome);
    DWORD TimeoutEstablishing(FSMEvent& event, Outcome& outcome);
    DWORD TimeoutNegotiating(FSMEvent& event, Outcome& outcome);
    DWORD ModemStatusRequest(FSMEvent& event, Outcome& outcome);
    DWORD ModemStatusIndication(FSMEvent& event, Outcome& outcome);
    DWORD FreeMessage(FSMEvent& event, Outcome& outcome);  // release indication, modem status confirm, unexpected

    static const Transition kTransitions[];

    ObexFsmLink& m_link;
    // A start request went out and its confirm is still to come. In the
    // start state only such a link is the client's to hear about: a close
    // or confirm that arrives later belongs to an attempt already reported.
    bool m_starting = false;
    // The stack follows a refused start with a close indication; until it
    // comes, a close belongs to that attempt, not to a start made since.
    bool m_refusedStartCloseOwed = false;
    std::atomic<BYTE> m_channel{0};
    std::atomic<WORD> m_frameSize{kObexDefaultFrameSize};
    std::atomic<ObexFsmRole> m_role{kRoleServer};
    std::atomic<DWORD> m_linkId{0};
};
