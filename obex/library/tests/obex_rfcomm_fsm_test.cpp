// The RFCOMM channel's state machine against a recording link: every
// transition of the table, the client and server set-up sequences, refused
// sends, the frame-size negotiation and the names.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "obex_rfcomm_fsm.h"
#include "obex_transport.h"

namespace {

using Strings = std::vector<std::string>;

// Turns a message into the short form the expectations use, such as "Start.req" or "PN.rsp". A
// service outside the map becomes "?", and a primitive other than a request counts as a response,
// so a wrong message shows up as a wrong label instead of stopping the test.
std::string Label(const CRfcCommand& message) {
    static const std::map<DWORD, std::string> kServices = {{RFC_SERVICE_START, "Start"},
                                                           {RFC_SERVICE_CLOSE, "Close"},
                                                           {RFC_SERVICE_ESTABLISHMENT, "Est"},
                                                           {RFC_SERVICE_RELEASE, "Rel"},
                                                           {RFC_SERVICE_DATA, "Data"},
                                                           {RFC_SERVICE_PARAMETER_NEGOTIATION, "PN"},
                                                           {RFC_SERVICE_SERVICE_NEGOTIATION, "SN"},
                                                           {RFC_SERVICE_PORT_EMULATION, "PE"},
                                                           {RFC_SERVICE_CONTROL_PARAMETER, "CP"}};
    const auto service = kServices.find(message.GetServiceType());
    return (service == kServices.end() ? "?" : service->second) +
           (message.GetPrimitive() == RFC_PRIMITIVE_REQUEST ? ".req" : ".rsp");
}

// These words become the tail of the entries in heard, such as "up:client", so changing them means
// changing the expected lists too.
std::string Side(ObexFsmRole role) { return role == kRoleClient ? "client" : "server"; }

// Records what the machine sends and tells; refuses the sends it is told to.
class RecordingLink final : public ObexFsmLink {
public:
    // The label is recorded before the refusal is decided. A refused send therefore still appears
    // in sends, which is why the rows that refuse "Start.req" also list it as sent.
    DWORD Send(CRfcCommand& message) override {
        const std::string label = Label(message);
        sends.push_back(label);
        // The message belongs to the caller, so a clone is kept. Tests read its fields long after
        // the post that produced it has returned.
        messages.emplace_back(message.Clone());
        // Zero means the stack took the message; any other value counts as a refusal.
        return refuse.count(label) ? 1 : 0;
    }
    void TransportUp(ObexFsmRole side) override { heard.push_back("up:" + Side(side)); }
    void TransportDown(ObexFsmRole side) override { heard.push_back("down:" + Side(side)); }
    void ConnectFailed(ObexFsmRole side) override { heard.push_back("failed:" + Side(side)); }
    // Ownership arrives with the pointer, and the message is freed on return. Only its length
    // survives, in the recorded text: three bytes for the server give "data:server:3".
    void DataReceived(ObexFsmRole side, std::unique_ptr<CRfcData> message) override {
        heard.push_back("data:" + Side(side) + ":" + std::to_string(message->GetLength()));
    }
    void ErrorSignal() override { heard.push_back("signal"); }

    // Finds the oldest message with this label, so a label sent twice yields the first one. The
    // reference stays good while more messages are recorded, because the vector moves its pointers
    // and not the objects they point to.
    const CRfcCommand& Sent(const std::string& label) const {
        for (const auto& m : messages)
            if (Label(*m) == label) return *m;
        // ADD_FAILURE marks the test failed but carries on, since the fatal macros cannot be used
        // in a function that returns a value. The empty command below gives the caller something
        // to read from.
        ADD_FAILURE() << "nothing sent as " << label;
        static CRfcCommand none;
        return none;
    }

