// The setup wizard's three question pages: the handheld's name, switching
// the infrared drivers off, the ports to enable.
#include <irda_switch.h>
#include <nrvnapp.h>
#include <reg_key.h>

#include "installhook_ids.h"
#include "setup_strings.h"
#include "wizard_parts.h"

namespace {

// More free ports than this leave nothing to choose.
constexpr int kEnoughPorts = 5;

// A row's place and its port must agree: ShowPorts looks a box up by port number, while
// OnPortClicked takes the port from the row it is given.
struct PortBox {
    int idBox;
    SetupPort port;
};
// The boxes by port index (the "BuiltInPort" setting counts in this order).
constexpr PortBox kPortBoxes[kPortCount] = {
    {IDC_PORT_PHONE, kPortPhone},     {IDC_PORT_LAP, kPortLap}, {IDC_PORT_DESKTOP, kPortDesktop},
    {IDC_PORT_PRINTER, kPortPrinter}, {IDC_PORT_FAX, kPortFax}, {IDC_PORT_COM, kPortCom},
    {IDC_PORT_COM2, kPortCom2},
};
// The order in which the ports that fit are offered checked.
constexpr SetupPort kOfferOrder[kPortCount] = {kPortPhone, kPortPrinter, kPortDesktop, kPortFax,
                                               kPortLap,   kPortCom,     kPortCom2};

// Five free ports still bring up the ports page, six do not; a nonzero dwSkipPortConfig leaves the
// page out whatever the number.
BOOL PortsNeedNoChoice(const SetupState& state) {
    return state.nFreePorts > kEnoughPorts || state.dwSkipPortConfig != 0;
}

// The infrared drivers' keys count as ports only once the user gives the drivers up: two free
// ports and two driver keys make four with fDisableIrda set, two without.
int PortsToChoose(const SetupState& state) {
    return state.nFreePorts + (state.fDisableIrda ? CountIrdaDriverKeys() : 0);
}

// What every page does with the wizard's buttons; FALSE for anything else.
BOOL HandleWizardButton(HWND hDlg, WPARAM wParam, UINT uBack, UINT uNext) {
    switch (LOWORD(wParam)) {
        case IDC_WIZARD_CANCEL:
            // On No the page stays open, and the command still counts as handled.
            if (ConfirmCancel(hDlg)) EndDialog(hDlg, IDCANCEL);
            return TRUE;
        case IDC_WIZARD_BACK:
            EndDialog(hDlg, uBack);
            return TRUE;
        case IDC_WIZARD_NEXT:
            // The dialog's result is the next screen's message, so a page has to store its answers
            // before it calls this.
            EndDialog(hDlg, uNext);
            return TRUE;
        default:
            return FALSE;
    }
}

// The questions every page answers alike; -1 when uMsg is none of them.
int CommonPageAnswer(UINT uMsg) {
    if (uMsg == NRVNM_NOOKBUTTON) return 1;  // the wizard's buttons replace it
    // Not 0, because the pages return an answer of 0 or more as it stands and reach their own
    // switch only below that.
    return -1;
}

int CountChecked(HWND hDlg) {
    int nChecked = 0;
    for (const PortBox& box : kPortBoxes)
        if (IsDlgButtonChecked(hDlg, box.idBox) == BST_CHECKED) ++nChecked;
    return nChecked;
}

// Sets the ticks and state.ports anew each time the page opens, from the number of ports that
// holds by then; ticks from an earlier visit do not last.
void ShowPorts(HWND hDlg) {
    SetupState& state = WizardState();
    DWORD dwBuiltIn = 0;
    RegKey(HKEY_LOCAL_MACHINE, kNodewardKey).ReadDword(TEXT("BuiltInPort"), &dwBuiltIn);
    // The test keeps the index inside the table; a setting beyond it leaves the boxes all enabled.
    if (dwBuiltIn < kPortCount) EnableWindow(GetDlgItem(hDlg, kPortBoxes[dwBuiltIn].idBox), FALSE);
    int nPorts = PortsToChoose(state);
    WCHAR szText[256];
    wsprintfW(szText, SetupStr(IDS_CHOOSE_PORTS), nPorts);
    SetDlgItemTextW(hDlg, IDC_FREE_PORTS, szText);
    // Here i is a rank in the offer, not a port number. With three ports to choose, phone, printer
    // and desktop start checked and the other four clear; with seven or more, all start checked.
    for (int i = 0; i < kPortCount; ++i) {
        SetupPort port = kOfferOrder[i];
        state.ports[port] = i < nPorts ? 1 : 0;
        CheckDlgButton(hDlg, kPortBoxes[port].idBox, state.ports[port] ? BST_CHECKED : BST_UNCHECKED);
    }
}

void OnPortClicked(HWND hDlg, const PortBox& box) {
    SetupState& state = WizardState();
    // The count already includes the box just ticked, so with three ports to choose the fourth
    // tick gives 4 > 3 and is taken back. Clearing a box is never refused.
    if (IsDlgButtonChecked(hDlg, box.idBox) == BST_CHECKED && CountChecked(hDlg) > PortsToChoose(state)) {
        MessageBoxW(hDlg, SetupStr(IDS_TOO_MANY_PORTS), SetupStr(IDS_SETUP_WIZARD),
                    MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
        CheckDlgButton(hDlg, box.idBox, BST_UNCHECKED);
    }
    // Read from the box again, since the tick may just have been taken back.
    state.ports[box.port] = IsDlgButtonChecked(hDlg, box.idBox) == BST_CHECKED ? 1 : 0;
}

}  // namespace

BOOL CALLBACK NamePageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    SetupState& state = WizardState();
    if (int nAnswer = CommonPageAnswer(uMsg); nAnswer >= 0) return nAnswer;
    switch (uMsg) {
        case WM_INITDIALOG:
            CreateWizardButtons(hDlg, TRUE, FALSE);
            // Coming back to this page shows the name typed before; the device's name is read on
            // the first showing, or again when the stored one is empty.
            if (state.fFirstNameShow || state.szPdaName[0] == 0)
                ReadPdaName(state.szPdaName, _countof(state.szPdaName));
            SetDlgItemTextW(hDlg, IDC_DEVICE_NAME, state.szPdaName);
            return TRUE;
        case WM_COMMAND: {
            // Only Next stores the text; an edit left by Back or Cancel is dropped.
            if (LOWORD(wParam) == IDC_WIZARD_NEXT) {
                GetDlgItemTextW(hDlg, IDC_DEVICE_NAME, state.szPdaName, _countof(state.szPdaName));
                state.fFirstNameShow = FALSE;
            }
            // An enabled infrared driver brings its page up first, even when there are ports
            // enough to skip the ports page later. The value matters only for Next, though it is
            // worked out for each command.
            UINT uNext = IsAnyIrdaDriverEnabled()   ? WM_SETUP_IRDA
                         : PortsNeedNoChoice(state) ? WM_SETUP_FINISH
                                                    : WM_SETUP_PORTS;
            return HandleWizardButton(hDlg, wParam, WM_SETUP_WELCOME, uNext);
        }
        default:
            return FALSE;
    }
}

