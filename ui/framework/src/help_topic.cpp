// A dialog's own help topic, which its help request opens when the program
// asked for help topics.
#include "nrvnapp.h"
#include "page_record.h"

int Nrvn_SetHelpTopic(HWND hDlg, LPCWSTR pszTopic) {
    NrvnPageRecord* record = nrvn::RecordOf(hDlg);
    if (record == nullptr) return 0;
    wcsncpy_s(record->szHelpTopic, NRVN_TEMPLATE_CHARS, pszTopic != nullptr ? pszTopic : u"", _TRUNCATE);
    return 1;
}
