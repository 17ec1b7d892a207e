// The three interior pages of the new-device wizard, and the addresses of
// the devices its last run added.
#pragma once

#include <windows.h>

#include "slist.h"
#include "sstring.h"

constexpr int kIdFilterAll = 1002;
constexpr int kIdFilterPhones = 1003;
constexpr int kIdFilterAccessPoints = 1004;
constexpr int kIdDuration = 1012;
constexpr int kIdFilterComputers = 1013;
constexpr int kIdDurationSpin = 1014;

SList<SString>& NewDeviceAddresses();

BOOL CALLBACK SearchOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK SearchingPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK ServiceBrowsePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// Waits for the service browse thread when one was started.
void JoinServiceBrowse();
