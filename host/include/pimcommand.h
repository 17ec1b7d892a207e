// Command add-ins of the personal information manager (Contacts, Calendar,
// Tasks): the entry an add-in library exports, called with the manager's
// window and the selected items.
#pragma once

#include <windows.h>

typedef enum tagPIMTYPE { PT_CALENDAR = 0, PT_TASKS, PT_CONTACT } PIMTYPE;

// rghData holds uDataCount object identifiers (CEOIDs) of the selected
// items; pReserved is null. Add-ins of this system answer a result, which
// the manager ignores.
typedef int (*PFN_CEPIMCOMMAND)(HWND hWnd, PIMTYPE ptData, UINT uDataCount, HANDLE* rghData, void* pReserved);
