// The two report list views: creation and columns, the data kept per item,
// adding items, listing a local folder, sorting and the selection queries.
#pragma once

#include <windows.h>

#include <stddef.h>

// One per list-view item, kept as the item's lParam.
struct ViewItemData {
    INT32 folder = 0;
    INT32 inRom = 0;
    WCHAR* name = nullptr;
    INT32 size = 0;  // -1: none
    FILETIME modified = {};
};

HWND CreateFileListView(HINSTANCE instance, HWND parent, int id);
void SetViewColumns(HWND view);
// Sizes the columns to the view as it is placed and filled: Name fills the
// view beside Size (and Modified on a large screen); on a smaller screen,
// when every column's texts fit side by side, Modified shows too and fills
// what the others leave, so the view never scrolls sideways over texts that
// fit.
void FitViewColumns(HWND view);
void AddLocalItem(HWND view, const WCHAR* name, const WCHAR* path, BOOL folder, BOOL inRom, INT32 size,
                  const FILETIME* modified);
void AddRemoteFolderItem(HWND view, const WCHAR* name);
void AddRemoteFileItem(HWND view, const WCHAR* name, INT32 size, const FILETIME* modified, const WCHAR* shown);
void ClearViewItems(HWND view);
BOOL FillLocalView(HWND view, const WCHAR* folder);
int CALLBACK CompareViewItems(LPARAM a, LPARAM b, LPARAM unused);
void SortView(HWND view);
// The next selected item after `start` (-1: from the first); its data in *data; -1 when none.
int NextSelectedItem(int start, HWND view, ViewItemData** data);
ViewItemData* ItemData(HWND view, int index);
BOOL LocalCommandAllowed(UINT command);
BOOL RemoteCommandAllowed(UINT command);
void ApplySelectionMenuRule();
void ActivateSelection(HWND view);  // focus the view when it has a selection
void SizeText(WCHAR* out, size_t units, INT32 size);
