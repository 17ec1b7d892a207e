#include "client_registry.h"

#include <atomic>
#include <cstdint>
#include <new>

#include <slist.h>

#include "hgw_protocol.h"

namespace {

// The list holds one reference of each client.
HgwLock g_lock;
SList<HgwClient*> g_clients;

// An index of listed clients by address, beside the list: a request finds
// its own client with one load instead of the registry lock's two atomic
// steps. A slot is written only under the lock; it names a client only
// while that client is listed (set after listing, cleared before
// unlisting), so a reader that finds its handle there found a listed
// client, as the list would have told it. A client whose slot is taken by
// another is found through the list under the lock, and takes the slot
// once it is free.
constexpr size_t kIndexSlots = 256;
std::atomic<HgwClient*> g_index[kIndexSlots];

std::atomic<HgwClient*>& IndexSlot(DWORD_PTR hOpen) {
    // Fibonacci hashing of the address; its low bits are alignment.
    constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;
    return g_index[(static_cast<uint64_t>(hOpen >> 4) * kGolden) >> 56];
}
static_assert(kIndexSlots == 256, "IndexSlot takes the hash's top 8 bits");

// Under the lock.
void Index(HgwClient* pClient) {
    std::atomic<HgwClient*>& slot = IndexSlot(reinterpret_cast<DWORD_PTR>(pClient));
    // Release: a reader that loads the pointer also sees the client built.
    if (slot.load(std::memory_order_relaxed) == nullptr) slot.store(pClient, std::memory_order_release);
}

// Under the lock, before the client leaves the list.
void Unindex(HgwClient* pClient) {
    std::atomic<HgwClient*>& slot = IndexSlot(reinterpret_cast<DWORD_PTR>(pClient));
    if (slot.load(std::memory_order_relaxed) == pClient) slot.store(nullptr, std::memory_order_relaxed);
}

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
    Index(pClient);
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
    // Acquire pairs with Index's release store.
    HgwClient* pIndexed = IndexSlot(hOpen).load(std::memory_order_acquire);
    if (pIndexed != nullptr && reinterpret_cast<DWORD_PTR>(pIndexed) == hOpen) return pIndexed;
    HgwLockGuard guard(g_lock);
    SListNode<HgwClient*>* pNode = FindNode(hOpen);
    if (pNode == nullptr) return nullptr;
    Index(pNode->value);  // its slot may have come free since it was listed
    return pNode->value;
}

DWORD HgwRemoveClient(DWORD_PTR hOpen) {
    HgwClient* pClient = nullptr;
    {
        HgwLockGuard guard(g_lock);
        SListNode<HgwClient*>* pNode = FindNode(hOpen);
        if (pNode == nullptr) return HGW_CLIENT_NO_MEMORY;
        pClient = pNode->value;
        Unindex(pClient);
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
            Unindex(pClient);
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
