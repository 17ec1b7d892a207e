#include "hcm_link.h"

namespace {

class DeviceWindowSink : public HcmEventSink {};

DeviceWindowSink g_sink;
IHcmLink* g_link = nullptr;

}  // namespace

IHcmLink* HcmLink() { return g_link; }

void AcquireHcmLink() {
    if (g_link == nullptr && GetHcmInterface(&g_link, &g_sink, 0) != 0) g_link = nullptr;
}

void ReleaseHcmLink() {
    if (g_link != nullptr) ReleaseHcmInterface(g_link);
    g_link = nullptr;
}