BOOL CALLBACK IrdaPageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    SetupState& state = WizardState();
    if (int nAnswer = CommonPageAnswer(uMsg); nAnswer >= 0) return nAnswer;
    switch (uMsg) {
        case WM_INITDIALOG: {
            CreateWizardButtons(hDlg, TRUE, FALSE);
            WCHAR szText[256];
            wsprintfW(szText, SetupStr(IDS_FREE_PORTS), state.nFreePorts);
            SetDlgItemTextW(hDlg, IDC_FREE_PORTS, szText);
            CheckDlgButton(hDlg, IDC_DISABLE_IRDA, state.fDisableIrda ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;
        }
        case WM_COMMAND: {
            // Stored before the next screen is chosen, because PortsToChoose depends on it.
            if (LOWORD(wParam) == IDC_WIZARD_NEXT)
                state.fDisableIrda = IsDlgButtonChecked(hDlg, IDC_DISABLE_IRDA) == BST_CHECKED;
            // Giving up the drivers can make the ports page needless: four free ports and two
            // driver keys make six, above five, so the wizard goes to the finish screen; three and
            // two make five and the ports are still asked.
            BOOL fEnough = PortsNeedNoChoice(state) || (state.fDisableIrda && PortsToChoose(state) > kEnoughPorts);
            return HandleWizardButton(hDlg, wParam, WM_SETUP_NAME, fEnough ? WM_SETUP_FINISH : WM_SETUP_PORTS);
        }
        default:
            return FALSE;
    }
}

BOOL CALLBACK PortsPageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (int nAnswer = CommonPageAnswer(uMsg); nAnswer >= 0) return nAnswer;
    switch (uMsg) {
        case WM_INITDIALOG:
            CreateWizardButtons(hDlg, TRUE, FALSE);
            ShowPorts(hDlg);
            return TRUE;
        case WM_COMMAND:
            for (const PortBox& box : kPortBoxes)
                if (LOWORD(wParam) == box.idBox && HIWORD(wParam) == BN_CLICKED) {
                    OnPortClicked(hDlg, box);
                    return TRUE;
                }
            // Back follows the way the name page came: the infrared page if a driver is enabled,
            // else the name page. The infrared page only notes its answer in the state, so that
            // answer alone does not change this way back.
            return HandleWizardButton(hDlg, wParam, IsAnyIrdaDriverEnabled() ? WM_SETUP_IRDA : WM_SETUP_NAME,
                                      WM_SETUP_FINISH);
        default:
            return FALSE;
    }
}
