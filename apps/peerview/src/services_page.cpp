/*
 * Shows the cached services of the device whose properties are open, as a scrolled list that the
 * page paints itself. BuildServiceEntries reads the registry into a linked list hung on the panel
 * control's user data, PaintServicesPanel draws that list shifted by the scroll position, and
 * FreeServiceEntries drops it. The first paint after a build measures the entries and sets the
 * scroll range, so scrolling depends on a paint having taken place. The refresh button browses the
 * device again and rebuilds the list if that succeeds.
 */
#include "services_page.h"

#include <commctrl.h>

#include <string>
#include <vector>

#include "device_services.h"
#include "nrvnapp.h"
#include "program_state.h"
#include "properties_sheet.h"
#include "panel_scroll.h"
#include "service_cache.h"

namespace {

constexpr int kRefresh = 1028;
constexpr int kPanel = 1058;
constexpr int kScrollBar = 1059;
constexpr int kDescriptionFont = 1064;
constexpr UINT kTextUnnamed = 40041;
constexpr UINT kTextNoServicesName = 40059;
constexpr UINT kTextNoServices = 40060;
constexpr DWORD kBitmapNoServices = 220;
constexpr DWORD kBitmapOther = 230;
constexpr UINT kTextOther = 40070;

struct ClassLook {
    LPCWSTR key;
    DWORD bitmap;      // 0: none
    UINT description;  // 0: none
};
// The known classes in the order the panel lists them.
constexpr ClassLook kClassLooks[] = {
    {u"1101", 221, 40061}, {u"1102", 222, 40062}, {u"1103", 223, 40063}, {u"1104", 224, 40064},
    {u"1105", 225, 40065}, {u"1106", 226, 40066}, {u"1107", 227, 40067}, {u"1108", 231, 40071},
    {u"1109", 0, 0},       {u"1111", 228, 40068}, {u"1126", 229, 40069},
};

constexpr LPCWSTR kDevicesKey = u"\\Software\\Norvane Labs\\Peerview\\1.0\\Devices\\";

// Null when the list was not built or has been freed, so callers must test it.
ServicesPanel* PanelOf(HWND page, int panel_id) {
    return reinterpret_cast<ServicesPanel*>(GetWindowLongPtrW(GetDlgItem(page, panel_id), GWL_USERDATA));
}

// A text value cut to `chars` and always terminated: a peer's long name
// still shows its beginning.
void ReadText(HKEY key, LPCWSTR name, WCHAR* text, size_t chars) {
    text[0] = 0;
    DWORD size = 0;
    DWORD type = 0;
    // The first call asks only for the size, so that a value longer than `text` can be read whole
    // and then cut, instead of failing for lack of room.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0) return;
    // One character more than the data needs, zero-filled: the stored value may lack a terminator
    // or have an odd number of bytes.
    std::vector<WCHAR> data(size / sizeof(WCHAR) + 1, 0);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS) {
        return;
    }
    // Terminates at the length actually read, but never past the vector: 10 bytes give 6
    // characters of room and a terminator at index 5.
    data[size / sizeof(WCHAR) < data.size() ? size / sizeof(WCHAR) : data.size() - 1] = 0;
    wcsncpy(text, data.data(), chars - 1);
    text[chars - 1] = 0;
}