    // Labels in the order they were sent, refused ones included. Tests clear this list between
    // phases, but messages keeps its clones, so Sent can still find earlier traffic.
    Strings sends;
    // Notifications in the order they arrived, each naming the side that was told, except
    // "signal", which carries no side.
    Strings heard;
    // Must be filled before the event is posted. Entries use the form that Label makes and stay in
    // force for every send with that label.
    std::set<std::string> refuse;
    std::vector<std::unique_ptr<CRfcCommand>> messages;
};

const CBdAddress kPeer(0x123456, 0x78, 0x9ABC);
constexpr BYTE kChannel = 5;

using Factory = SObject* (*)();
// The table holds factories rather than objects, so that each post gets a fresh object made at
// that moment. The tests hand the object over and do not delete it. None serves the events that
// carry nothing.
SObject* None() { return nullptr; }
SObject* Holder() { return new BdAddressHolder(kPeer); }
SObject* StartConfirmed() { return new CRfcStartConfirm(kPeer, TRUE); }
SObject* StartRefused() { return new CRfcStartConfirm(kPeer, FALSE); }
SObject* StartIndication() { return new CRfcStartIndication(kPeer); }
SObject* CloseIndication() { return new CRfcCloseIndication(); }
SObject* EstConfirmed() { return new CRfcEstablishmentConfirm(kChannel, TRUE); }
SObject* EstRefused() { return new CRfcEstablishmentConfirm(kChannel, FALSE); }
// Channel 9 differs from kChannel on purpose of the check: a test can then tell whether the
// machine took over the channel named by the indication or kept the 5 it was started with.
SObject* EstIndication() { return new CRfcEstablishmentIndication(9); }
SObject* ReleaseIndication() { return new CRfcReleaseIndication(kChannel); }
SObject* Pn127() { return new CRfcParameterNegotiationConfirm(kChannel, 127, TRUE, TRUE, 7); }
// Larger than the 2048 the machine proposes, so it shows the cap at work, where 127 shows a
// smaller value being taken as it is.
SObject* Pn4096() { return new CRfcParameterNegotiationConfirm(kChannel, 4096, TRUE, TRUE, 7); }
// One below the smallest frame allowed, with the accept flag still TRUE: the machine has to turn
// it down because of the size alone.
SObject* PnTooSmall() { return new CRfcParameterNegotiationConfirm(kChannel, obex::kMinFrameSize - 1, TRUE, TRUE, 7); }
SObject* PnRefused() { return new CRfcParameterNegotiationConfirm(kChannel, 127, FALSE, TRUE, 7); }
// 500 lies between the minimum and 2048, so the machine can accept it unchanged and the answer
// must repeat it.
SObject* PnIndication() { return new CRfcParameterNegotiationIndication(kChannel, 500, TRUE, 7); }
SObject* PnIndicationTooSmall() { return new CRfcParameterNegotiationIndication(kChannel, 10, TRUE, 7); }
SObject* SnIndication() { return new CRfcServiceNegotiationIndication(kChannel, 3, 4); }
SObject* PeIndication() { return new CRfcPortEmulationIndication(kChannel, 115200, 8, 1, 0, 0); }
// The signals run DTR, DSR, RTS, CTS, RI, DCD. This mix matches neither the client's own signals
// nor the server's, so an answer that repeats the peer's values cannot be confused with one that
// reports the machine's own.
SObject* CpIndication() { return new CRfcControlParameterIndication(kChannel, TRUE, TRUE, FALSE, FALSE, TRUE, FALSE); }
SObject* CpConfirm() {
    return new CRfcControlParameterConfirm(kChannel, FALSE, FALSE, FALSE, FALSE, FALSE, FALSE, TRUE);
}
SObject* DataIndication() {
    // Three bytes, which is the 3 at the end of "data:server:3" in the expectations.
    const BYTE bytes[] = {0x80, 0x00, 0x03};
    return new CRfcDataIndication(kChannel, 3, bytes);
}
SObject* DataPair() {
    const BYTE bytes[] = {1, 2, 3, 4};
    return new ObexDataPair(bytes, 4);
}

// One transition and all its visible effects. A row starts a machine directly in state with the
// given role, posts a single event, and compares the final state, the messages sent and the
// notifications heard.
struct Row {
    const char* name;
    // The rows use plain numbers: 1 start, 2 establishing, 3 negotiating parameters, 4 data
    // transfer, 5 releasing.
    DWORD state;
    ObexFsmRole role;
    LONG event;
    Factory data;
    // Holds a label as made by Label. It must not be a null pointer, because the test reads its
    // first character to see whether there is anything to refuse.
    const char* refused;  // a send the stack refuses ("" none)
    DWORD next;           // after the follow-ups
    // Includes follow-up messages and refused ones, in order. A release from state 4 gives
    // "Rel.req" and then "Close.req", though only the release was posted.
    Strings sends;
    Strings heard;
};

// The transitions, each with the follow-ups it names run to their end.
const Row kRows[] = {
    {"start request", 1, kRoleClient, kStartRequestEvt, Holder, "", 1, {"Start.req"}, {}},
    {"start request refused",
     1,
     kRoleClient,
     kStartRequestEvt,
     Holder,
     "Start.req",
     1,
     {"Start.req"},
     {"failed:client"}},
    // Without a start request of its own the start state has no link to report.
    {"stale start confirm", 1, kRoleClient, kStartConfirmEvt, StartConfirmed, "", 1, {}, {}},
    {"start indication", 1, kRoleClient, kStartIndicatEvt, StartIndication, "", 3, {"Start.rsp"}, {}},
    {"start response refused", 1, kRoleServer, kStartIndicatEvt, StartIndication, "Start.rsp", 1, {"Start.rsp"}, {}},
    {"close request idle", 1, kRoleClient, kCloseRequestEvt, None, "", 1, {"Close.req"}, {}},
    {"close indication idle", 1, kRoleServer, kCloseIndicatEvt, CloseIndication, "", 1, {}, {}},
    {"unexpected in start", 1, kRoleClient, kDataIndicatEvt, DataIndication, "", 1, {}, {}},
    {"timeout while idle", 1, kRoleClient, kTimeoutEvt, None, "", 1, {}, {}},

    {"establishment request", 2, kRoleClient, kEstablishRequestEvt, None, "", 2, {"Est.req"}, {}},
    {"establishment request refused",
     2,
     kRoleClient,
     kEstablishRequestEvt,
     None,
     "Est.req",
     1,
     {"Est.req"},
     {"failed:client"}},
    {"release while establishing",
     2,
     kRoleClient,
     kReleaseRequestEvt,
     None,
     "",
     1,
     {"Rel.req", "Close.req"},
     {"down:client"}},
    {"close request establishing", 2, kRoleClient, kCloseRequestEvt, None, "", 1, {"Close.req"}, {"down:client"}},
    {"peer closes while establishing", 2, kRoleClient, kCloseIndicatEvt, CloseIndication, "", 1, {}, {"down:client"}},
    {"establishment confirm, client", 2, kRoleClient, kEstablishConfirmEvt, EstConfirmed, "", 4, {"CP.req"}, {}},
    {"establishment confirm, server", 2, kRoleServer, kEstablishConfirmEvt, EstConfirmed, "", 4, {}, {}},
    {"establishment refused", 2, kRoleClient, kEstablishConfirmEvt, EstRefused, "", 1, {}, {"down:client"}},
    {"establishment indication",
     2,
     kRoleServer,
     kEstablishIndicatEvt,
     EstIndication,
     "",
     4,
     {"Est.rsp"},
     {"up:server"}},
    {"establishment response refused",
     2,
     kRoleServer,
     kEstablishIndicatEvt,
     EstIndication,
     "Est.rsp",
     1,
     {"Est.rsp"},
     {}},
    {"release indication establishing", 2, kRoleClient, kReleaseIndicatEvt, ReleaseIndication, "", 5, {}, {}},
    {"negotiation refused", 2, kRoleClient, kParmNegotConfirmNegEvt, None, "", 1, {}, {"down:client"}},
    {"service negotiation", 2, kRoleServer, kSrvNegotIndicatEvt, SnIndication, "", 2, {"SN.rsp"}, {}},
    {"port emulation", 2, kRoleServer, kPortEmulIndicatEvt, PeIndication, "", 2, {"PE.rsp"}, {}},
    {"control parameters", 2, kRoleServer, kCtrlParmIndicatEvt, CpIndication, "", 2, {"CP.rsp", "CP.req"}, {}},
    {"timeout while establishing", 2, kRoleClient, kTimeoutEvt, None, "", 1, {"Close.req"}, {"failed:client"}},
    {"unexpected while establishing", 2, kRoleClient, kDataIndicatEvt, DataIndication, "", 2, {}, {}},

    {"establishment request after negotiation", 3, kRoleClient, kEstablishRequestEvt, None, "", 2, {"Est.req"}, {}},
    {"negotiation request", 3, kRoleClient, kParmNegotRequestEvt, None, "", 3, {"PN.req"}, {}},
    {"negotiation request refused",
     3,
     kRoleClient,
     kParmNegotRequestEvt,
     None,
     "PN.req",
     1,
     {"PN.req"},
     {"failed:client"}},
    {"negotiation confirm 127", 3, kRoleClient, kParmNegotConfirmEvt, Pn127, "", 2, {"Est.req"}, {}},
    {"negotiation confirm 4096", 3, kRoleClient, kParmNegotConfirmEvt, Pn4096, "", 2, {"Est.req"}, {}},
    {"negotiation below the minimum frame",
     3,
     kRoleClient,
     kParmNegotConfirmEvt,
     PnTooSmall,
     "",
     1,
     {},
     {"down:client"}},
    {"negotiation confirm refused", 3, kRoleClient, kParmNegotConfirmEvt, PnRefused, "", 1, {}, {"down:client"}},
    {"negotiation indication", 3, kRoleServer, kParmNegotIndicatEvt, PnIndication, "", 2, {"PN.rsp"}, {}},
    {"negotiation indication below the minimum",
     3,
     kRoleServer,
     kParmNegotIndicatEvt,
     PnIndicationTooSmall,
     "",
     3,
     {"PN.rsp"},
     {}},
    {"negotiation response refused", 3, kRoleServer, kParmNegotIndicatEvt, PnIndication, "PN.rsp", 1, {"PN.rsp"}, {}},
    {"release while negotiating",
     3,
     kRoleClient,
     kReleaseRequestEvt,
     None,
     "",
     1,
     {"Rel.req", "Close.req"},
     {"down:client"}},
    {"close request negotiating", 3, kRoleClient, kCloseRequestEvt, None, "", 1, {"Close.req"}, {"down:client"}},
    {"peer closes while negotiating", 3, kRoleClient, kCloseIndicatEvt, CloseIndication, "", 1, {}, {"down:client"}},
    {"release indication negotiating", 3, kRoleServer, kReleaseIndicatEvt, ReleaseIndication, "", 5, {}, {}},
    {"service negotiation negotiating", 3, kRoleServer, kSrvNegotIndicatEvt, SnIndication, "", 3, {"SN.rsp"}, {}},
    {"port emulation negotiating", 3, kRoleServer, kPortEmulIndicatEvt, PeIndication, "", 3, {"PE.rsp"}, {}},
    {"control parameters negotiating",
     3,
     kRoleServer,
     kCtrlParmIndicatEvt,
     CpIndication,
     "",
     3,
     {"CP.rsp", "CP.req"},
     {}},
    // The release it names finds the machine back at the start: nothing to release.
    {"timeout while negotiating", 3, kRoleClient, kTimeoutEvt, None, "", 1, {}, {"failed:client"}},
    {"unexpected while negotiating", 3, kRoleClient, kStartConfirmEvt, StartConfirmed, "", 3, {}, {}},

    {"data request", 4, kRoleClient, kDataXferRequestEvt, DataPair, "", 4, {"Data.req"}, {}},
    {"data indication", 4, kRoleServer, kDataIndicatEvt, DataIndication, "", 4, {}, {"data:server:3"}},
    {"release", 4, kRoleClient, kReleaseRequestEvt, None, "", 1, {"Rel.req", "Close.req"}, {"down:client"}},
    {"release refused",
     4,
     kRoleClient,
     kReleaseRequestEvt,
     None,
     "Rel.req",
     1,
     {"Rel.req", "Close.req"},
     {"signal", "down:client"}},
    {"close refused", 4, kRoleClient, kCloseRequestEvt, None, "Close.req", 1, {"Close.req"}, {"signal", "down:client"}},
    {"peer closes", 4, kRoleServer, kCloseIndicatEvt, CloseIndication, "", 1, {}, {"down:server"}},
    {"establishment refused, late", 4, kRoleClient, kEstablishConfirmNegEvt, None, "", 1, {}, {"down:client"}},
    {"release indication", 4, kRoleServer, kReleaseIndicatEvt, ReleaseIndication, "", 5, {}, {}},
    {"service negotiation connected", 4, kRoleServer, kSrvNegotIndicatEvt, SnIndication, "", 4, {"SN.rsp"}, {}},
    {"port emulation connected", 4, kRoleServer, kPortEmulIndicatEvt, PeIndication, "", 4, {"PE.rsp"}, {}},
    {"control parameters connected",
     4,
     kRoleServer,
     kCtrlParmIndicatEvt,
     CpIndication,
     "",
     4,
     {"CP.rsp", "CP.req"},
     {}},
    {"modem status request, client", 4, kRoleClient, kModemStatusRequestEvt, None, "", 4, {"CP.req"}, {}},
    {"modem status request, server", 4, kRoleServer, kModemStatusRequestEvt, None, "", 4, {"CP.req"}, {}},
    {"modem status confirm", 4, kRoleClient, kModemStatusConfirmEvt, CpConfirm, "", 4, {}, {}},
    {"modem status indication, client",
     4,
     kRoleClient,
     kModemStatusIndicationEvt,
     CpIndication,
     "",
     4,
     {"CP.rsp"},
     {"up:client"}},
    {"modem status indication, server",
     4,
     kRoleServer,
     kModemStatusIndicationEvt,
     CpIndication,
     "",
     4,
     {"CP.rsp", "CP.req"},
     {"up:server"}},
    {"control parameter confirm has no transition", 4, kRoleClient, kCtrlParmConfirmEvt, CpConfirm, "", 4, {}, {}},

    {"close request releasing", 5, kRoleClient, kCloseRequestEvt, None, "", 1, {"Close.req"}, {"down:client"}},
    {"peer closes while releasing", 5, kRoleServer, kCloseIndicatEvt, CloseIndication, "", 1, {}, {"down:server"}},
    {"unexpected while releasing", 5, kRoleClient, kDataIndicatEvt, DataIndication, "", 5, {}, {}},

    // Another peer's link while the channel is in use: refused, the link in use kept.
    {"second link while establishing", 2, kRoleClient, kStartIndicatEvt, StartIndication, "", 2, {"Start.rsp"}, {}},
    {"second link while negotiating", 3, kRoleServer, kStartIndicatEvt, StartIndication, "", 3, {"Start.rsp"}, {}},
    {"second link while connected", 4, kRoleServer, kStartIndicatEvt, StartIndication, "", 4, {"Start.rsp"}, {}},
    {"second link while releasing", 5, kRoleClient, kStartIndicatEvt, StartIndication, "", 5, {"Start.rsp"}, {}},
    {"refusal the stack does not take",
     4,
     kRoleServer,
     kStartIndicatEvt,
     StartIndication,
     "Start.rsp",
     4,
     {"Start.rsp"},
     {}},
};

// Gives each test a machine wired to a recording link. Tests begin in a chosen state, post events
// as the program or the stack would, and then read the machine's state and the two lists of the
// link.
class ObexRfcommFsm : public ::testing::Test {
protected:
    // A synchronous machine: each post runs to its end on this thread.
    void Begin(DWORD state, ObexFsmRole role) {
        // Initialize comes before Start, and both return 0 on success. Start takes the state to
        // begin in, so a test can enter in the middle of a connection. The role is then set by
        // hand, because the start event that would have decided it was skipped.
        ASSERT_EQ(machine.Initialize(kChannel, kObexDefaultFrameSize), 0u);
        ASSERT_EQ(machine.Start(kChannel, kObexDefaultFrameSize, state, FALSE), 0u);
        machine.SetRole(role);
    }
    // Data may be null for events that carry nothing. The FALSE goes with the FALSE given to
    // Start, and the result of the post is dropped, so a test that wants it calls PostEvent
    // itself.
    void Post(LONG event, SObject* data) { machine.PostEvent(event, data, FALSE); }

