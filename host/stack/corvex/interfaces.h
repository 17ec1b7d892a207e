// Factories of the interface objects (each beside its interface).
#pragma once

#include "corvex.h"

namespace corvex {

IBtv* NewBtvInterface();
IRfc* NewRfcInterface();
IL2c* NewL2cInterface();
IHci* NewHciInterface();
ISdpClient* NewSdpClientInterface();
ISdpServer* NewSdpServerInterface();
IScoPcm* NewScoPcmInterface();
DWORD NewHcmLink(IHcmLink** ppLink, HcmEventSink* pSink);

}  // namespace corvex
