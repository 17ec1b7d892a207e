/*
 * Brings the device up and down in dependency order: the registry first, because the driver list
 * is read from it, then the screen profile, device manager and drivers; shutdown unloads the
 * drivers before the registry.
 */
#include "devices/boot.h"

#include "core/device_root.h"
#include "devices/device_manager.h"
#include "devices/lgx_device.h"
#include "registry/registry_store.h"
#include "serial/serial_driver.h"
#include "window/screen.h"

namespace host {

registry::RegStatus BootDeviceRegistry() {
    registry::SetDefaultContent("devices", [] {
        WriteDefaultDeviceRegistry();
        return registry::RegStatus::Ok();
    });
    serial::RegisterSerialDefaultContent();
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
    // Drivers that fail to load only lower the count; the boot still succeeds.
    result.drivers_loaded = BootDrivers();
    result.ok = true;
    return result;
}

std::string ShutdownDevice() {
    ShutdownDrivers();
    registry::RegStatus status = registry::ShutdownRegistry();
    return status ? std::string() : status.message;
}

}  // namespace host
