// A received folder listing into the remote view.
#pragma once

#include <windows.h>

int ParseFolderBrowseFile(const WCHAR* path);
