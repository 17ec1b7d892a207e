// The item actions of the main window's private messages.
#pragma once

void DeleteLocalItems();
void DeleteRemoteItems();
void RenameLocalItem();
void CreateLocalFolder();
void CreateRemoteFolder();
