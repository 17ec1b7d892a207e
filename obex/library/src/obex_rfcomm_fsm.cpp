/*
 * Drives one RFCOMM link at a time for OBEX, as client or server, from a table of states and
 * events. HandleEvent finds the row, runs its action and then sets the state; through its Outcome
 * an action can choose another state or name a follow-up event. A client goes from start through
 * parameter negotiation and channel establishment to the modem signals, while a server answers the
 * peer's indications. Actions send stack messages and report the link's rise, fall and data
 * through m_link. The role, link number, frame size and m_starting carry over from event to event.
 */
#include "obex_rfcomm_fsm.h"

#include <algorithm>
#include <memory>

#include "obex_transport.h"

PARLEX_DEFINE_NAME(BdAddressHolder)
PARLEX_DEFINE_NAME(ObexDataPair)
PARLEX_DEFINE_NAME(ObexLinkTag)
PARLEX_DEFINE_NAME(OBEX_FSM)

namespace {

// Indexed by state number minus one, so the order here must follow the state constants.
constexpr LPCWSTR kStateNames[] = {u"StartState", u"EstablishState", u"ParmNegotState", u"DataXferState",
                                   u"ReleaseState"};

// Indexed by event id minus one. The assertion below catches a missing or extra name, but not two
// names that have changed places.
constexpr LPCWSTR kEventNames[] = {u"StartRequestEvt",
                                   u"EstablishRequestEvt",
                                   u"ParmNegotRequestEvt",
                                   u"DataXferRequestEvt",
                                   u"ReleaseRequestEvt",
                                   u"CloseRequestEvt",
                                   u"StartConfirmEvt",
                                   u"StartIndicatEvt",
                                   u"CloseIndicatEvt",
                                   u"EstablishConfirmEvt",
                                   u"EstablishConfirmNegEvt",
                                   u"EstablishIndicatEvt",
                                   u"ReleaseIndicatEvt",
                                   u"SleepConfirmEvt",
                                   u"SleepIndicatEvt",
                                   u"DataIndicatEvt",
                                   u"ParmNegotConfirmEvt",
                                   u"ParmNegotConfirmNegEvt",
                                   u"ParmNegotIndicatEvt",
                                   u"SrvNegotConfirmEvt",
                                   u"SrvNegotIndicatEvt",
                                   u"PortEmulConfirmEvt",
                                   u"PortEmulIndicatEvt",
                                   u"FlowCtrlIndicatEvt",
                                   u"CtrlParmConfirmEvt",
                                   u"CtrlParmIndicatEvt",
                                   u"LineStatIndicatEvt",
                                   u"ModemStatusRequestEvt",
                                   u"ModemStatusConfirmEvt",
                                   u"ModemStatusIndicationEvt",
                                   u"TimeoutEvt"};
static_assert(std::size(kEventNames) == kTimeoutEvt);

// The parameter-negotiation priority we ask for and answer with.
constexpr BYTE kNegotiationPriority = 7;

// The modem signals each side announces (DTR, DSR, RTS, CTS, RI, DCD).
constexpr BOOL kClientSignals[RFC_SIGNAL_COUNT] = {TRUE, FALSE, TRUE, FALSE, FALSE, FALSE};
constexpr BOOL kServerSignals[RFC_SIGNAL_COUNT] = {FALSE, TRUE, FALSE, TRUE, FALSE, TRUE};

// The event's stack message, owned from here on (null when it is something else).
template <typename T>
std::unique_ptr<T> TakeMessage(FSMEvent& event) {
    // The message gets an owner before its type is tested, so one of another type is deleted on
    // return instead of leaking. release() follows only a successful cast, which leaves the
    // returned pointer as the single owner.
    std::unique_ptr<SObject> data(event.TakeData());
    T* message = dynamic_cast<T*>(data.get());
    if (message) data.release();
    return std::unique_ptr<T>(message);
}

CRfcControlParameterRequest SignalsRequest(BYTE channel, const BOOL (&s)[RFC_SIGNAL_COUNT]) {
    return CRfcControlParameterRequest(channel, s[0], s[1], s[2], s[3], s[4], s[5]);
}

// Repeats the six signals the peer sent, in the same positions, as the answer to its indication.
CRfcControlParameterResponse SignalsResponse(BYTE channel, const CRfcCommand& indication) {
    return CRfcControlParameterResponse(channel, indication.GetSignal(0), indication.GetSignal(1),
                                        indication.GetSignal(2), indication.GetSignal(3), indication.GetSignal(4),
                                        indication.GetSignal(5), TRUE);
}

}  // namespace

