/*
 * Defines RunNewDeviceWizard with an empty body, so a call returns at once.
 */
#include "later_windows.h"

void RunNewDeviceWizard(HWND) {}
