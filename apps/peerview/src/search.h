// The search for devices in range that the new-device wizard's searching
// page runs: the inquiry thread with its name resolution, the results list
// it fills, the animation and the countdown. One search at a time; the
// threads report back by posted messages and by changing the page's controls.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <atomic>

#include "parlex_hcm.h"
#include "peerstore.h"

#define WM_SDP_BROWSE_DONE (WM_USER + 13)
#define WM_SEARCH_NONE_FOUND (WM_USER + 30)
#define WM_SEARCH_FOUND (WM_USER + 31)

// Controls of the searching and service browse pages.
constexpr int kIdProgressBar = 1016;
constexpr int kIdResultsList = 1017;
constexpr int kIdStatusText = 1018;
constexpr int kIdAnimation = 1020;
constexpr int kIdProgressText = 1021;
constexpr int kIdBrowsedDevice = 1024;
constexpr int kIdResultsText = 1077;

constexpr int kNameChars = 248;
constexpr DWORD kDefaultSearchSeconds = 10;
constexpr DWORD kShortestSearchSeconds = 1;
constexpr DWORD kLongestSearchSeconds = 20;

// Major device classes the search keeps: 0 passes every class.
enum ClassFilter : DWORD { kFilterAll = 0, kFilterComputers = 1, kFilterPhones = 2, kFilterAccessPoints = 3 };

struct SearchState {
    DWORD seconds = kDefaultSearchSeconds;
    DWORD class_filter = kFilterAll;
    WCHAR name[kNameChars] = {};  // written by the remote-name event before it is signalled
    BYTE name_status = 0;
    std::atomic<int> countdown{0};
    std::atomic<bool> animation_stop{true};
    HANDLE animation_wake = nullptr;  // set with the stop flag, so a stop ends the frame's wait at once
    HANDLE cancel = nullptr;          // set when the page is left: the inquiry thread's waits end at once
    HWND page = nullptr;
    HWND results = nullptr;
    HANDLE inquiry_thread = nullptr;
    HANDLE animation_thread = nullptr;
    HANDLE countdown_thread = nullptr;
};

SearchState& Search();

// The inquiry length in units of 1.28 seconds, rounded up, and the time the
// inquiry thread waits for its end.
DWORD InquiryLength(DWORD seconds);
DWORD InquiryWaitMs(DWORD seconds);

// Check boxes, full-row select, the three columns and the small images.
void SetupResultsList(HWND list);
// Once the results are in: the list reaches down to the wizard's buttons
// (never shorter than its template makes it), its columns fitted to it.
void FitResultsList(HWND page, HWND list);
// Sets the record's DeviceClass and IconIndex and inserts its row (the list
// then holds the record): 1, or 0 when the row could not be inserted.
int AddResultRow(HWND list, WORD service_class, BYTE major, BYTE minor, LPCWSTR name, LPCWSTR address,
                 DeviceRecord* record);
// The record a row of a list view carries, or null.
DeviceRecord* RowRecord(HWND list, int row);
// Frees the record of every row and deletes the rows.
void ClearResultRows(HWND list);
// 1 when a known device has that address, compared without regard to case.
int IsKnownAddress(LPCWSTR address);

void StartInquiry(HWND page, DWORD seconds);
void StartSearchAnimation(HWND page);
void EndSearchAnimation(HWND page);
// Sets the animation stop flag (the search's end and the service browse's).
void StopSearchAnimation();
void StartCountdown(HWND page, DWORD seconds);
// Stops the animation and the countdown and waits for every search thread
// that was started (the inquiry ends by its events, StopEvent or the cancel).
// The wait still lets the threads' sends to this thread's windows through.
void JoinSearchThreads();
// Leaving the searching page: cancels the running inquiry and its name
// requests, then joins every search thread, so no other search can overlap.
void EndSearch();

// The link's events as the device window handles them (stack threads).
void HandleRemoteName(BYTE status, LPCWSTR name);
void HandleInquiryComplete(DWORD status, DWORD count, const HcmInquiryResult* results);
void HandleCompletion(DWORD status, bool scan_enable);