    RecordingLink link;
    // Declared after link because it is built with a reference to it. Members are destroyed in
    // reverse order, so the machine goes first and the link outlives it.
    OBEX_FSM machine{link};
};

// Every row gets its own link and machine, so a pending start, a negotiated frame size or a
// refusal from one row cannot affect the next.
TEST_F(ObexRfcommFsm, TransitionTable) {
    for (const Row& row : kRows) {
        // The checks are the same lines for every row, so the name is what tells a reader which
        // transition failed.
        SCOPED_TRACE(row.name);
        RecordingLink rowLink;
        OBEX_FSM rowMachine(rowLink);
        // An empty string has the terminator as its first character, so nothing is inserted and
        // the link takes every send.
        if (*row.refused) rowLink.refuse.insert(row.refused);
        // A failed setup ends the whole table, while the EXPECT checks further down let the
        // remaining rows run.
        ASSERT_EQ(rowMachine.Initialize(kChannel, kObexDefaultFrameSize), 0u);
        ASSERT_EQ(rowMachine.Start(kChannel, kObexDefaultFrameSize, row.state, FALSE), 0u);
        rowMachine.SetRole(row.role);
        // The post returns after the follow-ups have run too, so what is read next is final. In
        // "release refused", the refused "Rel.req" raises "signal", "Close.req" still goes out,
        // the client hears "down:client", and the machine is back in state 1.
        rowMachine.PostEvent(row.event, row.data(), FALSE);
        EXPECT_EQ(rowMachine.GetState(), row.next);
        EXPECT_EQ(rowLink.sends, row.sends);
        EXPECT_EQ(rowLink.heard, row.heard);
    }
}

// Starts with the server role so that the role check after the start request proves the request
// itself made this side the client.
TEST_F(ObexRfcommFsm, ClientConnectSequence) {
    Begin(kStartState, kRoleServer);
    Post(kStartRequestEvt, Holder());
    EXPECT_EQ(machine.GetRole(), kRoleClient);
    // The confirm moves the machine on and makes it send "PN.req" by itself; the test posts only
    // the program's start and what the stack would answer.
    Post(kStartConfirmEvt, StartConfirmed());
    EXPECT_EQ(machine.GetState(), static_cast<DWORD>(kParmNegotState));
    Post(kParmNegotConfirmEvt, Pn127());
    EXPECT_EQ(machine.GetState(), static_cast<DWORD>(kEstablishState));
    EXPECT_EQ(machine.GetFrameSize(), 127);
    Post(kEstablishConfirmEvt, EstConfirmed());
    EXPECT_EQ(machine.GetState(), static_cast<DWORD>(kDataXferState));
    // Data transfer has been reached, yet the client has heard nothing. It is told the link is up
    // when the peer's modem signals arrive, which is the next event.
    EXPECT_TRUE(link.heard.empty());
    Post(kModemStatusIndicationEvt, CpIndication());
    // The extra parentheses around the list are needed: without them the preprocessor would split
    // the macro's arguments at the commas inside the braces.
    EXPECT_EQ(link.sends, (Strings{"Start.req", "PN.req", "Est.req", "CP.req", "CP.rsp"}));
    EXPECT_EQ(link.heard, (Strings{"up:client"}));

    EXPECT_EQ(link.Sent("Start.req").GetAddress(), kPeer);
    // The clone shows the request as it was sent. It proposed 2048, even though the machine has
    // meanwhile settled on 127.
    const CRfcCommand& negotiation = link.Sent("PN.req");
    EXPECT_EQ(negotiation.GetChannel(), kChannel);
    EXPECT_EQ(negotiation.GetFrameSize(), 2048);
    EXPECT_TRUE(negotiation.GetFlag());
    EXPECT_EQ(negotiation.GetPriority(), 7);
    EXPECT_EQ(link.Sent("Est.req").GetChannel(), kChannel);
    // The client raises DTR and RTS and leaves the other four down. The server raises the opposite
    // set, DSR, CTS and DCD, as the server test checks.
    const CRfcCommand& signals = link.Sent("CP.req");
    EXPECT_EQ((std::vector<BOOL>{signals.GetDtr(), signals.GetDsr(), signals.GetRts(), signals.GetCts(),
                                 signals.GetRi(), signals.GetDcd()}),
              (std::vector<BOOL>{TRUE, FALSE, TRUE, FALSE, FALSE, FALSE}));
    // The answer repeats the signals from CpIndication, DTR, DSR and RI, and not the ones the
    // client announced for itself.
    const CRfcCommand& answer = link.Sent("CP.rsp");
    EXPECT_TRUE(answer.GetAccept());
    EXPECT_TRUE(answer.GetDtr() && answer.GetDsr() && answer.GetRi());
    EXPECT_FALSE(answer.GetRts() || answer.GetCts() || answer.GetDcd());

    // Disconnect: release, then close, then the client's link is down.
    link.sends.clear();
    link.heard.clear();
    // A release without a link tag applies to whichever link is up.
    Post(kReleaseRequestEvt, nullptr);
    EXPECT_EQ(machine.GetState(), static_cast<DWORD>(kStartState));
    EXPECT_EQ(link.sends, (Strings{"Rel.req", "Close.req"}));
    EXPECT_EQ(link.heard, (Strings{"down:client"}));
}

// The stack confirms a start it could not make and closes: the client hears
// once, and nothing of that attempt reaches a later one.
TEST_F(ObexRfcommFsm, UnreachablePeerIsReportedOnce) {
    Begin(kStartState, kRoleClient);
    Post(kStartRequestEvt, Holder());
    Post(kStartConfirmEvt, StartRefused());
    // The refused confirm has already produced "failed:client". This close belongs to the same
    // attempt, so it adds no second notification.
    Post(kCloseIndicatEvt, CloseIndication());
    EXPECT_EQ(machine.GetState(), static_cast<DWORD>(kStartState));
    EXPECT_EQ(link.sends, (Strings{"Start.req"}));
    EXPECT_EQ(link.heard, (Strings{"failed:client"}));

    // A start that the stack confirms and then closes is a link lost while starting.
    link.heard.clear();
    Post(kStartRequestEvt, Holder());
    // The earlier close has been used up, so this one counts for the start now under way and
    // reports "down:client". The confirm that follows finds no start pending and changes nothing.
    Post(kCloseIndicatEvt, CloseIndication());
    Post(kStartConfirmEvt, StartConfirmed());
    EXPECT_EQ(link.heard, (Strings{"down:client"}));
    EXPECT_EQ(machine.GetState(), static_cast<DWORD>(kStartState));

    link.heard.clear();
    Post(kStartRequestEvt, Holder());
    // With a start pending the timeout is reported as a failure. The table's "timeout while idle"
    // row posts the same event without one and hears nothing.
    Post(kTimeoutEvt, nullptr);
    EXPECT_EQ(link.heard, (Strings{"failed:client"}));
}

// A program that tries again as soon as it hears of a refused start: the
// refused start's close, queued behind the new start, ends nothing of it.
TEST_F(ObexRfcommFsm, TheNextStartOutlivesTheCloseOfARefusedOne) {
    Begin(kStartState, kRoleClient);
    Post(kStartRequestEvt, Holder());
    Post(kStartConfirmEvt, StartRefused());
    // The new start goes out before the close of the refused one has arrived, so the machine has
    // to remember that one close is still owed to the old attempt.
    Post(kStartRequestEvt, Holder());
    // Taken as the owed close. If it were charged to the new start, the confirm below would be
    // ignored and the machine would stay in the start state.
    Post(kCloseIndicatEvt, CloseIndication());
    Post(kStartConfirmEvt, StartConfirmed());
    EXPECT_EQ(machine.GetState(), static_cast<DWORD>(kParmNegotState));
    EXPECT_EQ(link.sends, (Strings{"Start.req", "Start.req", "PN.req"}));
    EXPECT_EQ(link.heard, (Strings{"failed:client"}));

    // Once that close came, a close while starting is the new start's again.
    link.heard.clear();
    // The three entries expected at the end come from here on: this close ends the link being
    // negotiated, the refused start then fails and its close is absorbed, and the close of the
    // last start is reported as a lost link.
    Post(kCloseIndicatEvt, CloseIndication());
    Post(kStartRequestEvt, Holder());
    Post(kStartConfirmEvt, StartRefused());
    Post(kCloseIndicatEvt, CloseIndication());
    Post(kStartRequestEvt, Holder());
    Post(kCloseIndicatEvt, CloseIndication());
    EXPECT_EQ(link.heard, (Strings{"down:client", "failed:client", "down:client"}));
}

// A release names the link it is for: one that reaches the machine after
// its link ended (a peer's next link is up by then) leaves that link alone.
TEST_F(ObexRfcommFsm, ReleaseOfAnEndedLinkLeavesTheNextOne) {
    Begin(kStartState, kRoleServer);
    Post(kStartIndicatEvt, StartIndication());
    // The id must be read while the link is up, as a program would note it for a later release.
    const DWORD first = machine.GetLinkId();
    Post(kCloseIndicatEvt, CloseIndication());
    Post(kStartIndicatEvt, StartIndication());
    const DWORD second = machine.GetLinkId();
    // The tag can tell two links apart only if a new link gets a new id, even on the same machine
    // and from the same peer.
    EXPECT_NE(first, second);
    Post(kParmNegotIndicatEvt, PnIndication());
    Post(kEstablishIndicatEvt, EstIndication());
    // Fatal, because the checks below mean something only if the second link is really carrying
    // data when the old release arrives.
    ASSERT_EQ(machine.GetState(), static_cast<DWORD>(kDataXferState));
    link.sends.clear();
    link.heard.clear();
    // The tag names the first link, so the release is dropped without a message, a notification or
    // a change of state. The same event with the second id, further down, runs the full release.
    Post(kReleaseRequestEvt, new ObexLinkTag(first));
    EXPECT_EQ(machine.GetState(), static_cast<DWORD>(kDataXferState));
    EXPECT_TRUE(link.sends.empty());
    EXPECT_TRUE(link.heard.empty());

    Post(kReleaseRequestEvt, new ObexLinkTag(second));
    EXPECT_EQ(machine.GetState(), static_cast<DWORD>(kStartState));
    EXPECT_EQ(link.sends, (Strings{"Rel.req", "Close.req"}));
    EXPECT_EQ(link.heard, (Strings{"down:server"}));
}

TEST_F(ObexRfcommFsm, PeerConnectsToTheServerChannel) {
    Begin(kStartState, kRoleClient);  // a client used the machine before
    Post(kStartIndicatEvt, StartIndication());
    // The peer's start indication makes this side the server, whatever role the machine had
    // before.
    EXPECT_EQ(machine.GetRole(), kRoleServer);
    Post(kParmNegotIndicatEvt, PnIndication());
    EXPECT_EQ(machine.GetFrameSize(), 500);
    Post(kEstablishIndicatEvt, EstIndication());
    // The channel now comes from the indication, 9 in place of the 5 given to Start, and the
    // response must carry it as well.
    EXPECT_EQ(machine.GetChannel(), 9);
    Post(kModemStatusIndicationEvt, CpIndication());
    EXPECT_EQ(machine.GetState(), static_cast<DWORD>(kDataXferState));
    EXPECT_EQ(link.sends, (Strings{"Start.rsp", "PN.rsp", "Est.rsp", "CP.rsp", "CP.req"}));
    // The server is told twice, once when the channel is established and again on the peer's modem
    // signals. The client gets the second kind only.
    EXPECT_EQ(link.heard, (Strings{"up:server", "up:server"}));
    const CRfcCommand& negotiation = link.Sent("PN.rsp");
    EXPECT_EQ(negotiation.GetFrameSize(), 500);
    EXPECT_TRUE(negotiation.GetAccept());
    EXPECT_TRUE(negotiation.GetFlag());
    EXPECT_EQ(link.Sent("Est.rsp").GetChannel(), 9);
    const CRfcCommand& signals = link.Sent("CP.req");
    // The server's own signals, DSR, CTS and DCD, sent as a request after it has answered the
    // peer's.
    EXPECT_EQ((std::vector<BOOL>{signals.GetDtr(), signals.GetDsr(), signals.GetRts(), signals.GetCts(),
                                 signals.GetRi(), signals.GetDcd()}),
              (std::vector<BOOL>{FALSE, TRUE, FALSE, TRUE, FALSE, TRUE}));

    Post(kDataIndicatEvt, DataIndication());
    // The peer ended the link, so the server is told it is down and no release or close is sent
    // back.
    Post(kCloseIndicatEvt, CloseIndication());
    EXPECT_EQ(machine.GetState(), static_cast<DWORD>(kStartState));
    EXPECT_EQ(link.heard, (Strings{"up:server", "up:server", "data:server:3", "down:server"}));
}

// Only the frame size is refused here. The service and port answers accept, and each must carry
// the values of its indication.
TEST_F(ObexRfcommFsm, RefusedIndicationsAnswerWithTheirValues) {
    Begin(kParmNegotState, kRoleServer);
    Post(kParmNegotIndicatEvt, PnIndicationTooSmall());
    EXPECT_FALSE(link.Sent("PN.rsp").GetAccept());
    // A refused size of 10 leaves the frame size as it was, and the machine keeps negotiating, so
    // the events below are still handled.
    EXPECT_EQ(machine.GetFrameSize(), 2048);
    Post(kSrvNegotIndicatEvt, SnIndication());
    const CRfcCommand& services = link.Sent("SN.rsp");
    EXPECT_EQ(services.GetServiceList(), 3);
    EXPECT_EQ(services.GetVoiceCodecList(), 4);
    EXPECT_TRUE(services.GetAccept());
    Post(kPortEmulIndicatEvt, PeIndication());
    const CRfcCommand& port = link.Sent("PE.rsp");
    EXPECT_EQ(port.GetPortSpeed(), 115200u);
    EXPECT_EQ(port.GetDataBits(), 8);
    EXPECT_EQ(port.GetStopBits(), 1);
    EXPECT_TRUE(port.GetAccept());
}

TEST_F(ObexRfcommFsm, FrameSizeNegotiation) {
    // The size that results from each confirm: 127 is smaller than the 2048 proposed and is taken,
    // 4096 is cut to 2048, and one below the minimum is refused and leaves 2048 in place.
    struct Case {
        Factory confirm;
        WORD frame;
    };
    for (const Case& c : {Case{Pn127, 127}, Case{Pn4096, 2048}, Case{PnTooSmall, 2048}}) {
        // A fresh machine for each case, because a size agreed in one would otherwise be the
        // starting point of the next.
        RecordingLink caseLink;
        OBEX_FSM caseMachine(caseLink);
        ASSERT_EQ(caseMachine.Initialize(kChannel, kObexDefaultFrameSize), 0u);
        ASSERT_EQ(caseMachine.Start(kChannel, kObexDefaultFrameSize, kParmNegotState, FALSE), 0u);
        caseMachine.PostEvent(kParmNegotConfirmEvt, c.confirm(), FALSE);
        EXPECT_EQ(caseMachine.GetFrameSize(), c.frame);
    }
}

TEST_F(ObexRfcommFsm, Names) {
    WCHAR name[40];
    // On entry the length is the room in the buffer, and on return the characters written without
    // the terminator, 13 for "DataXferState". It has to be set again before the next call that
    // needs the full buffer.
    DWORD length = 40;
    ASSERT_EQ(machine.GetStateName(kDataXferState, name, &length), 0u);
    EXPECT_EQ(std::u16string(name), u"DataXferState");
    EXPECT_EQ(length, 13u);
    // Six leaves room for five characters and the terminator, just enough for "Start", and the
    // call still succeeds.
    length = 6;
    ASSERT_EQ(machine.GetStateName(kStartState, name, &length), 0u);
    EXPECT_EQ(std::u16string(name), u"Start");
    length = 40;
    // The states end at 5, so 6 is the first number without a name. A null buffer has an error
    // code of its own.
    EXPECT_EQ(machine.GetStateName(6, name, &length), kFsmUnknownStateName);
    EXPECT_EQ(machine.GetStateName(1, nullptr, &length), kFsmNoStateBuffer);

    // These events are only looked up and not posted, so they can live on the stack with no data.
    const FSMEvent first(kStartRequestEvt, nullptr), last(kTimeoutEvt, nullptr), beyond(32, nullptr);
    ASSERT_EQ(machine.GetEventName(&first, name, &length), 0u);
    EXPECT_EQ(std::u16string(name), u"StartRequestEvt");
    length = 40;
    ASSERT_EQ(machine.GetEventName(&last, name, &length), 0u);
    EXPECT_EQ(std::u16string(name), u"TimeoutEvt");
    EXPECT_EQ(machine.GetEventName(&beyond, name, &length), kFsmUnknownEventName);
    EXPECT_EQ(machine.GetEventName(&first, nullptr, &length), kFsmNoEventBuffer);
    EXPECT_TRUE(machine.IsA(u"OBEX_FSM"));

    // State and event names could be read above from a machine that was not yet initialized; the
    // machine's own name is read after Initialize.
    ASSERT_EQ(machine.Initialize(kChannel, kObexDefaultFrameSize), 0u);
    machine.GetMachineName(name, 40);
    EXPECT_EQ(std::u16string(name), u"OBEX_FSM");
}

TEST_F(ObexRfcommFsm, UnknownStateRefusesAndFreesTheMessage) {
    // Start takes a state outside 1 to 5 without complaint; the refusal comes with the first
    // event. PostEvent is called directly because Post would hide the result, and the message is
    // handed over even though the call fails.
    Begin(9, kRoleClient);
    EXPECT_EQ(machine.PostEvent(kCloseIndicatEvt, CloseIndication(), FALSE), kFsmUnknownState);
    EXPECT_TRUE(link.heard.empty());
}

// Threaded, as the library runs it: transitions and notifications on the worker.
TEST_F(ObexRfcommFsm, ThreadedMachineRunsOnItsWorker) {
    struct ThreadLink final : ObexFsmLink {
        // A manual-reset event that starts unsignalled: if the worker sets it before the test
        // begins to wait, the signal is still there.
        HANDLE up = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        DWORD thread = 0;
        DWORD Send(CRfcCommand&) override { return 0; }
        void TransportUp(ObexFsmRole) override {
            // Stored before the event is set, so the test can read it once its wait has returned.
            thread = GetCurrentThreadId();
            SetEvent(up);
        }
        void TransportDown(ObexFsmRole) override {}
        void ConnectFailed(ObexFsmRole) override {}
        void DataReceived(ObexFsmRole, std::unique_ptr<CRfcData>) override {}
        void ErrorSignal() override {}
    } threadLink;
    // Made on the heap and ended through Destroy, with no delete of its own. Start and every post
    // pass TRUE here, where the other tests pass FALSE.
    auto* threaded = new OBEX_FSM(threadLink);
    ASSERT_EQ(threaded->Initialize(kChannel, kObexDefaultFrameSize), 0u);
    ASSERT_EQ(threaded->Start(kChannel, kObexDefaultFrameSize, kStartState, TRUE), 0u);
    // The three indications a connecting peer causes. The posts only queue them, and the last one
    // leads to TransportUp on the worker.
    for (auto [event, data] : std::vector<std::pair<LONG, Factory>>{{kStartIndicatEvt, StartIndication},
                                                                    {kParmNegotIndicatEvt, PnIndication},
                                                                    {kEstablishIndicatEvt, EstIndication}})
        ASSERT_EQ(threaded->PostEvent(event, data(), TRUE), 0u);
    ASSERT_EQ(WaitForSingleObject(threadLink.up, INFINITE), WAIT_OBJECT_0);
    EXPECT_NE(threadLink.thread, GetCurrentThreadId());
    // The machine has to end before the handle is closed, since its worker may still call into the
    // link that uses it.
    threaded->Destroy();
    CloseHandle(threadLink.up);
}

// A peer that opens the server channel while the client's own start is
// under way, or while a link is up, is refused; the link in use carries on
// as the side it belongs to.
TEST_F(ObexRfcommFsm, SecondLinkIsRefusedAndTheFirstCarriesOn) {
    Begin(kStartState, kRoleClient);
    Post(kStartRequestEvt, Holder());
    Post(kStartIndicatEvt, StartIndication());
    // A pending start does not leave the start state, so the state alone cannot show that the
    // channel is taken. Without the pending start, the same indication would be accepted and make
    // this side the server.
    EXPECT_EQ(machine.GetState(), static_cast<DWORD>(kStartState));
    EXPECT_EQ(machine.GetRole(), kRoleClient);
    EXPECT_FALSE(link.Sent("Start.rsp").IsAccepted());
    // The client's own start must still be honoured after the refusal and run through to
    // "up:client".
    Post(kStartConfirmEvt, StartConfirmed());
    Post(kParmNegotConfirmEvt, Pn127());
    Post(kEstablishConfirmEvt, EstConfirmed());
    Post(kModemStatusIndicationEvt, CpIndication());
    EXPECT_EQ(machine.GetState(), static_cast<DWORD>(kDataXferState));
    Post(kStartIndicatEvt, StartIndication());
    EXPECT_EQ(machine.GetRole(), kRoleClient);
    EXPECT_EQ(link.heard, (Strings{"up:client"}));
    // "Start.rsp" appears twice, one refusal while the start was pending and one while connected,
    // and neither adds anything to the client's own sequence or to heard.
    EXPECT_EQ(link.sends, (Strings{"Start.req", "Start.rsp", "PN.req", "Est.req", "CP.req", "CP.rsp", "Start.rsp"}));
}

}  // namespace
