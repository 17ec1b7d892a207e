#include "stackgate_loader.h"

#include <string>

#include "host_testing/device_rig.h"

namespace sgtest {
namespace {

host_testing::DriverKey StackgateKey() {
    host_testing::DriverKey driver{kDriverKey, u"Stackgate.dll", u"HGW"};
    driver.client_info = 0;
    return driver;
}

}  // namespace

bool WriteDriverKey() { return host_testing::WriteDriverKey(StackgateKey()); }

HANDLE LoadStackgate() { return host_testing::ActivateDriver(StackgateKey()); }

stack_control::IStackControl* StackControl() {
    // Looked up once, on first use, and a null result is kept too. The library is not freed here,
    // so the control stays usable between tests.
    static stack_control::IStackControl* control = [] {
        auto get =
            reinterpret_cast<PFN_HOST_STACK_CONTROL>(GetProcAddressW(LoadLibraryW(u"Corvex.dll"), u"HostStackControl"));
        return get != nullptr ? get() : nullptr;
    }();
    return control;
}

HANDLE OpenStackgate() {
    return CreateFileW(u"HGW1:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace sgtest
