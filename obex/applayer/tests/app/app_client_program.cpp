#include "app_client_program.h"

#include <obapp.h>

#include <host_testing/device.h>

#include "air/address_text.h"
#include "air/rendezvous.h"
#include "air/settings.h"
#include "air/tcp_air.h"
#include "recording_hooks.h"

namespace obapp_test {
namespace {

const CBdAddress kTcpPeer(0x000650, 0x00, 0x0000);
const std::u16string kComplete = u"Current operation complete.";
const std::u16string kAborted = u"Client:Op aborted, ";

}  // namespace

ObexTpTarget TcpPeerTarget(BYTE channel) {
    return ObexTpTarget{OBTRANSPORT_BLUETOOTH, kTcpPeer.GetLap(), kTcpPeer.GetUap(), kTcpPeer.GetNap(), channel};
}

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
    thread_.Run([] { OBAPP_DeinitClient(); });
    if (host::air::TcpAir* air = host::air::CurrentAir()) air->Stop();
}

bool AppClientProgram::Start(uint16_t tcpPeerPort) {
    if (TestStrings() == nullptr || !host::air::WriteAirDword(u"Enabled", 1)) return false;
    if (tcpPeerPort != 0) {
        std::u16string endpoint = host::air::FromUtf8("127.0.0.1:" + std::to_string(tcpPeerPort));
        if (!host::air::WriteAirSubValue(u"TcpPeers", host::air::FromUtf8(host::air::FormatAddress(kTcpPeer)), REG_SZ,
                                         endpoint.c_str(),
                                         static_cast<DWORD>((endpoint.size() + 1) * sizeof(char16_t))))
            return false;
    }
    thread_.Run([] {
        OBAPP_SetStringModule(TestStrings());
        OBAPP_InitClient();
    });
    started_ = true;
    return host::air::CurrentAir() != nullptr;
}

bool AppClientProgram::ConnectTo(const ObexTpTarget& target) {
    if (thread_.Call([&] { return OBAPP_TpConnect(&target); }) != OBRES_PENDING) return false;
    if (!RecordingHooks::Instance().WaitForReport(OBAPP_CLIENT_REPORT, u"Transport connection established."))
        return false;
    return RunOperation([] { return OBAPP_Connect(); });
}

bool AppClientProgram::RunOperation(const std::function<ObexStatus()>& start) {
    const size_t from = RecordingHooks::Instance().Reports(OBAPP_CLIENT_REPORT).size();
    if (thread_.Call(start) != OBRES_PENDING) return false;
    const bool completed = WaitClientEnd(from) == 1;
    thread_.WaitIdle();  // the handler that reported the end has returned
    return completed;
}

}  // namespace obapp_test
