// The deliverable's records run on the stack's RFCOMM link layer (the
// engine on its own, as its tests use it, has no link to offer).
#include "obex_rfcomm_link.h"

namespace {

struct UseRfcommLink {
    UseRfcommLink() { obex::SetTransportProvider(&obex::RfcommProvider()); }
} g_useRfcommLink;

}  // namespace
