/*
 * Runs the server layer on one window thread. The settings are written before the stack goes on
 * the air, the layer is set up after that, and the destructor takes down only a layer that was set
 * up.
 */
#include "app_server_program.h"

#include <obapp.h>

#include <map>

#include <host_testing/air_settings.h>

#include "recording_hooks.h"

namespace obapp_test {

AppServerProgram::~AppServerProgram() {
    if (started_) thread_.Run([this] { OBAPP_DeinitServer(mode_); });
}

bool AppServerProgram::Start(BYTE mode, bool exposed) {
    mode_ = mode;
    const BYTE channel = mode == OBAPP_MODE_FILE_TRANSFER ? 2 : 1;
    const std::u16string channelName(1, static_cast<char16_t>(u'0' + channel));
    const DWORD anyPort = 0;
    if (TestStrings() == nullptr || !host_testing::WriteAirSetting(u"Enabled", 1) ||
        (exposed && !host_testing::WriteAirSetting(u"Expose", channelName, anyPort)) || !stack_.GoOnAir())
        return false;
    thread_.Run([mode] {
        OBAPP_SetStringModule(TestStrings());
        OBAPP_InitServer(mode);
    });
    // Set before the port lookup, so a Start that fails there still gets its OBAPP_DeinitServer
    // from the destructor.
    started_ = true;
    if (!exposed) return true;
    const std::map<BYTE, uint16_t> ports = host_testing::ExposedAirPorts();
    if (ports.count(channel) == 0) return false;
    port_ = ports.at(channel);
    return true;
}

}  // namespace obapp_test
