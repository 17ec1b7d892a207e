// The handlers of the main dialog's three mode messages, and the object
// path they hand to the transfer.
#pragma once

#include <windows.h>

#include <stddef.h>

void LcExchangeCards();
void LcPushPickedFile();
void LcPushFileToAddress();
// Splits `path` at its last '\' into the state's object name and folder;
// FALSE when it has none or a part does not fit.
BOOL LcSplitObjectPath(const WCHAR* path);
// The owner's card "\Windows\<First Middle Last>.vcf" into `path`; FALSE
// when it does not fit.
BOOL LcOwnerCardPath(WCHAR* path, size_t units);
