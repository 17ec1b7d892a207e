#include "boot/boot.h"

#include "core/device_root.h"
#include "devices/device_manager.h"
#include "devices/lgx_device.h"
#include "registry/registry_store.h"
#include "serial/serial_driver.h"
#include "window/screen.h"

namespace host {
namespace {

// What a new device's registry holds, part by part, in this order: the
// built-in drivers first, so that the serial part's names at the LGX device
// land in its existing key.
struct DefaultPart {
    const char* name;
    void (*write)();
};
constexpr DefaultPart kDefaultParts[] = {
    {"devices", WriteDefaultDeviceRegistry},
    {"serial", serial::WriteSerialDefaultRegistry},
};

}  // namespace

void WriteDefaultRegistry() {
    for (const DefaultPart& part : kDefaultParts) part.write();
}

registry::RegStatus BootDeviceRegistry() {
    for (const DefaultPart& part : kDefaultParts) {
        registry::SetDefaultContent(part.name, [write = part.write] {
            write();
            return registry::RegStatus::Ok();
        });
    }
    return registry::BootRegistry();
}

BootResult BootDevice() {
    BootResult result;
    registry::RegStatus status = BootDeviceRegistry();
    if (!status) {
        result.error = status.message;
        return result;
    }
    LoadScreenProfile(DeviceRoot());
    StartDeviceManager();
    result.drivers_loaded = BootDrivers(&result.failed_drivers);
    result.ok = true;
    return result;
}

std::string ShutdownDevice() {
    ShutdownDrivers();
    registry::RegStatus status = registry::ShutdownRegistry();
    return status ? std::string() : status.message;
}

}  // namespace host
