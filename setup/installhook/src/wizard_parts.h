// What the setup wizard's window and its pages share: the screens'
// messages, the state being asked, the buttons and the screen's measures.
#pragma once

#include "setup_settings.h"

// The screens, posted by the wizard window to itself; a page's end names the
// next screen.
#define WM_SETUP_WELCOME 1334
#define WM_SETUP_NAME 1335
#define WM_SETUP_IRDA 1336
#define WM_SETUP_PORTS 1337
#define WM_SETUP_FINISH 1355

// The state the wizard changes.
SetupState& WizardState();

// Pixels at the screen's resolution (doubled above 96 dots per inch).
int WizardScale(int nPixels);

// Cancel, Back and Next on what is on show (the wizard window or a page),
// replacing the ones there were. The last button reads "Finish" on the
// finish screen.
void CreateWizardButtons(HWND hwndHolder, BOOL fBackEnabled, BOOL fFinish);
void DestroyWizardButtons();

// Asks whether to cancel the wizard; TRUE on Yes.
BOOL ConfirmCancel(HWND hwndOwner);

// The pages; each ends with the next screen's message, or IDCANCEL.
BOOL CALLBACK NamePageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK IrdaPageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK PortsPageProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
