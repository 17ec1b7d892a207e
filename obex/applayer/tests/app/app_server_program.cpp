#include "app_server_program.h"

#include <obapp.h>

#include "air/settings.h"
#include "air/tcp_air.h"
#include "recording_hooks.h"

namespace obapp_test {

AppServerProgram::~AppServerProgram() {
    if (!started_) return;
    thread_.Run([this] { OBAPP_DeinitServer(mode_); });
    if (host::air::TcpAir* air = host::air::CurrentAir()) air->Stop();
}

bool AppServerProgram::Start(BYTE mode, uint16_t port) {
    mode_ = mode;
    DWORD value = port;
    const std::u16string channel = mode == OBAPP_MODE_FILE_TRANSFER ? u"2" : u"1";
    if (TestStrings() == nullptr || !host::air::WriteAirDword(u"Enabled", 1) ||
        (port != 0 && !host::air::WriteAirSubValue(u"Expose", channel, REG_DWORD, &value, sizeof(value))))
        return false;
    thread_.Run([mode] {
        OBAPP_SetStringModule(TestStrings());
        OBAPP_InitServer(mode);
    });
    started_ = true;
    const BYTE exposed = mode == OBAPP_MODE_FILE_TRANSFER ? 2 : 1;
    return host::air::CurrentAir() && (port == 0 || host::air::CurrentAir()->ExposedPorts().count(exposed) == 1);
}

}  // namespace obapp_test
