// The registry of open clients: every handle that HGW_Open handed out and
// HGW_Close has not yet taken back. A handle value from the device manager
// is only ever compared with listed clients, never dereferenced first.
#pragma once

#include <windows.h>

#include "hgw_client.h"

// A new client, listed; HGW_CLIENT_NO_MEMORY when none can be made.
DWORD HgwAddClient(HgwClient** ppClient);
// The listed client of that handle, referenced for one request (release
// with Dereference); HGW_CLIENT_NOT_LISTED and null otherwise.
DWORD HgwFindClient(DWORD_PTR hOpen, HgwClient** ppClient);
// The listed client of that handle, not referenced: for a request through
// the device manager, which closes an open (HGW_Close) and unloads the
// driver (HGW_Deinit) only once no request on it runs. Null when not listed.
// Usually found without the registry lock, through an index of the listed
// clients that only the lock's holders change.
HgwClient* HgwFindRequestClient(DWORD_PTR hOpen);
// Unlinks the client of that handle; it is deleted once the last request on
// it has returned. HGW_CLIENT_NO_MEMORY when it is not listed.
DWORD HgwRemoveClient(DWORD_PTR hOpen);
// Unlinks every client.
void HgwRemoveAllClients();
// Ends the waits of every client (the driver is being unloaded).
void HgwBeginCloseAll();
// Number of listed clients (tests and diagnostics).
DWORD HgwClientCount();

// A client found for one request, released at the end of the scope.
class HgwClientRef {
public:
    explicit HgwClientRef(DWORD_PTR hOpen) : m_pClient(nullptr) { HgwFindClient(hOpen, &m_pClient); }
    ~HgwClientRef() {
        if (m_pClient != nullptr) m_pClient->Dereference();
    }
    HgwClientRef(const HgwClientRef&) = delete;
    HgwClientRef& operator=(const HgwClientRef&) = delete;
    HgwClient* Get() const { return m_pClient; }

private:
    HgwClient* m_pClient;
};
