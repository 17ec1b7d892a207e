/*
 * Passes report text to App_Report under a fixed "%s" format, so percent signs in the text stay
 * literal.
 */
#include <obapp_hooks.h>

#include "contact_import.h"

void ReportToServerLog(const WCHAR* text) { App_Report(OBAPP_SERVER_REPORT, TEXT("%s"), text); }
