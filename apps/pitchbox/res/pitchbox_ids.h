// Resource ids of the send add-in: the send dialog and its controls, and
// the texts of its message boxes. Usable from the resource script.
#pragma once

#define IDD_SEND 120

#define IDC_SEND_LOG 1007
#define IDC_SEND_PROGRESS 1010
#define IDC_SEND_CANCEL 1029
#define IDC_SEND_STATUS 1043
#define IDC_SEND_TEXT 1044
#define IDC_SEND_ANIMATION 1045

#define IDS_NO_CONTACT 1
#define IDS_WRITING_CARD 4
#define IDS_NO_STACK 5
// The refusals' texts (14 to 23) and their captions (24 to 33).
#define IDS_OPEN_FAILED 14
#define IDS_CONFLICT 15
#define IDS_UNAUTHORIZED 16
#define IDS_NOT_ACCEPTABLE 17
#define IDS_REFUSED 18
#define IDS_FORBIDDEN 19
#define IDS_UNAVAILABLE 20
#define IDS_CONNECT_REFUSED 21
#define IDS_BUSY 22
#define IDS_NOT_FOUND 23
#define IDS_OPEN_FAILED_CAPTION 24
#define IDS_CONFLICT_CAPTION 25
#define IDS_UNAUTHORIZED_CAPTION 26
#define IDS_NOT_ACCEPTABLE_CAPTION 27
#define IDS_REFUSED_CAPTION 28
#define IDS_FORBIDDEN_CAPTION 29
#define IDS_UNAVAILABLE_CAPTION 30
#define IDS_CONNECT_REFUSED_CAPTION 31
#define IDS_BUSY_CAPTION 32
#define IDS_NOT_FOUND_CAPTION 33
#define IDS_NO_PEER 34
// A log line: a selected contact could not be read (deleted since).
#define IDS_CONTACT_SKIPPED 35
