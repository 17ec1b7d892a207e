// OLE Automation basics: BSTR strings and DATE values.
#pragma once

#include "objbase.h"

// A BSTR points at its characters; the 32-bit byte length sits just before
// them and a NUL just after, so it also reads as an ordinary string.
typedef double DOUBLE;
typedef OLECHAR* BSTR;
typedef BSTR* LPBSTR;

// Days since 1899-12-30 midnight; the fraction is the time of day (for
// negative dates the fraction still counts forward from midnight).
typedef double DATE;

// NULL for a NULL string or when out of memory.
BSTR SysAllocString(const OLECHAR* psz);
// `ui` characters from `pch` (embedded NULs kept); pch NULL leaves them
// uninitialised.
BSTR SysAllocStringLen(const OLECHAR* pch, UINT ui);
// Replaces *pbstr with a copy of psz; FALSE when out of memory.
INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz);
void SysFreeString(BSTR bstrString);
// Characters (not counting the terminator); 0 for NULL.
UINT SysStringLen(BSTR bstr);
UINT SysStringByteLen(BSTR bstr);

// TRUE with the date converted (to the nearest second) for dates from
// 0100-01-01 to 9999-12-31; FALSE and *lpSystemTime untouched otherwise.
INT VariantTimeToSystemTime(DOUBLE vtime, LPSYSTEMTIME lpSystemTime);
// TRUE with *pvtime set for a valid date of years 100 to 9999 (wDayOfWeek
// and wMilliseconds are ignored); FALSE and *pvtime untouched otherwise.
INT SystemTimeToVariantTime(LPSYSTEMTIME lpSystemTime, DOUBLE* pvtime);
