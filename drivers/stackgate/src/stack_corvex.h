// The stack core's interfaces as the channels use them, and the few helpers
// that turn the stack's hand-outs and the protocol's bytes into each other.
#pragma once

#include <windows.h>

#include <corvex.h>

#include "btv_message.h"
#include "framed_call.h"

// Frees what IHci::ReadAclAll handed out: every packet and the array.
void HgwFreeAclArray(CHciAcl** ppPackets, DWORD cPackets);
// Frees what ISdpClient::GetResults handed out: every service and the array.
void HgwFreeSdpResults(CSdpService** ppServices, DWORD cServices);

// The 6-byte device address at an offset of the request.
BD_ADDR HgwAddressAt(const FramedCall& call, DWORD dwOffset);
// Writes an address in its 6-byte form.
void HgwPutAddress(BYTE* p, const BD_ADDR& address);
