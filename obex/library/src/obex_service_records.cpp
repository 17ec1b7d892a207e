// Service discovery records for Object Push and File Transfer. They are
// registered through the stack's SDP server together with the RFCOMM link
// layer; until that layer is present no record can be added.
#include "obex_transport.h"

PARCELINK_API DWORD OBEX_RegisterFileTransferServiceWithSDP(void) { return 1; }

PARCELINK_API DWORD OBEX_RegisterObjectPushServiceWithSDP(void) { return 1; }

PARCELINK_API DWORD OBEX_UnRegisterFileTransferServiceWithSDP(void) { return 0; }

PARCELINK_API DWORD OBEX_UnRegisterObjectPushServiceWithSDP(void) { return 0; }
