// The client half of the application layer in a program on the air against
// a plain OBEX server on a TCP endpoint: every operation with its headers,
// report texts, progress and hook calls.
#include <gtest/gtest.h>
#include <obapp.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include <host_testing/air_bytes.h>
#include <host_testing/air_settings.h>
#include <host_testing/device.h>

#include "app_client_program.h"
#include "app_test_files.h"
#include "plain_obex_server.h"
#include "recording_hooks.h"

namespace obapp_test {
namespace {

std::vector<BYTE> HeaderIds(const ObexRequestSeen& request) {
    std::vector<BYTE> ids;
    for (const ObexHeaderSeen& header : request.headers) ids.push_back(header.id);
    return ids;
}

// The result points into `request`, which must outlive it. When an id occurs more than once the
// first header is returned, and nullptr means there is none.
const ObexHeaderSeen* Find(const ObexRequestSeen& request, BYTE id) {
    for (const ObexHeaderSeen& header : request.headers)
        if (header.id == id) return &header;
    return nullptr;
}

class ObexAppClientTcpTest : public ::testing::Test {
protected:
    // The order matters: the rendezvous folder has to be in the environment before the program
    // goes on the air, and the server's port has to be known before Start writes it as the peer's
    // endpoint. The hooks are one instance for the whole process, so they are cleared of what an
    // earlier test recorded.
    void SetUp() override {
        ::setenv("HANDHELD_AIR_DIR", rendezvous.path().c_str(), 1);
        hooks.Clear();
        ASSERT_NE(server.Port(), 0);
        ASSERT_TRUE(program.Start(server.Port()));
    }
    // Clearing the hooks after the connection is up drops the reports of connecting. Tests that
    // call this can therefore compare the whole report list with the operation's own lines, and
    // count indexes from its first report.
    void Connect() {
        ASSERT_TRUE(program.ConnectTo(TcpPeerTarget()));
        hooks.Clear();
    }
    // The requests of one opcode (final bit ignored).
    std::vector<ObexRequestSeen> RequestsOf(BYTE opcode) {
        std::vector<ObexRequestSeen> found;
        // Only the low seven bits of the request are compared, so 0x02 and 0x82 both match 0x02.
        // An `opcode` passed in with bit 0x80 set would match nothing.
        for (const ObexRequestSeen& request : server.Requests())
            if ((request.opcode & 0x7F) == opcode) found.push_back(request);
        return found;
    }
    std::vector<std::u16string> ClientReports() { return hooks.Reports(OBAPP_CLIENT_REPORT); }

