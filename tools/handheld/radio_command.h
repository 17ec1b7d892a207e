// The radio model from the command line, and the BCSP transport's part of
// the demo.
#pragma once

#include "commands.h"

namespace handheld {

// handheld radio --tty PATH [--pace] [--crc] [--silent] [--loss N] [--seconds N]
int Radio(const Options& options);

// Brings Uartlink up against an in-process radio model on the booted
// device and shows an HCI command answered.
void DemoBcspTransport();

}  // namespace handheld
