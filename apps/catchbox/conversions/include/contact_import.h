// Received vCards into Pocket Outlook: every VCARD of a file becomes a new
// contact. The inbox server calls it for each vCard file it receives.
#pragma once

#include <windows.h>
#include <vobject.h>

// The program's texts the import shows when an object is not added.
#define IDS_CONTACT_NOT_ADDED 303    // "Contact was not successfully added to database"
#define IDS_CALENDAR_NOT_ADDED 304   // "Calendar item was not successfully added to database"
#define IDS_UNRECOGNIZED_OBJECT 305  // "Unrecognized object type: "%s"" (the object's name)

// The program's side of the import: its log (the server report of its OBEX
// hooks) and its message boxes (the string with that id, formatted with
// `argument` when there is one). Either may be null.
typedef void (*ImportReportFn)(const WCHAR* text);
typedef void (*ImportAlertFn)(UINT stringId, const WCHAR* argument);
void SetImportFeedback(ImportReportFn report, ImportAlertFn alert);

// The program's server report (its App_Report hook, server kind) as the
// import's log: SetImportFeedback(ReportToServerLog, ...). The text is
// passed as it is, never as a format.
void ReportToServerLog(const WCHAR* text);

// 1 when every object of the file became a contact, else 0 (the caller then
// keeps the file). A file the parser cannot read whole imports nothing.
// COM is initialised on the calling thread.
int ConvertVcfFileToContact(const WCHAR* path);

// 1 when the card was created and saved as a new contact, or when it holds
// nothing a contact takes (no contact is made for it; the log says so);
// else 0.
int do_VCard(VObject* card);

// Calendars are recognised but not imported: always 0.
int do_VCalendar(VObject* calendar);
