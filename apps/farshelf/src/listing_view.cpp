// A received folder listing into the remote view: the entries the reader
// finds, their sizes and modified times, then the listing file set aside.
#include "listing_view.h"

#include <commctrl.h>
#include <stdio.h>
#include <wstdio.h>

#include "list_views.h"
#include "listing_reader.h"
#include "main_window.h"
#include "obapp.h"
#include "program_state.h"
#include "resource.h"

namespace {

constexpr long kMaxListingBytes = 8L * 1024 * 1024;
constexpr UINT kPeerDataBox = MB_SETFOREGROUND | MB_TOPMOST | MB_ICONEXCLAMATION;

// The Modified column's text and the item's time from a listing's text.
void ModifiedOf(const WCHAR* text, FILETIME* time, WCHAR* shown, size_t units) {
    *time = FILETIME{};
    shown[0] = 0;
    SYSTEMTIME fields;
    BOOL utc = FALSE;
    if (!ParseListingTime(text, &fields, &utc)) {
        // Too short or not a date: shown as the peer wrote it, no time.
        if (wcslen(text) >= 15) {
            wcsncpy(shown, text, units - 1);
            shown[units - 1] = 0;
        }
        return;
    }
    SystemTimeToFileTime(&fields, time);
    SYSTEMTIME local = fields;
    if (utc) {
        FILETIME localTime;
        if (FileTimeToLocalFileTime(time, &localTime)) FileTimeToSystemTime(&localTime, &local);
    }
    WCHAR date[64] = {}, clock[64] = {};
    if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, date, 64) == 0) {
        FsBox(nullptr, IDS_FS_BAD_DATE, MB_TOPMOST | MB_ICONEXCLAMATION);
        return;
    }
    if (GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &local, nullptr, clock, 64) == 0) {
        FsBox(nullptr, IDS_FS_BAD_TIME, MB_TOPMOST | MB_ICONEXCLAMATION);
        return;
    }
    _snwprintf(shown, units, u"%s %s", date, clock);
    shown[units - 1] = 0;
}

void AddEntry(const ListingEntry* entry, void*) {
    switch (entry->kind) {
        case kListingParent:
            AddRemoteFolderItem(App().remoteView, u"..");
            break;
        case kListingFolder:
            AddRemoteFolderItem(App().remoteView, entry->name);
            break;
        case kListingFile: {
            FILETIME time;
            WCHAR shown[130];
            ModifiedOf(entry->modified, &time, shown, 130);
            AddRemoteFileItem(App().remoteView, entry->name, entry->size, &time, shown);
            break;
        }
    }
}

// The whole document, or null (with *size 0) when it cannot be read.
BYTE* ReadListingFile(const WCHAR* path, size_t* size) {
    *size = 0;
    FILE* file = _wfopen(path, u"rb");
    if (file == nullptr) return nullptr;
    BYTE* data = nullptr;
    long length = -1;
    if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
    if (length >= 0 && fseek(file, 0, SEEK_SET) == 0) {
        if (length > kMaxListingBytes) length = kMaxListingBytes;
        data = static_cast<BYTE*>(LocalAlloc(LMEM_FIXED, static_cast<size_t>(length) + 1));
        if (data != nullptr) *size = fread(data, 1, static_cast<size_t>(length), file);
    }
    fclose(file);
    return data;
}

}  // namespace

int ParseFolderBrowseFile(const WCHAR* path) {
    App_Report(OBAPP_CLIENT_REPORT, u"Top of ParseFolderBrowseFile()...");
    size_t size = 0;
    BYTE* data = ReadListingFile(path, &size);
    if (data == nullptr) return 0;
    App().itemNumber = 0;
    ClearViewItems(App().remoteView);
    SendMessageW(App().remoteView, WM_SETREDRAW, FALSE, 0);
    const ListingEnd end = ReadFolderListing(data, size, AddEntry, nullptr);
    LocalFree(data);
    if (end == kListingDecodeError) FsBox(nullptr, IDS_FS_DECODE_ERROR, kPeerDataBox);
    if (end == kListingTooLarge) FsBox(nullptr, IDS_FS_TOO_LARGE, kPeerDataBox);
    // The last listing is kept for a look; a kept one stays and this one goes.
    if (_wrename(path, u"rxlobcast.txt") != 0) _wremove(path);
    SortView(App().remoteView);
    FitViewColumns(App().remoteView);
    SendMessageW(App().remoteView, WM_SETREDRAW, TRUE, 0);
    FsEnableCommand(IDM_FS_GET, FALSE);
    ApplySelectionMenuRule();
    ActivateSelection(App().localView);
    return 1;
}
