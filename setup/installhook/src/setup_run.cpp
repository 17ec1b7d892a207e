/*
 * Carries one SetupState through the setup: the registry and the drivers fill it, the wizard
 * changes it, and the outcome is written back. The settings are written before the wizard as well
 * as after it, so the early return for SkipSetup still leaves a name in the registry.
 */
#include "setup_run.h"

#include <irda_switch.h>
#include <reg_key.h>

#include "installhook_ids.h"
#include "setup_settings.h"
#include "setup_strings.h"
#include "setup_wizard.h"

namespace {

// The class of device the LAN access service announces.
constexpr DWORD kLapCodMajor = 0x80000000;

void WriteLapClassOfDevice() {
    RegKey lap;
    if (lap.Create(HKEY_LOCAL_MACHINE, TEXT("Software\\Norvane Labs\\Bluetooth\\Norvane BT LAP")))
        lap.WriteDword(TEXT("CodMajor"), kLapCodMajor);
}

void ReadSkipSettings(SetupState* pState) {
    RegKey nodeward(HKEY_LOCAL_MACHINE, kNodewardKey);
    nodeward.ReadDword(TEXT("SkipPortConfig"), &pState->dwSkipPortConfig);
    nodeward.ReadDword(TEXT("SkipIrdaConfig"), &pState->dwSkipIrdaConfig);
    nodeward.ReadDword(TEXT("SkipSetup"), &pState->dwSkipSetup);
}

}  // namespace

LONG RunSetup(HWND hwndParent) {
    SetupState state = {};
    state.fDisableIrda = TRUE;
    state.fFirstNameShow = TRUE;
    state.hwndParent = hwndParent;

    WriteLapClassOfDevice();
    ReadSkipSettings(&state);
    ReadPdaName(state.szPdaName, _countof(state.szPdaName));
    // The state began zeroed and no port has been chosen yet, so this stores the name with the
    // seven port flags at 0.
    WriteSetupSettings(state);
    LONG lFlushed = RegFlushKey(HKEY_LOCAL_MACHINE);
    if (state.dwSkipSetup != 0) return lFlushed;

    state.nFreePorts = CountFreeComPorts();
    state.fDisableIrda = IsAnyIrdaDriverEnabled() && state.dwSkipIrdaConfig == 0;
    RunSetupWizard(&state);

    // Cancelled or finished, the ports that are free are used.
    ApplyPortDefaults(&state, CountIrdaDriverKeys());
    // Has to follow ApplyPortDefaults, which can still raise flags: 5 free ports and 2 infrared
    // keys to be switched off make 7, enough for all seven ports.
    WriteSetupSettings(state);
    if (state.fDisableIrda) {
        DisableIrda();
        MessageBoxW(hwndParent, SetupStr(IDS_RESET_PDA), SetupStr(IDS_SETUP_WIZARD),
                    MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST);
    }
    return RegFlushKey(HKEY_LOCAL_MACHINE);
}
