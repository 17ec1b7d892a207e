// The radio model from the command line, and the BCSP transport's part of
// the demo.
#pragma once

#include "commands.h"

namespace handheld {

// handheld radio --tty PATH [--pace] [--crc] [--silent] [--loss N] [--seconds N]
int Radio(const Options& options);
// Its options, a line each, for its help.
extern const char kRadioOptions[];

// Brings Uartlink up against the radio model on the booted device (on
// COM1's in-process line, or on its pseudo-terminal) and shows HCI commands
// answered; whether the radio answered them.
bool DemoBcspTransport();

}  // namespace handheld
