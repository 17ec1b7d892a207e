#include "setup_settings.h"

#include <reg_key.h>

#include "installhook_ids.h"
#include "setup_strings.h"

namespace {

struct PortValue {
    LPCWSTR pszName;
    SetupPort port;
};
// In the order they are written.
constexpr PortValue kPortValues[] = {
    {TEXT("PhoneEnabled"), kPortPhone},     {TEXT("PrinterEnabled"), kPortPrinter}, {TEXT("LapEnabled"), kPortLap},
    {TEXT("DesktopEnabled"), kPortDesktop}, {TEXT("FaxEnabled"), kPortFax},         {TEXT("ComEnabled"), kPortCom},
    {TEXT("Com2Enabled"), kPortCom2},
};

constexpr int kComPortNumbers = 8;
// Free ports from which the first six ports, and COM2 as well, are enabled.
constexpr int kPortsForSix = 6;
constexpr int kPortsForSeven = 7;
// Names are read from 256 bytes (the reads keep room for a terminator).
constexpr DWORD kNameRoom = 256 / sizeof(WCHAR) + 1;

}  // namespace

void ReadPdaName(WCHAR* pszName, DWORD cchName) {
    WCHAR szName[kNameRoom];
    if (!RegKey(HKEY_LOCAL_MACHINE, kNodewardKey).ReadString(kDeviceName, szName, kNameRoom) &&
        !RegKey(HKEY_LOCAL_MACHINE, TEXT("Ident")).ReadString(TEXT("Name"), szName, kNameRoom))
        wcsncpy_s(szName, kNameRoom, SetupStr(IDS_DEFAULT_PDA_NAME), _TRUNCATE);
    wcsncpy_s(pszName, cchName, szName, _TRUNCATE);
}

int CountFreeComPorts() {
    RegKey active(HKEY_LOCAL_MACHINE, TEXT("\\Drivers\\Active"));
    if (!active) return 0;
    int nComPorts = 0;
    WCHAR szSubkey[MAX_PATH];
    for (DWORD i = 0; active.EnumSubkey(i, szSubkey, MAX_PATH); ++i) {
        WCHAR szName[256 / sizeof(WCHAR)];
        if (RegKey(active.Get(), szSubkey).ReadString(TEXT("Name"), szName, _countof(szName)) &&
            wcsncmp(szName, TEXT("COM"), 3) == 0)
            ++nComPorts;
    }
    // More COM drivers than numbers leave none free, not fewer than none.
    return nComPorts >= kComPortNumbers ? 0 : kComPortNumbers - nComPorts;
}

void WriteSetupSettings(const SetupState& state) {
    RegKey nodeward(HKEY_LOCAL_MACHINE, kNodewardKey);
    if (!nodeward) return;
    nodeward.WriteString(kDeviceName, state.szPdaName);
    for (const PortValue& value : kPortValues) nodeward.WriteDword(value.pszName, state.ports[value.port]);
}

void ApplyPortDefaults(SetupState* pState, int nIrdaKeys) {
    int nPorts = pState->nFreePorts + (pState->fDisableIrda ? nIrdaKeys : 0);
    if (nPorts >= kPortsForSix)
        for (int port = kPortPhone; port <= kPortCom; ++port) pState->ports[port] = 1;
    if (nPorts >= kPortsForSeven) pState->ports[kPortCom2] = 1;
}