// Each row: state, event, action, next state (when the action answers 0).
// kAnyEvent rows close each state's list.
const OBEX_FSM::Transition OBEX_FSM::kTransitions[] = {
    {kStartState, kStartRequestEvt, &OBEX_FSM::StartRequest, kStartState},
    {kStartState, kCloseRequestEvt, &OBEX_FSM::CloseRequest, kStartState},
    {kStartState, kStartConfirmEvt, &OBEX_FSM::StartConfirm, kParmNegotState},
    {kStartState, kStartIndicatEvt, &OBEX_FSM::StartIndication, kParmNegotState},
    {kStartState, kCloseIndicatEvt, &OBEX_FSM::LinkDownWhileStarting, kStartState},
    {kStartState, kTimeoutEvt, &OBEX_FSM::TimeoutStarting, kStartState},
    {kStartState, kAnyEvent, &OBEX_FSM::FreeMessage, kStartState},

    {kEstablishState, kEstablishRequestEvt, &OBEX_FSM::EstablishRequest, kEstablishState},
    {kEstablishState, kReleaseRequestEvt, &OBEX_FSM::ReleaseRequest, kReleaseState},
    {kEstablishState, kCloseRequestEvt, &OBEX_FSM::CloseRequest, kStartState},
    {kEstablishState, kCloseIndicatEvt, &OBEX_FSM::LinkDown, kStartState},
    {kEstablishState, kEstablishConfirmEvt, &OBEX_FSM::EstablishConfirm, kDataXferState},
    {kEstablishState, kEstablishIndicatEvt, &OBEX_FSM::EstablishIndication, kDataXferState},
    {kEstablishState, kReleaseIndicatEvt, &OBEX_FSM::FreeMessage, kReleaseState},
    {kEstablishState, kParmNegotConfirmNegEvt, &OBEX_FSM::LinkDown, kStartState},
    {kEstablishState, kSrvNegotIndicatEvt, &OBEX_FSM::SrvNegotIndication, kEstablishState},
    {kEstablishState, kPortEmulIndicatEvt, &OBEX_FSM::PortEmulIndication, kEstablishState},
    {kEstablishState, kCtrlParmIndicatEvt, &OBEX_FSM::CtrlParmIndication, kEstablishState},
    {kEstablishState, kTimeoutEvt, &OBEX_FSM::TimeoutEstablishing, kStartState},
    {kEstablishState, kStartIndicatEvt, &OBEX_FSM::RefuseStart, kEstablishState},
    {kEstablishState, kAnyEvent, &OBEX_FSM::FreeMessage, kEstablishState},

    {kParmNegotState, kEstablishRequestEvt, &OBEX_FSM::EstablishRequest, kEstablishState},
    {kParmNegotState, kParmNegotRequestEvt, &OBEX_FSM::ParmNegotRequest, kParmNegotState},
    {kParmNegotState, kReleaseRequestEvt, &OBEX_FSM::ReleaseRequest, kReleaseState},
    {kParmNegotState, kCloseRequestEvt, &OBEX_FSM::CloseRequest, kStartState},
    {kParmNegotState, kCloseIndicatEvt, &OBEX_FSM::LinkDown, kStartState},
    {kParmNegotState, kReleaseIndicatEvt, &OBEX_FSM::FreeMessage, kReleaseState},
    {kParmNegotState, kParmNegotConfirmEvt, &OBEX_FSM::ParmNegotConfirm, kEstablishState},
    {kParmNegotState, kParmNegotIndicatEvt, &OBEX_FSM::ParmNegotIndication, kEstablishState},
    {kParmNegotState, kSrvNegotIndicatEvt, &OBEX_FSM::SrvNegotIndication, kParmNegotState},
    {kParmNegotState, kPortEmulIndicatEvt, &OBEX_FSM::PortEmulIndication, kParmNegotState},
    {kParmNegotState, kCtrlParmIndicatEvt, &OBEX_FSM::CtrlParmIndication, kParmNegotState},
    {kParmNegotState, kTimeoutEvt, &OBEX_FSM::TimeoutNegotiating, kStartState},
    {kParmNegotState, kStartIndicatEvt, &OBEX_FSM::RefuseStart, kParmNegotState},
    {kParmNegotState, kAnyEvent, &OBEX_FSM::FreeMessage, kParmNegotState},

    {kDataXferState, kDataXferRequestEvt, &OBEX_FSM::DataRequest, kDataXferState},
    {kDataXferState, kReleaseRequestEvt, &OBEX_FSM::ReleaseRequest, kReleaseState},
    {kDataXferState, kCloseRequestEvt, &OBEX_FSM::CloseRequest, kStartState},
    {kDataXferState, kCloseIndicatEvt, &OBEX_FSM::LinkDown, kStartState},
    {kDataXferState, kEstablishConfirmNegEvt, &OBEX_FSM::LinkDown, kStartState},
    {kDataXferState, kReleaseIndicatEvt, &OBEX_FSM::FreeMessage, kReleaseState},
    {kDataXferState, kDataIndicatEvt, &OBEX_FSM::DataIndication, kDataXferState},
    {kDataXferState, kSrvNegotIndicatEvt, &OBEX_FSM::SrvNegotIndication, kDataXferState},
    {kDataXferState, kPortEmulIndicatEvt, &OBEX_FSM::PortEmulIndication, kDataXferState},
    {kDataXferState, kCtrlParmIndicatEvt, &OBEX_FSM::CtrlParmIndication, kDataXferState},
    {kDataXferState, kModemStatusRequestEvt, &OBEX_FSM::ModemStatusRequest, kDataXferState},
    {kDataXferState, kModemStatusConfirmEvt, &OBEX_FSM::FreeMessage, kDataXferState},
    {kDataXferState, kModemStatusIndicationEvt, &OBEX_FSM::ModemStatusIndication, kDataXferState},
    {kDataXferState, kStartIndicatEvt, &OBEX_FSM::RefuseStart, kDataXferState},
    {kDataXferState, kAnyEvent, &OBEX_FSM::FreeMessage, kDataXferState},

    {kReleaseState, kCloseRequestEvt, &OBEX_FSM::CloseRequest, kStartState},
    {kReleaseState, kCloseIndicatEvt, &OBEX_FSM::LinkDown, kStartState},
    {kReleaseState, kStartIndicatEvt, &OBEX_FSM::RefuseStart, kReleaseState},
    {kReleaseState, kAnyEvent, &OBEX_FSM::FreeMessage, kReleaseState},
};

