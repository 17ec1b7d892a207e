/*
 * Fills a BrowseSetting from the shared program state and runs BrowseServices with it, showing the
 * wait cursor on request and putting the previous cursor back afterwards.
 */
#include "device_services.h"

#include "program_state.h"
#include "service_discovery.h"

int BrowseDeviceServices(LPCWSTR address, bool wait_cursor) {
    ProgramState& app = App();
    HCURSOR kept = nullptr;
    if (wait_cursor) kept = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    BrowseSetting setting;
    setting.stop_event = app.stop_event;
    setting.stack_up = &app.stack_up;
    setting.owner = app.services_refresh;
    setting.title = app.title;
    setting.text = Text;
    int result = BrowseServices(address, setting);
    if (wait_cursor) SetCursor(kept);
    return result;
}
