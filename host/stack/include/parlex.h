// Parlex, the stack's message-class library: HCI, RFCOMM and SDP message
// classes, addresses and UUIDs, all serialising through the memory archive
// (SArchive), and the host-controller-manager link.
#pragma once

#include "parlex_object.h"
#include "parlex_address.h"
#include "parlex_hci.h"
#include "parlex_rfc.h"
#include "parlex_sdp.h"
#include "parlex_hcm.h"
