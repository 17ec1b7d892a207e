#include "client_registry.h"

#include <new>

#include <slist.h>

#include "hgw_protocol.h"

namespace {

// The list holds one reference of each client.
HgwLock g_lock;
SList<HgwClient*> g_clients;

SListNode<HgwClient*>* FindNode(DWORD_PTR hOpen) {
    for (SListNode<HgwClient*>* pNode = g_clients.GetHead(); pNode != nullptr; pNode = pNode->next) {
        if (reinterpret_cast<DWORD_PTR>(pNode->value) == hOpen) return pNode;
    }
    return nullptr;
}

}  // namespace

DWORD HgwAddClient(HgwClient** ppClient) {
    *ppClient = nullptr;
    HgwClient* pClient = new (std::nothrow) HgwClient;
    if (pClient == nullptr) return HGW_CLIENT_NO_MEMORY;
    HgwLockGuard guard(g_lock);
    if (g_clients.AddTail(pClient) == nullptr) {
        pClient->Dereference();
        return HGW_CLIENT_NO_MEMORY;
    }
    *ppClient = pClient;
    return HGW_OK;
}

DWORD HgwFindClient(DWORD_PTR hOpen, HgwClient** ppClient) {
    HgwLockGuard guard(g_lock);
    SListNode<HgwClient*>* pNode = FindNode(hOpen);
    if (pNode == nullptr) {
        *ppClient = nullptr;
        return HGW_CLIENT_NOT_LISTED;
    }
    pNode->value->Reference();
    *ppClient = pNode->value;
    return HGW_OK;
}

HgwClient* HgwFindRequestClient(DWORD_PTR hOpen) {
    HgwLockGuard guard(g_lock);
    SListNode<HgwClient*>* pNode = FindNode(hOpen);
    return pNode != nullptr ? pNode->value : nullptr;
}

DWORD HgwRemoveClient(DWORD_PTR hOpen) {
    HgwClient* pClient = nullptr;
    {
        HgwLockGuard guard(g_lock);
        SListNode<HgwClient*>* pNode = FindNode(hOpen);
        if (pNode == nullptr) return HGW_CLIENT_NO_MEMORY;
        pClient = pNode->value;
        g_clients.RemoveNode(pNode);
    }
    // Deleting a client releases its interface: not under the registry lock.
    pClient->Dereference();
    return HGW_OK;
}

void HgwRemoveAllClients() {
    for (;;) {
        HgwClient* pClient = nullptr;
        {
            HgwLockGuard guard(g_lock);
            SListNode<HgwClient*>* pNode = g_clients.GetHead();
            if (pNode == nullptr) return;
            pClient = pNode->value;
            g_clients.RemoveNode(pNode);
        }
        pClient->Dereference();
    }
}

void HgwBeginCloseAll() {
    SList<HgwClient*> clients;
    {
        HgwLockGuard guard(g_lock);
        for (SListNode<HgwClient*>* pNode = g_clients.GetHead(); pNode != nullptr; pNode = pNode->next) {
            if (clients.AddTail(pNode->value) != nullptr) pNode->value->Reference();
        }
    }
    for (SListNode<HgwClient*>* pNode = clients.GetHead(); pNode != nullptr; pNode = pNode->next) {
        pNode->value->BeginClose();
        pNode->value->Dereference();
    }
}

DWORD HgwClientCount() {
    HgwLockGuard guard(g_lock);
    return g_clients.GetCount();
}