    // Members are destroyed in reverse order, so the program takes its link down while the server,
    // the rendezvous folder and the device root still exist. Moving `program` up would break that.
    host_testing::TempDeviceRoot device;
    host_testing::TempFolder rendezvous;
    PlainObexServer server;
    AppClientProgram program;
    RecordingHooks& hooks = RecordingHooks::Instance();
};

TEST_F(ObexAppClientTcpTest, PutsACardWithItsHeadersInOrder) {
    const Bytes card = host_testing::Pattern(2500, 7);
    ASSERT_TRUE(WriteDeviceFile(u"\\My Documents\\card.VCF", card));
    Connect();
    ASSERT_TRUE(program.RunOperation([] { return OBAPP_StartPut(1, 0x01020304, u"card.VCF", u"\\My Documents", 0); }));
    EXPECT_EQ(server.Received()[u"card.VCF"], card);

    std::vector<ObexRequestSeen> puts = RequestsOf(OBOP_PUT);
    ASSERT_FALSE(puts.empty());
    std::vector<BYTE> ids = HeaderIds(puts.front());
    // Only the leading headers are compared, as others may follow them. The min keeps resize from
    // padding a shorter list with zero ids, which would blur the failure message.
    ids.resize(std::min<size_t>(ids.size(), 4));
    EXPECT_EQ(ids, (std::vector<BYTE>{OBHI_CONNECTION_ID, OBHI_TYPE, OBHI_NAME, OBHI_LENGTH}));
    // The id 0x01020304 travels highest byte first, giving 1, 2, 3, 4.
    EXPECT_EQ(Find(puts.front(), OBHI_CONNECTION_ID)->value, (Bytes{1, 2, 3, 4}));
    // The length 13 takes in the literal's terminating zero after its 12 characters, so the Type
    // value is expected with its terminator.
    EXPECT_EQ(Find(puts.front(), OBHI_TYPE)->value, Text(std::string("text/x-vCard", 13)));
    // The card's 2500 bytes are 0x09C4, sent as four bytes with the highest first.
    EXPECT_EQ(Find(puts.front(), OBHI_LENGTH)->value, (Bytes{0, 0, 0x09, 0xC4}));

    EXPECT_EQ(ClientReports(),
              (std::vector<std::u16string>{u"Starting Put operation of file \"card.VCF\".", u"OBEX Put: \"Pending\".",
                                           u"Current operation complete."}));
    std::vector<HookCall> progress = hooks.Of(HookCall::kProgress);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().value, 1u);
    // The last progress call has to account for the whole card, however many steps came before it.
    EXPECT_EQ(progress.back().done, 2500u);
    EXPECT_EQ(hooks.Of(HookCall::kTagClient).size(), 1u);
    EXPECT_EQ(hooks.Of(HookCall::kClearClient).size(), 2u);  // started, completed
    EXPECT_TRUE(hooks.Of(HookCall::kReceived).empty());
}

TEST_F(ObexAppClientTcpTest, PutWithoutConnectionIdOrCardSendsNameAndLength) {
    ASSERT_TRUE(WriteDeviceFile(u"\\a.txt", Text("plain")));
    Connect();
    // With zero for both leading arguments, neither a Connection Id nor a Type header goes out, so
    // Name becomes the first header.
    ASSERT_TRUE(program.RunOperation([] { return OBAPP_StartPut(0, 0, u"a.txt", u"", 0); }));
    std::vector<ObexRequestSeen> puts = RequestsOf(OBOP_PUT);
    ASSERT_FALSE(puts.empty());
    std::vector<BYTE> ids = HeaderIds(puts.front());
    ids.resize(std::min<size_t>(ids.size(), 2));
    EXPECT_EQ(ids, (std::vector<BYTE>{OBHI_NAME, OBHI_LENGTH}));
    EXPECT_EQ(server.Received()[u"a.txt"], Text("plain"));
}

TEST_F(ObexAppClientTcpTest, RepeatCountOneSendsTwiceWithTheRhyme) {
    ASSERT_TRUE(WriteDeviceFile(u"\\a.txt", Text("again")));
    Connect();
    ASSERT_TRUE(program.RunOperation([] { return OBAPP_StartPut(0, 0, u"a.txt", u"", 1); }));
    // RunOperation returned at the first put's end, which is report index 2. Starting at index 4
    // passes over that line and the first line of the rhyme, so the wait ends only with the second
    // completion, at index 9.
    ASSERT_EQ(WaitClientEnd(4), 1);
    EXPECT_EQ(ClientReports(), (std::vector<std::u16string>{
                                   u"Starting Put operation of file \"a.txt\".", u"OBEX Put: \"Pending\".",
                                   u"Current operation complete.", u"1 bottles of Put on the wall",
                                   u"1 bottles of Put,", u"If one of those bottles should happen to fall,",
                                   u"0 bottles of Put on the wall", u"Starting Put operation of file \"a.txt\".",
                                   u"OBEX Put returned \"Pending\".", u"Current operation complete."}));
    // A put may take several requests, but only its last one carries the final bit 0x80. Counting
    // final requests therefore counts whole puts: the first one and one repeat.
    size_t finalPuts = 0;
    for (const ObexRequestSeen& put : RequestsOf(OBOP_PUT)) finalPuts += (put.opcode & 0x80) != 0;
    EXPECT_EQ(finalPuts, 2u);
}

TEST_F(ObexAppClientTcpTest, EndlessRepeatGoesOnUntilAPutFails) {
    ASSERT_TRUE(WriteDeviceFile(u"\\a.txt", Text("again")));
    // Three puts get through and the fourth is refused, which gives the endless repeat an end.
    server.RefusePutsAfter(3);
    Connect();
    // Called directly, since RunOperation would return at the first completion while the repeats
    // go on. The test waits for the abort text instead.
    ASSERT_EQ(program.Call([] { return OBAPP_StartPut(0, 0, u"a.txt", u"", -1); }), OBRES_PENDING);
    ASSERT_TRUE(hooks.WaitForReport(OBAPP_CLIENT_REPORT, u"Client:Op aborted, \"Operation Forbidden\"."));
    // The repeats are numbered from #2, as the first put has a report line of its own. Unlike a
    // counted repeat, the endless one reports no rhyme between the puts.
    EXPECT_EQ(ClientReports(), (std::vector<std::u16string>{
                                   u"Starting Put operation of file \"a.txt\".", u"OBEX Put: \"Pending\".",
                                   u"Current operation complete.", u"Starting Put operation of file \"a.txt\".",
                                   u"Put #2 returned \"Pending\".", u"Current operation complete.",
                                   u"Starting Put operation of file \"a.txt\".", u"Put #3 returned \"Pending\".",
                                   u"Current operation complete.", u"Starting Put operation of file \"a.txt\".",
                                   u"Put #4 returned \"Pending\".", u"Client:Op aborted, \"Operation Forbidden\"."}));
    // Every entry went back: a new put starts.
    server.RefusePutsAfter(SIZE_MAX);
    EXPECT_TRUE(program.RunOperation([] { return OBAPP_StartPut(0, 0, u"a.txt", u"", 0); }));
}

TEST_F(ObexAppClientTcpTest, GetsANamedObjectIntoTheRootAndHandsItOver) {
    const Bytes object = host_testing::Pattern(3000, 2);
    server.Serve(u"remote.txt", object);
    Connect();
    ASSERT_TRUE(program.RunOperation([] { return OBAPP_StartGet(u"remote.txt"); }));
    EXPECT_EQ(ReadDeviceFile(u"\\remote.txt"), object);
    EXPECT_EQ(ClientReports(),
              (std::vector<std::u16string>{u"Starting Get operation for object \"remote.txt\".",
                                           u"OBEX Get returned \"Pending\".", u"OBEX Get returned \"Pending\".",
                                           u"Current operation complete."}));
    std::vector<HookCall> received = hooks.Of(HookCall::kReceived);
    // Exactly one hand-over is expected, and this must hold before element 0 is read.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].text, u"remote.txt");
    // The peer's Length header gives the progress its length.
    std::vector<HookCall> progress = hooks.Of(HookCall::kProgress);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().done, 3000u);
    EXPECT_EQ(progress.back().length, 3000u);
}

