/*
 * Keeps the command bar's buttons and the menu items in step with the selection and with stack_up.
 * ShowSelectionCommands reads stack_up before it offers pairing; OnStackDown and OnStackUp switch
 * the commands and then store the new state. A command bar, menu or refresh button that is still
 * null is skipped.
 */
#include "command_states.h"

#include <commctrl.h>

#include "known_devices.h"
#include "peerview_ids.h"
#include "program_state.h"

namespace {

void EnableMenuCommand(HMENU menu, int command, bool enabled) {
    if (menu != nullptr) EnableMenuItem(menu, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void EnableButton(int command, bool enabled) {
    ProgramState& app = App();
    if (app.command_bar != nullptr) SendMessageW(app.command_bar, TB_ENABLEBUTTON, command, MAKELONG(enabled, 0));
}

void EnableStackCommands(bool enabled) {
    ProgramState& app = App();
    EnableButton(IDM_NEW_DEVICES, enabled);
    EnableMenuCommand(app.device_menu, IDM_NEW_DEVICES, enabled);
    EnableMenuCommand(app.device_menu, IDM_DEVICE_MANAGER, enabled);
    EnableMenuCommand(app.tools_menu, IDM_NEW_DEVICES, enabled);
    if (app.services_refresh != nullptr) EnableWindow(app.services_refresh, enabled);
}

}  // namespace

void EnableDeviceCommand(int command, bool enabled) {
    EnableButton(command, enabled);
    EnableMenuCommand(App().device_menu, command, enabled);
}

void ShowSelectionCommands(bool selected) {
    if (selected) {
        // With the stack down, selecting a device leaves pairing as OnStackDown set it; OnStackUp
        // enables it later if a device is still selected.
        if (App().stack_up.load() != 0) EnableDeviceCommand(IDM_PAIR, true);
        EnableDeviceCommand(IDM_PROPERTIES, true);
        EnableDeviceCommand(IDM_DELETE, true);
        return;
    }
    for (int command : {IDM_PAIR, IDM_PROPERTIES, IDM_DELETE}) EnableDeviceCommand(command, false);
}

void OnStackDown() {
    EnableDeviceCommand(IDM_PAIR, false);
    EnableStackCommands(false);
    App().stack_up = 0;
}

void OnStackUp() {
    if (SelectedDevice() != nullptr) {
        for (int command : {IDM_PAIR, IDM_PROPERTIES, IDM_DELETE}) EnableDeviceCommand(command, true);
    }
    EnableStackCommands(true);
    App().stack_up = 1;
}
