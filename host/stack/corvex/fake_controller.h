// The answers of a simple host controller to the HCI commands the stack is
// sent: the events a controller raises, in order. Called without the
// stack's lock (it asks the air about other devices).
#pragma once

#include <memory>
#include <vector>

#include "corvex_air.h"

namespace corvex {

std::vector<std::unique_ptr<CHciEvent>> AnswerCommand(const CHciCommand& command, Air& air, const AirDevice& local);

}  // namespace corvex