// The link is kept by reference and called from the actions, so it must outlive the machine.
OBEX_FSM::OBEX_FSM(ObexFsmLink& link) : m_link(link) {}

DWORD OBEX_FSM::Initialize(BYTE channel, WORD frameSize) {
    m_channel = channel;
    m_frameSize = frameSize;
    return Init(TEXT("OBEX_FSM"));
}

DWORD OBEX_FSM::Start(BYTE channel, WORD frameSize, DWORD initialState, BOOL threaded) {
    // Both values are stored before the base class starts, since the actions read them as soon as
    // events are handled.
    m_channel = channel;
    m_frameSize = frameSize;
    return FSM::Start(initialState, threaded);
}

DWORD OBEX_FSM::GetStateName(DWORD state, LPWSTR buffer, DWORD* length) {
    if (!buffer || !length) return kFsmNoStateBuffer;
    if (state < kStartState || state > kReleaseState) return kFsmUnknownStateName;
    CopyName(kStateNames[state - 1], buffer, length);
    return 0;
}

DWORD OBEX_FSM::GetEventName(const FSMEvent* event, LPWSTR buffer, DWORD* length) {
    if (!buffer || !length) return kFsmNoEventBuffer;
    if (!event || event->GetId() < kStartRequestEvt || event->GetId() > kTimeoutEvt) return kFsmUnknownEventName;
    CopyName(kEventNames[event->GetId() - 1], buffer, length);
    return 0;
}

// The first matching row wins, so a state's specific rows must stand before its kAnyEvent row; a
// row added after it would never be reached. In kReleaseState, for example, kDataIndicatEvt
// matches none of the first three rows and falls to FreeMessage.
const OBEX_FSM::Transition* OBEX_FSM::FindTransition(DWORD state, LONG event) {
    for (const Transition& t : kTransitions)
        if (t.state == state && (t.event == event || t.event == kAnyEvent)) return &t;
    return nullptr;
}