TEST_F(ObexAppClientTcpTest, GetsTheDefaultObjectWithAnEmptyName) {
    server.Serve(u"", Text("BEGIN:VCARD"));
    Connect();
    ASSERT_TRUE(program.RunOperation([] { return OBAPP_StartGet(u""); }));
    std::vector<ObexRequestSeen> gets = RequestsOf(OBOP_GET);
    ASSERT_FALSE(gets.empty());
    // Separates a missing Name header, for which Find returns nullptr, from one that is present
    // without a value. It also guards the dereference in the next check.
    ASSERT_NE(Find(gets.front(), OBHI_NAME), nullptr);
    EXPECT_TRUE(Find(gets.front(), OBHI_NAME)->value.empty());  // a header of length 3
    EXPECT_EQ(ReadDeviceFile(u"\\$bizcard.vcf"), Text("BEGIN:VCARD"));
    EXPECT_EQ(ClientReports().front(), u"Starting Get operation for default object.");
}

TEST_F(ObexAppClientTcpTest, AbortedGetLeavesNoPartialFileAndIsNotReceived) {
    // A file of the same name is there beforehand, so the test can tell whether the aborted get
    // overwrote or erased it.
    ASSERT_TRUE(WriteDeviceFile(u"\\big.bin", Text("older")));
    server.Serve(u"big.bin", host_testing::Pattern(60000, 4));
    Connect();
    const size_t from = ClientReports().size();
    // Start and abort share one call on the program's thread, so the abort follows the start
    // directly instead of racing with the transfer from the test thread. The start's status is
    // kept, since that is what the test checks.
    ASSERT_EQ(program.Call([] {
        ObexStatus status = OBAPP_StartGet(u"big.bin");
        OBAPP_ClientAbort();
        return status;
    }),
              OBRES_PENDING);
    // Any end will do here; only running out of time fails. That the get did not complete is shown
    // by the checks below: nothing received, the older content kept, and an ABORT request seen by
    // the server.
    ASSERT_NE(WaitClientEnd(from), -1);
    program.WaitIdle();  // the handler that reported the end erases the partial file after its report
    EXPECT_TRUE(hooks.Of(HookCall::kReceived).empty());
    EXPECT_EQ(ReadDeviceFile(u"\\big.bin"), Text("older"));
    EXPECT_FALSE(TemporaryFileIn(u""));
    std::vector<std::u16string> reports = ClientReports();
    // Searched for anywhere in the list, so the test does not depend on where this line falls
    // among the transfer's other reports.
    EXPECT_NE(std::find(reports.begin(), reports.end(), u"Abort requested."), reports.end());
    EXPECT_FALSE(RequestsOf(OBOP_ABORT).empty());
}

