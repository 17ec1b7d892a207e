// List templates: links at both ends, removal anywhere, ownership of values.
#include "slist.h"

#include "sstring.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts live instances, so a test sees what the list destroys.
struct Counted {
    // Constructions minus destructions, temporaries and copies included. It is shared by the
    // ownership tests, so each test that reads it sets it to 0 first.
    static int live;
    int id;
    explicit Counted(int i) : id(i) { ++live; }
    // Needed because an implicit copy constructor would not count, while the destructor would
    // still subtract, and the total would go below zero.
    Counted(const Counted& o) : id(o.id) { ++live; }
    ~Counted() { --live; }
};
int Counted::live = 0;

// Follows the next links from the head until null. The id function turns a stored value into an
// int, so the same walk serves lists of values and lists of pointers.
template <typename T, typename F>
std::vector<int> Forward(const SList<T>& list, F id) {
    std::vector<int> out;
    for (auto* p = list.GetHead(); p != nullptr; p = p->next) out.push_back(id(p->value));
    return out;
}

template <typename T, typename F>
std::vector<int> Backward(const SList<T>& list, F id) {
    std::vector<int> out;
    // Inserting at the front undoes the reverse walk, so one expected vector fits both helpers:
    // for 1, 2, 3 the result grows as {3}, {2, 3}, {1, 2, 3}.
    for (auto* p = list.GetTail(); p != nullptr; p = p->prev) out.insert(out.begin(), id(p->value));
    return out;
}

int IdOf(int v) { return v; }

TEST(CommonSListLinks, AddAtBothEnds) {
    SList<int> list;
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);
    SListNode<int>* two = list.AddTail(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->value, 2);
    list.AddTail(3);
    list.AddHead(1);
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(Forward(list, IdOf), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Backward(list, IdOf), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.GetHead()->prev, nullptr);
    EXPECT_EQ(list.GetTail()->next, nullptr);
}

TEST(CommonSListLinks, RemoveAtEachPosition) {
    struct Row {
        const char* name;
        int remove;  // index of the node to remove
        std::vector<int> left;
    } rows[] = {
        {"head", 0, {2, 3}},
        {"middle", 1, {1, 3}},
        {"tail", 2, {1, 2}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        SList<int> list;
        std::vector<SListNode<int>*> nodes;
        // The node pointers are kept so that a row can name its victim by index; they have to stay
        // valid while later nodes are added.
        for (int v : {1, 2, 3}) nodes.push_back(list.AddTail(v));
        list.RemoveNode(nodes[r.remove]);
        EXPECT_EQ(list.GetCount(), 2u);
        // Both directions are compared because a removal has to mend two links, the next of the
        // node before and the prev of the node after. A single walk would miss one of them.
        EXPECT_EQ(Forward(list, IdOf), r.left);
        EXPECT_EQ(Backward(list, IdOf), r.left);
    }
}

TEST(CommonSListLinks, RemovingTheOnlyNodeEmptiesTheList) {
    SList<int> list;
    list.RemoveNode(list.AddHead(7));
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.GetTail(), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);
    // A null node is accepted and must not lower the count, which is already 0.
    list.RemoveNode(nullptr);
    EXPECT_EQ(list.GetCount(), 0u);
    list.AddTail(8);
    EXPECT_EQ(Forward(list, IdOf), (std::vector<int>{8}));
}

TEST(CommonSListLinks, AWalkThatRemovesReadsNextFirst) {
    SList<int> list;
    for (int v = 1; v <= 6; ++v) list.AddTail(v);
    for (SListNode<int>* p = list.GetHead(); p != nullptr;) {
        // The node is gone after RemoveNode, so its next link has to be read before. The saved
        // pointer stays good because only p is removed in this pass.
        SListNode<int>* next = p->next;
        if (p->value % 2 == 0) list.RemoveNode(p);
        p = next;
    }
    EXPECT_EQ(Forward(list, IdOf), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(list.GetCount(), 3u);
}

TEST(CommonSListOwnership, ValuesAreCopiedAndDestroyedWithTheirNodes) {
    Counted::live = 0;
    {
        SList<Counted> list;
        {
            Counted a(1), b(2);
            list.AddTail(a);
            list.AddHead(b);
        }
        EXPECT_EQ(Counted::live, 2) << "the list holds its own copies";
        // AddHead put the copy of b in front, so this destroys that one and leaves the copy of a.
        list.RemoveNode(list.GetHead());
        EXPECT_EQ(Counted::live, 1);
        // The temporary dies at the end of the statement and only its copy stays. The list then
        // leaves scope holding two values, which its destructor has to destroy to bring the count
        // to 0.
        list.AddTail(Counted(3));
    }
    EXPECT_EQ(Counted::live, 0);
}

TEST(CommonSListOwnership, PointerListsNeverDeleteWhatTheyPointTo) {
    Counted::live = 0;
    Counted a(1), b(2);
    {
        SListToPointer<Counted> list;
        list.AddTail(&a);
        list.AddTail(&b);
        EXPECT_EQ(Forward(list, [](Counted* p) { return p->id; }), (std::vector<int>{1, 2}));
        list.RemoveAll();
        EXPECT_EQ(list.GetCount(), 0u);
        // Leaves a pointer in the list, so that the destructor as well as RemoveAll meets an
        // object it must not delete. Both objects live on the stack.
        list.AddHead(&a);
    }
    EXPECT_EQ(Counted::live, 2);
}

TEST(CommonSListOwnership, StringListsHoldCopies) {
    SList<SString>* list = new SList<SString>;
    SString address(u"00.0a.3a.12.34.56");
    list->AddTail(address);
    list->AddTail(u"temporary");
    // Changing the source after the add shows that the node does not share its text.
    address = u"changed";
    EXPECT_TRUE(list->GetHead()->value == u"00.0a.3a.12.34.56");
    EXPECT_TRUE(list->GetTail()->value == u"temporary");
    delete list;  // the deleting destructor frees every node and string
}

// The vtable's second operation empties the list whoever calls it.
struct CountingList : SList<int> {
    int calls = 0;
    void RemoveAll() override {
        ++calls;
        SList<int>::RemoveAll();
    }
};

TEST(CommonSListOwnership, RemoveAllIsVirtual) {
    CountingList derived;
    // The call goes through the base type, so the override is reached only by virtual dispatch.
    SList<int>& list = derived;
    list.AddTail(1);
    list.RemoveAll();
    EXPECT_EQ(derived.calls, 1);
    EXPECT_EQ(list.GetCount(), 0u);
}

}  // namespace
