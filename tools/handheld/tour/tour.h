// handheld demo: the guided tour on two handhelds, step by step, with a
// picture of each step.
#pragma once

#include "commands.h"

namespace handheld {

// Runs every step in order and stops at the first that fails (non-zero).
// Each step's result and pictures go to <root>/tour/<kSummaryFile>.
int Tour(const Options& options);

inline constexpr char kSummaryFile[] = "steps.tsv";

}  // namespace handheld
