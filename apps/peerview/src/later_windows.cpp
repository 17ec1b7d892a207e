#include "later_windows.h"

void RunNewDeviceWizard(HWND) {}

void ShowDeviceProperties(HWND) {}
