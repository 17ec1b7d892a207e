// Ids of the Pocket PC sample's resources, shared by its code and scripts.
#pragma once

#define IDS_SAVED 100
#define IDC_SUBJECT 1000
#define IDC_NOTE 1001
#define IDC_FOLDER 1002
#define IDC_STATE 1003