DWORD OBEX_FSM::HandleEvent(FSMEvent* event, LONG* nextId, SObject** nextData, void* reserved) {
    if (!event) return 0;
    const Transition* transition = FindTransition(State(), event->GetId());
    if (!transition) {
        // Every state in the table has a kAnyEvent row, so only a state outside the table gets
        // here. No action will take the message, so it is freed now.
        delete event->TakeData();
        return kFsmUnknownState;
    }
    // Actions call out (the stack, the window thread): not under the lock.
    Outcome outcome;
    Unlock();
    const DWORD result = (this->*transition->action)(*event, outcome);
    Lock();
    // A state chosen by the action counts even when the action failed, which is how SendOrFail
    // gets back to kStartState. A failure without such a choice leaves the state as it was, and
    // only a result of 0 takes the row's next state.
    if (outcome.state) {
        SetState(outcome.state);
    } else if (result == 0) {
        SetState(transition->next);
    }
    // The follow-up event is meant for the state just set: ParmNegotConfirm names
    // kEstablishRequestEvt, and the row for it is found in kEstablishState. After a failure
    // nothing is passed on, so the data meant for it is deleted here.
    if (result == 0) {
        *nextId = outcome.next;
        *nextData = outcome.nextData;
    } else {
        delete outcome.nextData;
    }
    return result;
}

// A request or response of the link's set-up: when the stack refuses it the
// link cannot come up, so the machine starts over and a connecting client
// hears of it (a server side never saw this link begin).
DWORD OBEX_FSM::SendOrFail(CRfcCommand& message, Outcome& outcome) {
    const DWORD result = m_link.Send(message);
    if (result != 0) {
        // Reported while State() still gives the state being left; once it were kStartState,
        // ReportConnectFailed would stay silent.
        if (m_role == kRoleClient) ReportConnectFailed();
        outcome.state = kStartState;
    }
    return result;
}

// Silent when the machine is at rest, that is in kStartState with no start under way, so a close
// indication that follows our own close is not reported as a second link down. Actions run before
// HandleEvent sets the new state, so State() here is still that of the link that ends.
void OBEX_FSM::ReportDown() {
    if (State() == kStartState && !m_starting) return;
    m_starting = false;
    m_link.TransportDown(m_role);
}

// Applies the same test as ReportDown, and both clear m_starting, so an attempt that fails while
// starting is reported by one of them and not again by the other.
void OBEX_FSM::ReportConnectFailed() {
    if (State() == kStartState && !m_starting) return;
    m_starting = false;
    m_link.ConnectFailed(m_role);
}

// Numbers the links so that a late release can be told from one for the current link. Zero is
// skipped: after 0xFFFFFFFF the sum wraps to 0 and the number becomes 1.
void OBEX_FSM::BeginLink() {
    DWORD next = m_linkId + 1;
    m_linkId = next ? next : 1;
}

DWORD OBEX_FSM::StartRequest(FSMEvent& event, Outcome& outcome) {
    const auto holder = TakeMessage<BdAddressHolder>(event);
    BeginLink();
    m_role = kRoleClient;
    m_starting = false;
    // Stays 1 when the event carries no address, so that case fails like a request the stack
    // refused, with nothing sent.
    DWORD result = 1;
    if (holder) {
        CRfcStartRequest request(holder->GetAddress());
        result = m_link.Send(request);
    }
    if (result != 0) {
        // Called directly because m_starting is still false in kStartState, where
        // ReportConnectFailed would say nothing.
        m_link.ConnectFailed(kRoleClient);
    } else {
        // Stands for a connect under way while the state is still kStartState: StartIndication
        // refuses peers by it, and StartConfirm accepts a confirm only while it is set.
        m_starting = true;
    }
    return result;
}