// Builds the panel's list in order. `tail_` points at the pointer the next entry goes into, at
// first the panel's `first`, so an empty list needs no special case.
class EntryList {
public:
    explicit EntryList(ServicesPanel* panel) : panel_(panel) {}
    // The entry is linked at once and belongs to the panel; FreeServiceEntries deletes it.
    ServiceEntry* Append(DWORD bitmap) {
        auto* entry = new ServiceEntry{};
        entry->bitmap = bitmap;
        *tail_ = entry;
        tail_ = &entry->next;
        return entry;
    }
    // Every instance of an open class key, in registry order.
    void AddInstances(HKEY class_key, DWORD bitmap, UINT default_description) {
        for (DWORD index = 0;; ++index) {
            WCHAR name[kInstanceNameChars];
            // Both input and output: the call replaces the buffer size with the name's length, so
            // it must be set again in each round.
            DWORD chars = kInstanceNameChars;
            if (RegEnumKeyExW(class_key, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
                break;
            }
            HKEY instance = nullptr;
            if (RegOpenKeyExW(class_key, name, 0, 0, &instance) != ERROR_SUCCESS) break;
            ServiceEntry* entry = Append(bitmap);
            ReadText(instance, u"0100", entry->name, kServiceNameChars);
            // The entry starts zeroed and the copy leaves out its last character, so even a
            // full-length text stays terminated.
            if (entry->name[0] == 0) wcsncpy(entry->name, Text(kTextUnnamed), kServiceNameChars - 1);
            ReadText(instance, u"0101", entry->description, kServiceDescriptionChars);
            // A class without a default description, such as 1109, leaves the field empty.
            if (entry->description[0] == 0 && default_description != 0) {
                wcsncpy(entry->description, Text(default_description), kServiceDescriptionChars - 1);
            }
            RegCloseKey(instance);
        }
    }

private:
    // Must stay declared before `tail_`, whose initialiser reads it; members are initialised in
    // the order of declaration.
    ServicesPanel* panel_;
    ServiceEntry** tail_ = &panel_->first;
};

bool HasSubkey(HKEY key) {
    DWORD subkeys = 0;
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS &&
           subkeys > 0;
}

void AddCachedEntries(HKEY services, EntryList& entries) {
    // The first pass opens the known classes by name, which gives the table's order and not the
    // registry's. A class the device lacks is simply skipped.
    for (const ClassLook& look : kClassLooks) {
        HKEY class_key = nullptr;
        if (RegOpenKeyExW(services, look.key, 0, 0, &class_key) != ERROR_SUCCESS) continue;
        entries.AddInstances(class_key, look.bitmap, look.description);
        RegCloseKey(class_key);
    }
    for (DWORD index = 0;; ++index) {
        WCHAR name[kInstanceNameChars];
        DWORD chars = kInstanceNameChars;
        if (RegEnumKeyExW(services, index, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        // The second pass is for classes filed under a resource text. Four-digit keys such as
        // "1103" are left out here, or the services of the first pass would be listed twice.
        if (wcslen(name) < 5) continue;
        HKEY class_key = nullptr;
        if (RegOpenKeyExW(services, name, 0, 0, &class_key) != ERROR_SUCCESS) continue;
        entries.AddInstances(class_key, kBitmapOther, kTextOther);
        RegCloseKey(class_key);
    }
}

// A copy of the bitmap at twice its size.
HBITMAP ScaleBitmap(HDC dc, HBITMAP bitmap) {
    BITMAP info{};
    GetObjectW(bitmap, sizeof(info), &info);
    HDC from = CreateCompatibleDC(dc);
    HDC to = CreateCompatibleDC(dc);
    // Made for the target's DC: a new memory DC holds a monochrome bitmap, and one made to match
    // it would lose the colours.
    HBITMAP scaled = CreateCompatibleBitmap(dc, info.bmWidth * 2, info.bmHeight * 2);
    HGDIOBJ old_from = SelectObject(from, bitmap);
    HGDIOBJ old_to = SelectObject(to, scaled);
    StretchBlt(to, 0, 0, info.bmWidth * 2, info.bmHeight * 2, from, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    // Both bitmaps leave their DCs before these are deleted, so that the caller can select or
    // delete them.
    SelectObject(from, old_from);
    SelectObject(to, old_to);
    DeleteDC(from);
    DeleteDC(to);
    return scaled;
}

BOOL OnVerticalScroll(HWND page, WPARAM wParam, HWND bar) {
    if (bar != GetDlgItem(page, kScrollBar)) return FALSE;
    SCROLLINFO info{sizeof(info), SIF_ALL};
    GetScrollInfo(bar, SB_CTL, &info);
    ServicesPanel* panel = PanelOf(page, kPanel);
    // The position in the message is a signed 16-bit number. Without a panel, height and count go
    // in as 0.
    int next = ScrolledPosition(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), info.nPos, info.nMin, info.nMax,
                                panel != nullptr ? panel->total_height : 0, panel != nullptr ? panel->count : 0);
    if (next != info.nPos) {
        SCROLLINFO set{sizeof(set), SIF_POS, 0, 0, 0, next, 0};
        SetScrollInfo(bar, SB_CTL, &set, TRUE);
        // The bar limits the position to its range, so it is read back: with a range of 0 to 500
        // and a page of 200, a bar at 301 that is asked for 350 stays at 301 and nothing is
        // painted.
        SCROLLINFO now{sizeof(now), SIF_POS};
        GetScrollInfo(bar, SB_CTL, &now);
        if (now.nPos != info.nPos) PaintServicesPanel(page, kPanel, kScrollBar);
    }
    // A dialog procedure passes its result through DWL_MSGRESULT; the TRUE below only says that
    // the message was handled.
    SetWindowLongW(page, DWL_MSGRESULT, 1);
    return TRUE;
}

void Refresh(HWND page) {
    const DeviceRecord* device = PropertiesDevice();
    if (device == nullptr) return;
    // After a failed browse the present list stays as it was.
    if (BrowseDeviceServices(device->Address, true) == 1) BuildServiceEntries(page, kPanel);
}

}  // namespace

void FreeServiceEntries(HWND page, int panel_id) {
    ServicesPanel* panel = PanelOf(page, panel_id);
    if (panel == nullptr) return;
    for (ServiceEntry* entry = panel->first; entry != nullptr;) {
        // Read before the entry is deleted, as the link is part of it.
        ServiceEntry* next = entry->next;
        delete entry;
        entry = next;
    }
    delete panel;
    // Cleared so that a second call, from a rebuild or WM_DESTROY, finds nothing to free.
    SetWindowLongPtrW(GetDlgItem(page, panel_id), GWL_USERDATA, 0);
}

void BuildServiceEntries(HWND page, int panel_id) {
    // The old list goes first, even when there turns out to be no device; the painter then finds
    // no panel and draws nothing.
    FreeServiceEntries(page, panel_id);
    const DeviceRecord* device = PropertiesDevice();
    if (device == nullptr) return;
    auto* panel = new ServicesPanel{};
    EntryList entries(panel);
    std::u16string path = kDevicesKey;
    path.append(device->Address).append(u"\\Services");
    HKEY services = nullptr;
    bool cached = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, 0, &services) == ERROR_SUCCESS;
    if (cached && HasSubkey(services)) AddCachedEntries(services, entries);
    if (services != nullptr) RegCloseKey(services);
    // With a device the list is never empty: no cache, or a cache without entries, gives one entry
    // that says so.
    if (panel->first == nullptr) {
        ServiceEntry* entry = entries.Append(kBitmapNoServices);
        wcsncpy(entry->name, Text(kTextNoServicesName), kServiceNameChars - 1);
        wcsncpy(entry->description, Text(kTextNoServices), kServiceDescriptionChars - 1);
    }
    SetWindowLongPtrW(GetDlgItem(page, panel_id), GWL_USERDATA, reinterpret_cast<LONG_PTR>(panel));
}

// Draws one entry with its top at `y` and returns its height, by which the painter places the next
// one.
int DrawServiceEntry(HWND page, const ServiceEntry* entry, HDC dc, int x, int y, int width) {
    int k = ScreenScale();
    HBITMAP bitmap = LoadBitmapW(App().resources, MAKEINTRESOURCEW(LOWORD(entry->bitmap)));
    // An entry whose bitmap cannot be loaded is not drawn and takes up no height.
    if (bitmap == nullptr) return 0;
    if (k == 2) {
        HBITMAP scaled = ScaleBitmap(dc, bitmap);
        // The scaled copy takes the place of the loaded bitmap, and the single delete further down
        // then covers whichever is in use.
        DeleteObject(bitmap);
        bitmap = scaled;
    }
    BITMAP info{};
    GetObjectW(bitmap, sizeof(info), &info);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
    // Within the entry's square of 40 x k pixels, never beyond the bitmap.
    BitBlt(dc, x + 5, y + 5, info.bmWidth < 40 * k ? info.bmWidth : 40 * k,
           info.bmHeight < 40 * k ? info.bmHeight : 40 * k, memory, 0, 0, SRCCOPY);
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(memory, old_bitmap);
    DeleteDC(memory);
    DeleteObject(bitmap);

    LOGFONTW bold{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof(bold), &bold);
    // The name uses the system font with only its weight changed; the font is created for each
    // entry and deleted at the end.
    bold.lfWeight = FW_BOLD;
    HFONT name_font = CreateFontIndirectW(&bold);
    HGDIOBJ old_font = SelectObject(dc, name_font);
    SetBkMode(dc, TRANSPARENT);
    RECT name_rect{x + 30 * k, y + 3 * k, x + width, y + 23 * k};
    DrawTextW(dc, entry->name, -1, &name_rect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    auto description_font = reinterpret_cast<HFONT>(SendDlgItemMessageW(page, kDescriptionFont, WM_GETFONT, 0, 0));
    // A control that uses the system font answers WM_GETFONT with null; the description then takes
    // the DC's earlier font.
    SelectObject(dc, description_font != nullptr ? static_cast<HGDIOBJ>(description_font) : old_font);
    RECT text_rect{x + 5 * k, y + 28 * k, x + width, y + 28 * k + 200};
    DrawTextW(dc, entry->description, -1, &text_rect, DT_WORDBREAK);
    // DT_CALCRECT draws nothing but resizes the rectangle to the text, which gives the height. It
    // comes after the drawing, which needs the full width and the 200 pixels.
    DrawTextW(dc, entry->description, -1, &text_rect, DT_WORDBREAK | DT_CALCRECT);
    SelectObject(dc, old_font);
    DeleteObject(name_font);
    // The text starts 28 x k down and 5 x k are left below it: at scale 1, a text 40 high makes an
    // entry of 73.
    return 33 * k + (text_rect.bottom - text_rect.top);
}

void PaintServicesPanel(HWND page, int panel_id, int scroll_id) {
    ServicesPanel* panel = PanelOf(page, panel_id);
    HWND panel_window = GetDlgItem(page, panel_id);
    HWND bar = GetDlgItem(page, scroll_id);
    if (panel == nullptr || panel_window == nullptr) return;
    int k = ScreenScale();
    HDC dc = GetDC(page);
    RECT rect{};
    GetWindowRect(panel_window, &rect);
    // From screen to page coordinates, as the drawing goes to the page's DC; the rectangle is
    // passed as its two corner points.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&rect), 2);
    int saved = SaveDC(dc);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    SelectObject(dc, old_brush);
    // Keeps entries that are partly scrolled out inside the frame and off its one-pixel border.
    // RestoreDC below removes the clip again.
    IntersectClipRect(dc, rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
    SCROLLINFO info{sizeof(info), SIF_POS};
    GetScrollInfo(bar, SB_CTL, &info);
    // Scrolling moves the start up: with the panel at 20 and a position of 60 the first entry
    // begins at -40. Entries outside the panel are still gone through, as their heights place the
    // others and make up the total.
    int y = rect.top - info.nPos;
    DWORD total = 0;
    DWORD count = 0;
    for (const ServiceEntry* entry = panel->first; entry != nullptr; entry = entry->next) {
        int height = DrawServiceEntry(page, entry, dc, rect.left, y, rect.right - rect.left - 3 * k);
        y += height;
        total += static_cast<DWORD>(height);
        ++count;
    }
    RestoreDC(dc, saved);
    // Zero means not yet measured, which holds after each build. The heights come out of the
    // drawing, so the range can be set only now; later paints leave it alone.
    if (panel->total_height == 0) {
        panel->count = count;
        panel->total_height = total;
        SCROLLINFO range{sizeof(range), SIF_RANGE | SIF_PAGE, 0, static_cast<int>(total),
                         static_cast<UINT>(rect.bottom - rect.top)};
        SetScrollInfo(bar, SB_CTL, &range, TRUE);
    }
    ReleaseDC(page, dc);
}

BOOL CALLBACK ServicesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            ShowWindow(GetDlgItem(page, kPanel), SW_HIDE);  // the page draws in its place
            BuildServiceEntries(page, kPanel);
            App().services_refresh = GetDlgItem(page, kRefresh);
            // The button works only while the stack is up, since a refresh needs the device.
            EnableWindow(App().services_refresh, App().stack_up.load() != 0);
            // FALSE keeps the system from setting the default focus.
            return FALSE;
        case WM_COMMAND:
            if (LOWORD(wParam) == kRefresh) Refresh(page);
            return FALSE;
        case WM_DESTROY:
            // The shared handle is cleared only if it is still this page's button, so another page
            // that has stored its own since keeps it.
            if (App().services_refresh == GetDlgItem(page, kRefresh)) App().services_refresh = nullptr;
            FreeServiceEntries(page, kPanel);
            return FALSE;
        case WM_NOTIFY:
            if (reinterpret_cast<const NMHDR*>(lParam)->code != PSN_APPLY) return FALSE;
            // Apply has nothing to save here; this result tells the sheet that it may go on.
            SetWindowLongW(page, DWL_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        case WM_VSCROLL:
            return OnVerticalScroll(page, wParam, reinterpret_cast<HWND>(lParam));
        case NRVNM_PAINT:
            PaintServicesPanel(page, kPanel, kScrollBar);
            SetWindowLongW(page, DWL_MSGRESULT, 1);
            return TRUE;
        default:
            return FALSE;
    }
}
