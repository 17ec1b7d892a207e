// The services page: a panel drawn by the page that lists the services the
// cache holds for the device (bitmap, bold name, description), scrolled by
// its own scroll bar, and refreshed by a new browse.
#pragma once

#include <windows.h>

constexpr int kServiceNameChars = 64;
constexpr int kServiceDescriptionChars = 256;

struct ServiceEntry {
    ServiceEntry* next;
    DWORD bitmap;  // resource identifier (the low 16 bits used)
    WCHAR name[kServiceNameChars];
    WCHAR description[kServiceDescriptionChars];
};

// Kept in the panel control's user data.
struct ServicesPanel {
    ServiceEntry* first;
    DWORD total_height;  // 0 until the first paint
    DWORD count;
};

BOOL CALLBACK ServicesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

void BuildServiceEntries(HWND page, int panel_id);
void PaintServicesPanel(HWND page, int panel_id, int scroll_id);
int DrawServiceEntry(HWND page, const ServiceEntry* entry, HDC dc, int x, int y, int width);
void FreeServiceEntries(HWND page, int panel_id);
