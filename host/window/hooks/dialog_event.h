// What happened to a dialog, as the dialog manager tells its observer:
// shared by the dialog manager (window/dialog_hooks.h) and the test hooks
// (host_testing/dialog_driver.h).
#pragma once

namespace host {

// Made (after WM_INITDIALOG), idle in its modal loop, ended.
enum class DialogEvent { kCreated, kIdle, kEnded };

}  // namespace host
