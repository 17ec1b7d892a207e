// What the applet keeps while the control panel has it loaded.
#pragma once

#include <windows.h>

#define WM_BEAMPANEL_OPEN (WM_USER + 100)  // the main window opens the settings sheet

struct AppletState {
    HINSTANCE hInstance;     // the applet library
    HINSTANCE hResInstance;  // where its texts, pages and pictures come from
    HWND hwndCpl;            // the control panel's window
    HWND hwndMain;           // the hidden main window while the applet is open
    HWND hwndLastFocus;      // kept while the main window is inactive
    BOOL fCurrentOn;         // the IrDA state when the applet was opened
    BOOL fChosenOn;          // what the radio buttons show
};

AppletState& Applet();

// A text of the applet's resources; empty when the table lacks it.
LPCWSTR AppletStr(UINT uID);
