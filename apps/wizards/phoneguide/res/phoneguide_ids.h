// Phoneguide's resource and control ids.
#pragma once

#include "wizard_strings.h"

// Page templates, in the order the sheet holds them.
#define IDD_WELCOME 136
// The template numbers equal the Page values in phone_models.h (210 is also kPrepare1), so a
// change here needs the same change there.
#define IDD_PREPARE1 210
#define IDD_PASSKEY 211
#define IDD_FIND_PASSKEY 217
#define IDD_PREPARE2 212
#define IDD_BONDING 213
#define IDD_RESULT 214
#define IDD_AUTOMATIC 215
#define IDD_SELECT 173
#define IDD_PREPARE 216

// Images.
#define IDB_WIZARD 106
#define IDI_PHONEGUIDE 126

// Controls.
#define IDC_TITLE 1000
// Page fitting looks these controls up by id on whichever page it is given and skips those the
// page lacks.
#define IDC_INTRO 1001
#define IDC_MODELS 1025
#define IDC_RESULT_TEXT 1026
#define IDC_BODY 1030
#define IDC_RESULT_HEADING 1047
// The icon's height is the least height the fitted title may have.
#define IDC_PAGE_ICON 1100
#define IDC_PAGE_PICTURE 1101
#define IDC_CONTINUE 1102
#define IDC_MODEL_LABEL 1103

// Strings (the shared ones are in wizard_strings.h).
#define IDS_NOT_IN_LIST 11
#define IDS_CONGRATULATIONS 15
#define IDS_COMPLETED 16
#define IDS_CONFIGURED 17
#define IDS_PARTIAL_SUCCESS 18
#define IDS_UNSUCCESSFUL 21
#define IDS_NO_BLUETOOTH 37
// Used as a format with one integer, the error code.
#define IDS_NO_START 68
#define IDS_PICKER_ERROR 70

// Instruction texts (mark-up).
#define IDS_NAME_ANY 42
// In the model table 0 means no text, so none of these ids may be 0.
#define IDS_NAME_R520 43
#define IDS_NAME_T39 44
#define IDS_NAME_T68 45
#define IDS_NAME_MOTOROLA 46
#define IDS_NAME_AU 47
#define IDS_PASSKEY_ANY 48
#define IDS_PASSKEY_6210 49
#define IDS_PASSKEY_AU 50
#define IDS_DISCOVER_ANY 51
#define IDS_DISCOVER_R520 52
#define IDS_DISCOVER_T39 53
#define IDS_DISCOVER_T68 54
#define IDS_DISCOVER_MOTOROLA 55
#define IDS_DISCOVER_AU 56
#define IDS_BOND_ANY 57
#define IDS_BOND_R520 58
#define IDS_BOND_T39 59
#define IDS_BOND_MOTOROLA 60
#define IDS_AUTOMATIC 61
#define IDS_NAME_6310 62
#define IDS_DISCOVER_NOKIA 63
// Shared by three models: 6310, 7650/3650 and 8910.
#define IDS_BOND_NOKIA 64
#define IDS_PASSKEY_DOCOMO 65
// Stands in the table's prepare column, since that model searches without reaching page 212.
#define IDS_DISCOVER_DOCOMO 66
#define IDS_BOND_T68 67
#define IDS_NAME_7650 71
#define IDS_NAME_8910 72
#define IDS_DISCOVER_7650 73
#define IDS_NAME_T610 74
#define IDS_NAME_SIEMENS 75
#define IDS_DISCOVER_T610 76
#define IDS_DISCOVER_SIEMENS 77
#define IDS_BOND_T610 78
#define IDS_BOND_SIEMENS 79
