/*
 * Drives the client layer for a test: calls into the layer run on the program's own thread, while
 * the test thread follows the outcome through the reports that RecordingHooks keeps. Start must
 * come first, ConnectTo then brings up the transport and the OBEX session, and RunOperation can
 * follow. An operation counts as started only when its call returns OBRES_PENDING; its end is then
 * read from the report texts.
 */
#include "app_client_program.h"

#include <obapp.h>

#include <cstdio>

#include <host_testing/air_settings.h>
#include <host_testing/device.h>
#include <host_testing/text.h>

#include "recording_hooks.h"

namespace obapp_test {
namespace {

const host_testing::AirAddress kTcpPeer{0x000650, 0x00, 0x0000};
const std::u16string kComplete = u"Current operation complete.";
const std::u16string kAborted = u"Client:Op aborted, ";

}  // namespace

ObexTpTarget TcpPeerTarget(BYTE channel) {
    return ObexTpTarget{OBTRANSPORT_BLUETOOTH, kTcpPeer.lap, kTcpPeer.uap, kTcpPeer.nap, channel};
}

// Each poll searches again from index `from`, so the end of an earlier operation is not taken for
// this one's. An abort is matched by its prefix, because the reason follows in the same text;
// rfind at position 0 tests only the start of the string.
int WaitClientEnd(size_t from) {
    int end = -1;
    host_testing::WaitUntil([&] {
        auto reports = RecordingHooks::Instance().Reports(OBAPP_CLIENT_REPORT);
        for (size_t i = from; i < reports.size(); ++i) {
            if (reports[i] == kComplete) end = 1;
            if (reports[i].rfind(kAborted, 0) == 0) end = 0;
            if (end != -1) return true;
        }
        return false;
    });
    return end;
}

AppClientProgram::~AppClientProgram() {
    if (!started_) return;
    // A test may end with its link up or an operation running: the program
    // takes the link down and lets the layer go once it is idle, so that the
    // library keeps no record of it for the next test in this process.
    const bool released = host_testing::WaitUntil([this] {
        return thread_.Call([] {
            // OBRES_FAILED leads to a disconnect and another try at the next poll; the other two
            // answers end the wait.
            const ObexStatus status = OBEX_ClientDeinit(&OBAPP_Client.record);
            if (status == OBRES_FAILED) OBEX_ClientTpDisconnect(&OBAPP_Client.record);
            return status == OBRES_SUCCESS || status == OBRES_INVALID_PARAMETER;
        });
    });
    if (!released) std::fprintf(stderr, "the client layer kept its link\n");
}

bool AppClientProgram::Start(uint16_t tcpPeerPort) {
    if (TestStrings() == nullptr || !host_testing::WriteAirSetting(u"Enabled", 1)) return false;
    if (tcpPeerPort != 0) {
        const std::u16string endpoint = host_testing::Widen("127.0.0.1:" + std::to_string(tcpPeerPort));
        if (!host_testing::WriteAirSetting(u"TcpPeers", host_testing::Widen(host_testing::FormatAirAddress(kTcpPeer)),
                                           endpoint))
            return false;
    }
    if (!stack_.GoOnAir()) return false;
    thread_.Run([] {
        OBAPP_SetStringModule(TestStrings());
        OBAPP_InitClient();
    });
    started_ = true;
    return true;
}

bool AppClientProgram::ConnectTo(const ObexTpTarget& target) {
    if (thread_.Call([&] { return OBAPP_TpConnect(&target); }) != OBRES_PENDING) return false;
    if (!RecordingHooks::Instance().WaitForReport(OBAPP_CLIENT_REPORT, u"Transport connection established."))
        return false;
    return RunOperation([] { return OBAPP_Connect(); });
}

bool AppClientProgram::RunOperation(const std::function<ObexStatus()>& start) {
    // Taken before the start call, so that reports made while `start` itself runs are searched
    // too.
    const size_t from = RecordingHooks::Instance().Reports(OBAPP_CLIENT_REPORT).size();
    if (thread_.Call(start) != OBRES_PENDING) return false;
    const bool completed = WaitClientEnd(from) == 1;
    thread_.WaitIdle();  // the handler that reported the end has returned
    return completed;
}

}  // namespace obapp_test
