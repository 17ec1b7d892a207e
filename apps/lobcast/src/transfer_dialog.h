// The modal transfer dialog (120): runs the push or the exchange with its
// animation.
#pragma once

#include <windows.h>

// Runs the dialog for the state's object and target; its end code.
INT_PTR LcRunTransferDialog();