// One row of the SETPATH table. `text` and `backUp` are passed to OBAPP_StartSetPath and `started`
// is the status it must return. The last three fields describe the request the server must see,
// and are looked at only when `started` is OBRES_PENDING. For example, `..\..\docs` is expected as
// a single request with flags 1 and the name docs.
struct SetPathCase {
    const char* name;
    const char16_t* text;
    BOOL backUp;
    ObexStatus started;
    BYTE flags;
    bool hasName;
    const char16_t* sentName;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct, so it must stay in the struct's namespace.
void PrintTo(const SetPathCase& c, std::ostream* out) { *out << c.name; }

class ObexAppClientSetPathTest : public ObexAppClientTcpTest, public ::testing::WithParamInterface<SetPathCase> {};

TEST_P(ObexAppClientSetPathTest, SendsFlagsAndName) {
    const SetPathCase& c = GetParam();
    Connect();
    // Both branches compare with this count: a refused path must leave it as it is, and an
    // accepted one must raise it by exactly one.
    const size_t before = RequestsOf(OBOP_SETPATH).size();
    if (c.started != OBRES_PENDING) {
        EXPECT_EQ(program.Call([&] { return OBAPP_StartSetPath(c.text, c.backUp, FALSE); }), c.started);
        EXPECT_EQ(RequestsOf(OBOP_SETPATH).size(), before);
        return;
    }
    ASSERT_TRUE(program.RunOperation([&] { return OBAPP_StartSetPath(c.text, c.backUp, FALSE); }));
    std::vector<ObexRequestSeen> setPaths = RequestsOf(OBOP_SETPATH);
    ASSERT_EQ(setPaths.size(), before + 1);
    // Refers into the local copy `setPaths`. The last element is the new request, because the size
    // was just checked to be one more than before.
    const ObexRequestSeen& sent = setPaths.back();
    EXPECT_EQ(sent.setPathFlags, c.flags);
    EXPECT_EQ(sent.HasName(), c.hasName);
    EXPECT_EQ(sent.Name(), c.sentName);
    EXPECT_NE(Find(sent, OBHI_CONNECTION_ID), nullptr);
}

// The last argument turns each row's name into the test's suffix. GoogleTest needs these to be
// unique and free of spaces and punctuation, so a new row needs such a name too.
INSTANTIATE_TEST_SUITE_P(ObexAppClientSetPath, ObexAppClientSetPathTest,
                         ::testing::Values(SetPathCase{"UpUpDocs", u"..\\..\\docs", FALSE, OBRES_PENDING, 1, true,
                                                       u"docs"},
                                           SetPathCase{"UpAlone", u"..", FALSE, OBRES_PENDING, 1, false, u""},
                                           SetPathCase{"UpSlash", u"..\\", FALSE, OBRES_PENDING, 1, false, u""},
                                           SetPathCase{"Docs", u"docs", FALSE, OBRES_PENDING, 0, true, u"docs"},
                                           SetPathCase{"Empty", u"", TRUE, OBRES_PENDING, 1, false, u""},
                                           SetPathCase{"DotDotName", u"..x", FALSE, OBRES_FAILED, 0, false, u""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObexAppClientTcpTest, PutDeleteSendsAFinalPutWithoutBody) {
    Connect();
    ASSERT_TRUE(program.RunOperation([] {
        // The request takes no argument and reads the name from OBAPP_Client, so the name is set
        // first, and in the same call on the thread that owns the layer's state.
        OBAPP_Client.objectName = u"old.txt";
        return OBAPP_PutDeleteRequest();
    }));
    EXPECT_EQ(server.Deleted(), (std::vector<std::u16string>{u"old.txt"}));
    EXPECT_EQ(ClientReports().front(), u"Client: Starting put-delete operation of file \"old.txt\".");
}

// A GET into a local folder that cannot be sent takes back only what it
// made there: a file of that name elsewhere (the root) is not touched.
TEST_F(ObexAppClientTcpTest, GetIntoFolderThatCannotStartLeavesOtherFilesAlone) {
    ASSERT_TRUE(CreateDirectoryW(u"\\Local", nullptr));
    ASSERT_TRUE(WriteDeviceFile(u"\\x.txt", Text("unrelated")));
    // There is no Connect before this, so the get has no session to run on and must be turned down
    // by its return value rather than by a later report.
    EXPECT_NE(program.Call([] {
        OBAPP_Client.objectName = u"x.txt";
        return OBAPP_GetIntoFolderRequest(nullptr, TRUE, u"\\Local");
    }),
              OBRES_PENDING);
    EXPECT_EQ(ReadDeviceFile(u"\\x.txt"), Text("unrelated"));
    // Neither the target file nor a temporary one may stay behind in the folder the get was meant
    // for.
    EXPECT_FALSE(Exists(u"\\Local\\x.txt"));
    EXPECT_FALSE(TemporaryFileIn(u"\\Local"));
    // The entry taken for the get must have been given back, or later operations would find it
    // still in use. It is read on the program's thread, like the rest of the client state.
    EXPECT_EQ(program.Call([] { return OBAPP_Client.currentEntry; }), nullptr);
    EXPECT_EQ(ClientReports(), (std::vector<std::u16string>{u"Starting Get operation for object \"x.txt\"."}));
}

// Headers that do not fit the request are not dropped silently: the put
// does not start (the peer would store the object under its own name).
TEST_F(ObexAppClientTcpTest, PutWhoseHeadersDoNotFitFails) {
    // As an OBEX Name header this takes 259 bytes: 3 for id and length, then 127 characters and a
    // terminator at 2 bytes each.
    const std::u16string name = std::u16string(123, u'c') + u".vcf";  // 127 characters
    ASSERT_TRUE(WriteDeviceFile(u"\\" + name, Text("card")));
    ASSERT_TRUE(WriteDeviceFile(u"\\a.txt", Text("after")));
    Connect();
    EXPECT_EQ(program.Call([&] { return OBAPP_StartPut(1, 7, name.c_str(), u"", 0); }), OBRES_FAILED);
    EXPECT_TRUE(RequestsOf(OBOP_PUT).empty());
    EXPECT_EQ(ClientReports().back(), u"OBEX Put: \"Failed\".");
    // Both entries are free again, and no header is left over.
    ASSERT_TRUE(program.RunOperation([] { return OBAPP_StartPut(0, 0, u"a.txt", u"", 0); }));
    ASSERT_FALSE(RequestsOf(OBOP_PUT).empty());
    // The failed put had asked for a Connection Id and a Type. Either one left over would show up
    // ahead of Name in this request.
    EXPECT_EQ(HeaderIds(RequestsOf(OBOP_PUT).front()).front(), OBHI_NAME);
    EXPECT_EQ(server.Received()[u"a.txt"], Text("after"));
}

TEST_F(ObexAppClientTcpTest, OpenFailureIsReportedAndStartsNothing) {
    Connect();
    EXPECT_EQ(program.Call([] { return OBAPP_StartPut(0, 0, u"missing.txt", u"", 0); }), OBRES_FAILED);
    EXPECT_EQ(ClientReports(), (std::vector<std::u16string>{u"Starting Put operation of file \"missing.txt\".",
                                                            u"OBSTORE_Open Failed!", u"OBEX Put: \"Failed\"."}));
    // The file is opened before anything is sent, so the peer must not see a put at all.
    EXPECT_TRUE(RequestsOf(OBOP_PUT).empty());
}

TEST_F(ObexAppClientTcpTest, LinkLostAfterItWasUpIsReported) {
    Connect();
    server.DropConnection();
    ASSERT_TRUE(hooks.WaitForReport(OBAPP_CLIENT_REPORT, u"Transport Layer connection disconnected."));
    // The loss is handed to the program after it is reported.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return !hooks.Of(HookCall::kTransportLost).empty(); }));
    std::vector<HookCall> lost = hooks.Of(HookCall::kTransportLost);
    ASSERT_EQ(lost.size(), 1u);
    // The value is 1 when the transport had been up and 0 when it never came up, as the next test
    // expects.
    EXPECT_EQ(lost[0].value, 1u);
    EXPECT_EQ(program.Call([] { return OBAPP_Client.state; }), OBCS_IDLE);
}

TEST_F(ObexAppClientTcpTest, ConnectToNobodyIsReportedAsUnableToConnect) {
    // An address with no entry in the TcpPeers setting and no handheld behind it. The attempt
    // still starts with OBRES_PENDING; the failure arrives later as a report.
    const ObexTpTarget nobody{OBTRANSPORT_BLUETOOTH, 0x123456, 0x00, 0x0000, 1};
    EXPECT_EQ(program.Call([&] { return OBAPP_TpConnect(&nobody); }), OBRES_PENDING);
    ASSERT_TRUE(hooks.WaitForReport(OBAPP_CLIENT_REPORT, u"Unable to connect to OBEX server."));
    // The loss is handed to the program after it is reported.
    ASSERT_TRUE(host_testing::WaitUntil([&] { return !hooks.Of(HookCall::kTransportLost).empty(); }));
    std::vector<HookCall> lost = hooks.Of(HookCall::kTransportLost);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].value, 0u);
}

}  // namespace
}  // namespace obapp_test
