// The receive window's steps: importing a received vCard, setting up the
// shared folder, starting reception or file sharing and telling a
// requester the result.
#pragma once

#include <windows.h>

// Results posted to a reception's requester (wParam; lParam 0).
constexpr WPARAM RECEIVE_RESULT_OBJECT = 0;
constexpr WPARAM RECEIVE_RESULT_NOTHING = 1;
constexpr WPARAM RECEIVE_RESULT_CANCELLED = 2;

// Imports the file and frees `path` (a LocalAlloc'ed path).
void ConvertReceivedVcf(WCHAR* path);
void SetUpInbox();
void StartFileSharing();
void StartReceive();
// Runs the status dialog modally; the server stops when it ends.
void RunStatusDialog(BOOL fileSharing);
void NotifyRequester(WPARAM result);
void StopServer();
