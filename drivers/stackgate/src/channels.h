// The seven channels of the device, one per stack interface.
#pragma once

#include <windows.h>

#include "framed_channel.h"
#include "hgw_client.h"

// IOCTL_HGW_BTV: one Btv record in, one Btv record out (btv_message.h).
BOOL HgwServeBtv(HgwClient& client, BYTE* pIn, DWORD cbIn, BYTE* pOut, DWORD cbOut, DWORD* pcbReturned);

extern const FramedChannel g_hgwRfcChannel;
extern const FramedChannel g_hgwL2cChannel;
extern const FramedChannel g_hgwHciChannel;
extern const FramedChannel g_hgwSdpClientChannel;
extern const FramedChannel g_hgwSdpServerChannel;
extern const FramedChannel g_hgwScoPcmChannel;
