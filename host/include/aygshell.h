// The Pocket PC shell library: the shell's calls without windows of their
// own. (Menu bars and dialog set-up come with the shell's controls.)
#pragma once

#include "windows.h"
#include "shellapi.h"
#include "shlobj.h"