DWORD OBEX_FSM::StartConfirm(FSMEvent& event, Outcome& outcome) {
    const auto confirm = TakeMessage<CRfcCommand>(event);
    if (!m_starting) {
        outcome.state = kStartState;  // the confirm of an attempt already given up
        return 0;
    }
    // A start the stack could not make (no such peer) ends the connect here.
    if (confirm && confirm->HasField(RFC_FIELD_ACCEPT) && !confirm->IsAccepted()) {
        ReportConnectFailed();
        // The stack still sends a close for the refused start. LinkDownWhileStarting uses this
        // mark to keep that close from ending a newer attempt.
        m_refusedStartCloseOwed = true;
        // Overrides the row, which would otherwise move on to kParmNegotState.
        outcome.state = kStartState;
        return 0;
    }
    // From here the state itself shows that a link exists, so the flag is no longer needed for
    // ReportDown and ReportConnectFailed to speak.
    m_starting = false;
    m_refusedStartCloseOwed = false;
    outcome.next = kParmNegotRequestEvt;
    return 0;
}

DWORD OBEX_FSM::StartIndication(FSMEvent& event, Outcome& outcome) {
    // The client's own start is under way: the channel is taken.
    if (m_starting) return RefuseStart(event, outcome);
    TakeMessage<SObject>(event);
    // A peer opening our server channel: this link is the server side's, and
    // its frame size is negotiated afresh, whatever the last link's was.
    m_role = kRoleServer;
    // ParmNegotIndication only ever lowers this value, so without the reset a small frame agreed
    // with one peer would also limit the next.
    m_frameSize = kObexDefaultFrameSize;
    BeginLink();
    CRfcStartResponse response(TRUE);
    return SendOrFail(response, outcome);
}

// Another peer's link while this one is in use: refused at once, so its
// peer hears so rather than nothing, and the link in use carries on (the
// stack tells nothing more of a refused link). A refusal the stack did not
// take changes nothing here either.
DWORD OBEX_FSM::RefuseStart(FSMEvent& event, Outcome& outcome) {
    TakeMessage<SObject>(event);
    CRfcStartResponse refusal(FALSE);
    m_link.Send(refusal);
    // The current state is named explicitly because StartIndication also comes here, and its row
    // would otherwise lead to kParmNegotState as if the peer had been accepted.
    outcome.state = State();
    return 0;
}

DWORD OBEX_FSM::EstablishRequest(FSMEvent&, Outcome& outcome) {
    CRfcEstablishmentRequest request(m_channel);
    return SendOrFail(request, outcome);
}

DWORD OBEX_FSM::EstablishConfirm(FSMEvent& event, Outcome& outcome) {
    const auto confirm = TakeMessage<CRfcCommand>(event);
    if (!confirm || !confirm->IsAccepted()) {
        // The row has already chosen kDataXferState, so the negative event is handled there, where
        // LinkDown reports the end and returns to kStartState. An accepted client goes on to
        // announce its modem signals instead.
        outcome.next = kEstablishConfirmNegEvt;
    } else if (m_role == kRoleClient) {
        outcome.next = kModemStatusRequestEvt;
    }
    return 0;
}

DWORD OBEX_FSM::EstablishIndication(FSMEvent& event, Outcome& outcome) {
    const auto indication = TakeMessage<CRfcCommand>(event);
    // The server side learns its channel from the peer, and later requests and responses use the
    // number stored here.
    if (indication) m_channel = indication->GetChannel();
    CRfcEstablishmentResponse response(m_channel, TRUE);
    // The answer goes out before the link is reported up, so a response the stack refuses never
    // shows the program a link.
    const DWORD result = SendOrFail(response, outcome);
    // Only a peer opens a channel towards us: the server side's link.
    if (result == 0) m_link.TransportUp(kRoleServer);
    return result;
}

DWORD OBEX_FSM::ParmNegotRequest(FSMEvent&, Outcome& outcome) {
    CRfcParameterNegotiationRequest request(m_channel, m_frameSize, TRUE, kNegotiationPriority);
    return SendOrFail(request, outcome);
}

DWORD OBEX_FSM::ParmNegotConfirm(FSMEvent& event, Outcome& outcome) {
    const auto confirm = TakeMessage<CRfcCommand>(event);
    // A frame below RFCOMM's minimum cannot carry OBEX packets: refused.
    if (confirm && confirm->IsAccepted() && confirm->GetFrameSize() >= obex::kMinFrameSize) {
        // The smaller side wins: if we asked for 600 and the peer grants 400, 400 is kept; if it
        // grants 900, 600 stays.
        m_frameSize = std::min<WORD>(m_frameSize, confirm->GetFrameSize());
        outcome.next = kEstablishRequestEvt;
    } else {
        // By the time this event is handled the state is kEstablishState, whose row for it runs
        // LinkDown and ends the attempt.
        outcome.next = kParmNegotConfirmNegEvt;
    }
    return 0;
}

