// SList<T>: a doubly linked list walked by hand from GetHead() through next.
// A list of pointers never deletes what it points to; a list of values (such
// as SString) holds a copy in each node and destroys it with the node.
//
// SListToPointer<T> is the list of element pointers that the message-class
// library takes and returns; it is SList<T*> itself, so both sides walk the
// same nodes. Layout (a contract with that library): vtable (destructor,
// RemoveAll), head, tail, count; a node holds value, next, prev.
// Not thread-safe.
#pragma once

#include <windows.h>

#include <new>

template <typename T>
struct SListNode {
    T value;
    SListNode* next;  // toward the tail
    SListNode* prev;  // toward the head
};

template <typename T>
class SList {
public:
    typedef SListNode<T> Node;

    SList() : m_pHead(nullptr), m_pTail(nullptr), m_cCount(0) {}
    virtual ~SList() { RemoveAll(); }

    SList(const SList&) = delete;
    SList& operator=(const SList&) = delete;

    virtual void RemoveAll() {
        while (m_pHead != nullptr) RemoveNode(m_pHead);
    }

    // Link a copy of the value at that end; null (list unchanged) when the
    // node cannot be allocated.
    Node* AddTail(const T& value) { return Link(NewNode(value), m_pTail, nullptr); }
    Node* AddHead(const T& value) { return Link(NewNode(value), nullptr, m_pHead); }

    // Unlinks and frees a node of this list; a walk that removes nodes reads
    // next first.
    void RemoveNode(Node* pNode) {
        if (pNode == nullptr) return;
        (pNode->prev != nullptr ? pNode->prev->next : m_pHead) = pNode->next;
        (pNode->next != nullptr ? pNode->next->prev : m_pTail) = pNode->prev;
        if (m_cCount != 0) --m_cCount;
        pNode->~Node();
        LocalFree(pNode);
    }

    Node* GetHead() const { return m_pHead; }
    Node* GetTail() const { return m_pTail; }
    DWORD GetCount() const { return m_cCount; }

private:
    // Places a new node between two neighbours (null at either end).
    Node* Link(Node* pNode, Node* pPrev, Node* pNext) {
        if (pNode == nullptr) return nullptr;
        pNode->prev = pPrev;
        pNode->next = pNext;
        (pPrev != nullptr ? pPrev->next : m_pHead) = pNode;
        (pNext != nullptr ? pNext->prev : m_pTail) = pNode;
        ++m_cCount;
        return pNode;
    }

    // Nodes come from the platform heap, so a list filled in one module can
    // be emptied in another.
    static Node* NewNode(const T& value) {
        void* pMemory = LocalAlloc(LMEM_FIXED, sizeof(Node));
        if (pMemory == nullptr) return nullptr;
        return new (pMemory) Node{value, nullptr, nullptr};
    }

    Node* m_pHead;
    Node* m_pTail;
    DWORD m_cCount;
};

template <typename T>
using SListToPointer = SList<T*>;

static_assert(sizeof(SList<void*>) == 4 * sizeof(void*));
static_assert(offsetof(SListNode<void*>, value) == 0);
static_assert(offsetof(SListNode<void*>, next) == sizeof(void*));
static_assert(offsetof(SListNode<void*>, prev) == 2 * sizeof(void*));
