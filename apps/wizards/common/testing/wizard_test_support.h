// What the wizards' tests share: bonds kept in advance, and test names for
// the screen profiles of their pictures.
#pragma once

#include <windows.h>

#include <string>

#include "host_testing/screen_driver.h"

namespace wizards_test {

// A link key kept for the device ("00AE48000001"), so that Quorl counts it bonded.
void KeepLinkKey(const std::u16string& addressKey);

// host_testing::ProfileName as a test name: "480x640_192".
std::string ProfileTestName(const host_testing::ScreenProfile& profile);

}  // namespace wizards_test