DWORD OBEX_FSM::ParmNegotIndication(FSMEvent& event, Outcome& outcome) {
    const auto indication = TakeMessage<CRfcCommand>(event);
    // An event without a usable message counts as an offer of 0, which falls below the minimum and
    // is refused.
    const WORD offered = indication ? indication->GetFrameSize() : 0;
    const BOOL flag = indication ? indication->GetFlag() : FALSE;
    if (offered < obex::kMinFrameSize) {
        // Refused; the peer may offer again or close.
        CRfcParameterNegotiationResponse refusal(m_channel, offered, FALSE, flag, kNegotiationPriority);
        // Set before SendOrFail so that the machine waits here for a new offer instead of going to
        // kEstablishState. If the refusal cannot be sent, SendOrFail replaces it with kStartState.
        outcome.state = kParmNegotState;
        return SendOrFail(refusal, outcome);
    }
    m_frameSize = std::min<WORD>(m_frameSize, offered);
    // Answers with the agreed size rather than the offered one, so a peer that offers more than
    // our limit is told the lower value.
    CRfcParameterNegotiationResponse response(m_channel, m_frameSize, TRUE, flag, kNegotiationPriority);
    return SendOrFail(response, outcome);
}

DWORD OBEX_FSM::SrvNegotIndication(FSMEvent& event, Outcome&) {
    const auto indication = TakeMessage<CRfcCommand>(event);
    if (!indication) return 0;
    // Accepts the services and voice codecs exactly as the peer listed them. A failed send is
    // returned, but the link stays in its state.
    CRfcServiceNegotiationResponse response(m_channel, indication->GetServiceList(), indication->GetVoiceCodecList(),
                                            TRUE);
    return m_link.Send(response);
}

DWORD OBEX_FSM::PortEmulIndication(FSMEvent& event, Outcome&) {
    const auto ind = TakeMessage<CRfcCommand>(event);
    if (!ind) return 0;
    // The peer's port settings are handed back unchanged; nothing here stores them or acts on
    // them.
    CRfcPortEmulationResponse response(m_channel, ind->GetPortSpeed(), ind->GetDataBits(), ind->GetStopBits(),
                                       ind->GetParity(), ind->GetParityType(), TRUE);
    return m_link.Send(response);
}

DWORD OBEX_FSM::CtrlParmIndication(FSMEvent& event, Outcome&) {
    const auto indication = TakeMessage<CRfcCommand>(event);
    if (!indication) return 0;
    CRfcControlParameterResponse response = SignalsResponse(m_channel, *indication);
    // The peer's indication is answered first, and our own signals follow in a separate request.
    // The result of the answer is dropped, and the action returns that of the request.
    m_link.Send(response);
    CRfcControlParameterRequest request = SignalsRequest(m_channel, kClientSignals);
    return m_link.Send(request);
}

DWORD OBEX_FSM::DataRequest(FSMEvent& event, Outcome&) {
    const auto pair = TakeMessage<ObexDataPair>(event);
    // An event without a data pair is ignored and does not count as a failure.
    if (!pair) return 0;
    CRfcDataRequest request(m_channel, pair->GetLength(), pair->GetBytes());
    return m_link.Send(request);
}

DWORD OBEX_FSM::DataIndication(FSMEvent& event, Outcome&) {
    auto indication = TakeMessage<CRfcData>(event);
    // Ownership of the bytes passes to the link here, together with the role, which tells it the
    // side they are for.
    if (indication) m_link.DataReceived(m_role, std::move(indication));
    return 0;
}

