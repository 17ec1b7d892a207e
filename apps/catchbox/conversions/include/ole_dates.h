// Calendar dates and OLE Automation dates (days since 1899-12-30 as a
// double), for the birthdays that travel in vCards.
#pragma once

#include <oleauto.h>

// The DATE of a Gregorian calendar day. 0 when the day does not exist or
// lies outside 0100-01-01 to 9999-12-31 (the range every OLE date reader
// takes); otherwise 1 with *date set.
int YmdToOleDate(int year, int month, int day, DATE* date);

// The calendar day of a DATE (its time of day rounded to the second first).
// 0, with nothing filled in, outside -657434.0 (0100-01-01) to 2958465.0
// (9999-12-31).
int OleDateToYmd(DATE date, int* year, int* month, int* day);
