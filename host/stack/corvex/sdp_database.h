// A device's SDP records and the answers an SDP server gives from them:
// service searches by UUID pattern, attribute requests by record handle,
// and both at once.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "corvex_air.h"

namespace corvex {

class SdpDatabase {
public:
    // Keeps the record (its record handle attribute is answered from the
    // handle given here); returns the handle.
    DWORD Add(std::unique_ptr<CSdpService> record);
    bool Remove(DWORD handle);
    void Clear() { records_.clear(); }
    std::vector<std::shared_ptr<CSdpService>> Copies() const;
    void Answer(const CSdpService& request, SdpAnswer* answer) const;

private:
    std::vector<DWORD> Search(const CSdpService& request, SdpAnswer* answer) const;
    std::unique_ptr<CSdpService> Attributes(DWORD handle, const CSdpService& request) const;

    std::map<DWORD, std::unique_ptr<CSdpService>> records_;
    DWORD next_ = 0x00010000;  // handles below are reserved for the SDP server itself
};

}  // namespace corvex