DWORD OBEX_FSM::ReleaseRequest(FSMEvent& event, Outcome& outcome) {
    // Meant for a link that has ended: the link now on the channel is another's.
    const auto tag = TakeMessage<ObexLinkTag>(event);
    // If link 4 has ended and link 5 is now up, a release tagged 4 is dropped and the state kept,
    // where the row would have gone to kReleaseState. A release without a tag applies to whatever
    // link is current.
    if (tag && tag->GetLink() != m_linkId) {
        outcome.state = State();
        return 0;
    }
    CRfcReleaseRequest request(m_channel);
    // A refused release is only signalled; returning an error would keep HandleEvent from passing
    // on the close that follows.
    if (m_link.Send(request) != 0) m_link.ErrorSignal();
    // The close follows whatever the stack said, so the side always hears
    // that its link is down.
    outcome.next = kCloseRequestEvt;
    return 0;
}

// Answers 0 even when the stack refuses the close, so the table returns to kStartState from any
// state. During a start, ReportDown also clears m_starting, and StartConfirm then ignores a
// confirm that comes late.
DWORD OBEX_FSM::CloseRequest(FSMEvent&, Outcome&) {
    CRfcCloseRequest request;
    if (m_link.Send(request) != 0) m_link.ErrorSignal();
    ReportDown();
    return 0;
}

// A close indication, or a channel that could not be opened.
DWORD OBEX_FSM::LinkDown(FSMEvent& event, Outcome&) {
    TakeMessage<SObject>(event);
    // The state is still the old one here, which lets ReportDown see that there was a link to
    // report.
    ReportDown();
    return 0;
}

// The close that ends a refused start reaches the machine after the program
// may have asked for its next start: it ends the refused attempt only.
DWORD OBEX_FSM::LinkDownWhileStarting(FSMEvent& event, Outcome& outcome) {
    if (!m_refusedStartCloseOwed) return LinkDown(event, outcome);
    // Good for one close only. m_starting is left alone, so an attempt begun in the meantime still
    // gets its confirm, and the next close is a real one and goes to LinkDown.
    m_refusedStartCloseOwed = false;
    TakeMessage<SObject>(event);
    return 0;
}

DWORD OBEX_FSM::TimeoutStarting(FSMEvent& event, Outcome&) {
    TakeMessage<SObject>(event);
    // Also clears m_starting, so a confirm that arrives after the timeout is dropped by
    // StartConfirm instead of reviving the attempt.
    ReportConnectFailed();
    return 0;
}

DWORD OBEX_FSM::TimeoutEstablishing(FSMEvent& event, Outcome& outcome) {
    TakeMessage<SObject>(event);
    ReportConnectFailed();
    // The close is handled in kStartState with m_starting cleared, so it goes out to the stack
    // while ReportDown stays silent. The side hears of the failed connect and not of a link down
    // as well.
    outcome.next = kCloseRequestEvt;
    return 0;
}

DWORD OBEX_FSM::TimeoutNegotiating(FSMEvent& event, Outcome& outcome) {
    TakeMessage<SObject>(event);
    ReportConnectFailed();
    outcome.next = kReleaseRequestEvt;
    return 0;
}

DWORD OBEX_FSM::ModemStatusRequest(FSMEvent&, Outcome&) {
    CRfcControlParameterRequest request =
        SignalsRequest(m_channel, m_role == kRoleClient ? kClientSignals : kServerSignals);
    // The result is not looked at: a refused signal request leaves the link in kDataXferState and
    // carrying data.
    m_link.Send(request);
    return 0;
}

// A client's link is reported up only here, once the peer has sent its modem signals, while a
// server's was already reported by EstablishIndication. Each further indication calls TransportUp
// again, so m_link must cope with repeats. A server also names kModemStatusRequestEvt, so its own
// signals follow the peer's.
DWORD OBEX_FSM::ModemStatusIndication(FSMEvent& event, Outcome& outcome) {
    const auto indication = TakeMessage<CRfcCommand>(event);
    if (indication) {
        CRfcControlParameterResponse response = SignalsResponse(m_channel, *indication);
        m_link.Send(response);
    }
    if (m_role == kRoleClient) {
        m_link.TransportUp(kRoleClient);
    } else {
        outcome.next = kModemStatusRequestEvt;
        m_link.TransportUp(kRoleServer);
    }
    return 0;
}

// For events that need no answer in the current state. The message still has to be taken and
// freed, and the row alone decides the state: a release indication moves to kReleaseState, a
// kAnyEvent row stays where it is.
DWORD OBEX_FSM::FreeMessage(FSMEvent& event, Outcome&) {
    TakeMessage<SObject>(event);
    return 0;
}
