// The push (CONNECT, PUT, DISCONNECT) and the business-card exchange
// (CONNECT, PUT of the owner's card, GET of the peer's, DISCONNECT) on the
// client layer.
#pragma once

#include <windows.h>

#include "parcelink.h"

void LcStartPush(const WCHAR* name, const WCHAR* folder, const ObexTpTarget* target);
void LcStartExchange(const WCHAR* name, const WCHAR* folder, const ObexTpTarget* target);
void LcClPushHnd(ObexAppRecord* record, BYTE event);
void LcClExHnd(ObexAppRecord* record, BYTE event);
