// What both connection wizards share about their windows: the class and
// title other programs look for, and the message a second start sends.
// The same number means "activate" to Pairguide and "start" to Phoneguide,
// so each wizard acts on it only as far as its own state allows.
#pragma once

#include <windows.h>

namespace wizards {

inline constexpr WCHAR kWizardClass[] = u"Pairwell!";
inline constexpr WCHAR kWizardTitle[] = u"Pairwell!";

}  // namespace wizards

#define WM_PAIRGUIDE_ACTIVATE (WM_USER + 100)  // lParam: the starting instance's device type
static_assert(WM_PAIRGUIDE_ACTIVATE == 1124);
