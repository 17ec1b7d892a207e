// The vObject model: string table, property name table, nodes, rings,
// groups, lists and freeing.
#include <cstdlib>

#include "vobject_test_util.h"

namespace vobject_test {
namespace {

using vobject::lastPropFields;
using vobject::StrTblBucket;
using vobject::StrTblEntryCount;
using vobject::StrTblUseCount;

// Tests the model from the bottom up: interned strings with their use counts, the property name
// table that maps spellings to rows, and the nodes built on both. Names pass through the string
// table, so a lookup takes a use that unUseStr must give back, and a tree gives up its nodes and
// values through cleanVObject or cleanVObjects. Properties of a node are read with an iterator in
// the order added, while separate objects are joined through next links. lastPropFields is global
// state that the latest lookupProp call leaves behind.
class VObjectStrTblTest : public VObjectTest {};

TEST_F(VObjectStrTblTest, InterningCountsUsesAndFreesAtZero) {
    const WCHAR* a = lookupStr(TEXT("TEL"));
    const WCHAR* b = lookupStr(TEXT("TEL"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(Narrow(a), "TEL");
    EXPECT_EQ(StrTblUseCount(TEXT("TEL")), 2u);
    // Within a bucket matching ignores case: "x" and "X" share bucket 0.
    const WCHAR* x = lookupStr(TEXT("x"));
    EXPECT_EQ(lookupStr(TEXT("X")), x);
    EXPECT_EQ(Narrow(x), "x");
    // Both spellings hold the same entry, so its two uses can be released under either one, in
    // either order.
    unUseStr(TEXT("X"));
    unUseStr(TEXT("x"));
    unUseStr(TEXT("TEL"));
    EXPECT_EQ(StrTblUseCount(TEXT("TEL")), 1u);
    unUseStr(TEXT("TEL"));
    EXPECT_EQ(StrTblEntryCount(), 0u);
    unUseStr(TEXT("TEL"));  // no entry: nothing happens
    unUseStr(nullptr);
    EXPECT_EQ(lookupStr(nullptr), nullptr);
}

// Interned strings and constant names are found again by their address;
// an entry freed and made again is never found through a stale address.
TEST_F(VObjectStrTblTest, EntriesFoundByAddressCountAndFreeAsByText) {
    const WCHAR* card = vobject::LookupConstStr(VCCardProp);
    EXPECT_EQ(vobject::LookupConstStr(VCCardProp), card);
    EXPECT_EQ(lookupStr(card), card);
    const WCHAR copy[] = TEXT("VCARD");
    EXPECT_EQ(lookupStr(copy), card);
    // The two LookupConstStr calls and the two lookupStr calls took one use each. The three
    // releases below go by interned address, by a copy's text and by the constant's address, and
    // all lower this one count from 4 to 1.
    EXPECT_EQ(StrTblUseCount(copy), 4u);
    unUseStr(card);
    unUseStr(copy);
    unUseStr(VCCardProp);
    EXPECT_EQ(StrTblUseCount(copy), 1u);
    unUseStr(card);
    EXPECT_EQ(StrTblEntryCount(), 0u);
    // Made again through another address: the constant finds the new entry.
    const WCHAR* again = lookupStr(copy);
    EXPECT_EQ(vobject::LookupConstStr(VCCardProp), again);
    EXPECT_EQ(StrTblUseCount(copy), 2u);
    unUseStr(VCCardProp);
    unUseStr(again);
    EXPECT_EQ(StrTblEntryCount(), 0u);
    EXPECT_EQ(vobject::LookupConstStr(nullptr), nullptr);
}

TEST_F(VObjectStrTblTest, FreeingOneEntryKeepsTheRestOfItsBucket) {
    // Every one-unit string lands in bucket 0 (its only unit has index 0).
    const WCHAR* names[] = {TEXT("A"), TEXT("B"), TEXT("C")};
    for (const WCHAR* n : names) {
        // Guards the premise of the test: if the names fell into different buckets, the releases
        // below would not unlink from one shared chain.
        ASSERT_EQ(StrTblBucket(n), 0u);
        lookupStr(n);
    }
    unUseStr(TEXT("B"));  // the middle of the chain
    EXPECT_EQ(StrTblUseCount(TEXT("A")), 1u);
    EXPECT_EQ(StrTblUseCount(TEXT("B")), 0u);
    EXPECT_EQ(StrTblUseCount(TEXT("C")), 1u);
    unUseStr(TEXT("C"));  // the head of the chain
    unUseStr(TEXT("A"));
    EXPECT_EQ(StrTblEntryCount(), 0u);
}

TEST_F(VObjectStrTblTest, BucketIsTheIndexWeightedSumModulo255) {
    // "AB": 'A' * 0 + 'B' * 1 = 66; "ab": 98.
    EXPECT_EQ(StrTblBucket(TEXT("AB")), 66u);
    EXPECT_EQ(StrTblBucket(TEXT("ab")), 98u);
    // Here the sum passes the modulus: 'x' counts 0, 'y' gives 121 and 'z' gives 2 * 122 = 244, so
    // 365 % 255 = 110.
    EXPECT_EQ(StrTblBucket(TEXT("xyz")), (0u + 'y' * 1u + 'z' * 2u) % 255u);
    // Case-different spellings in different buckets are different entries.
    lookupStr(TEXT("AB"));
    lookupStr(TEXT("ab"));
    EXPECT_EQ(StrTblEntryCount(), 2u);
    // Empties the table although both entries still have a use, so interned pointers held from
    // before must not be used afterwards.
    cleanStrTbl();
    EXPECT_EQ(StrTblEntryCount(), 0u);
}

TEST_F(VObjectStrTblTest, DupStrCopiesCountOrWholeString) {
    // A count of 0 means the whole string, not an empty one. The copies are the caller's and go
    // back through deleteStr.
    WCHAR* whole = dupStr(TEXT("hello"), 0);
    WCHAR* part = dupStr(TEXT("hello"), 3);
    WCHAR* bytes = dupStrAscii("caf\xE9", 0);
    EXPECT_EQ(Narrow(whole), "hello");
    EXPECT_EQ(Narrow(part), "hel");
    EXPECT_EQ(Narrow(bytes), "caf\xC3\xA9");  // code page 1252
    EXPECT_EQ(dupStr(nullptr, 0), nullptr);
    deleteStr(whole);
    deleteStr(part);
    deleteStr(bytes);
    deleteStr(nullptr);
}

class VObjectPropNamesTest : public VObjectTest {};

TEST_F(VObjectPropNamesTest, TableHas158RowsWithFirstDuplicateWinning) {
    EXPECT_EQ(vobject::PropNameRowCount(), 158u);
    const vobject::PropNameRow* note = vobject::FindPropRow(TEXT("note"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(Narrow(note->name), "NOTE");
    const vobject::PropNameRow* datasize = vobject::FindPropRow(TEXT("DATASIZE"));
    ASSERT_NE(datasize, nullptr);
    // The writer leaves properties with this flag out of the parameters, so DATASIZE serves only
    // as the length of the raw data and does not appear in the text.
    EXPECT_EQ(datasize->flags, vobject::kPropHidden);
    // The writer emits BEGIN and END only for names whose row has this flag; an object of another
    // name is skipped.
    for (const WCHAR* object : {VCCardProp, VCCalProp, VCEventProp, VCTodoProp})
        EXPECT_EQ(vobject::FindPropRow(object)->flags, vobject::kPropObject);
}

// Names are found through a hash of their folded units: every row's name,
// in any case, finds the first row of that name.
TEST_F(VObjectPropNamesTest, EveryRowNameFindsItsFirstRowInAnyCase) {
    for (size_t i = 0; i < vobject::PropNameRowCount(); ++i) {
        const vobject::PropNameRow* row = vobject::PropNameRowAt(i);
        std::u16string lower(row->name);
        for (char16_t& u : lower)
            if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u - u'A' + u'a');
        for (const WCHAR* spelling : {row->name, static_cast<const WCHAR*>(lower.c_str())}) {
            const vobject::PropNameRow* found = vobject::FindPropRow(spelling);
            ASSERT_NE(found, nullptr) << Narrow(spelling);
            // Rows lie in one array, so comparing addresses compares positions: a name that occurs
            // twice must give the earlier row, whichever of its rows the loop is at.
            EXPECT_LE(found, row) << Narrow(spelling);
            EXPECT_TRUE(vobject::SameName(found->name, row->name)) << Narrow(spelling);
        }
    }
    EXPECT_EQ(vobject::PropNameRowAt(vobject::PropNameRowCount()), nullptr);
    // The misses include an empty name, one unit too many, one too few and units outside ASCII,
    // none of which may match a row by hash alone.
    for (const WCHAR* unknown :
         {TEXT(""), TEXT("TELL"), TEXT("TE"), TEXT("X-ABLABEL"), TEXT("T\u00c9L"), TEXT("\u00e9")})
        EXPECT_EQ(vobject::FindPropRow(unknown), nullptr) << Narrow(unknown);
}

TEST_F(VObjectPropNamesTest, LookupPropGivesCanonicalSpellingsAndAliases) {
    struct Case {
        const WCHAR* name;
        const char* interned;
    };
    // An alias such as "qp" gives another word, a known name gives the table's spelling, even in
    // mixed case ("IBMMail"), and an unknown name stays as it was passed.
    constexpr Case kCases[] = {
        {TEXT("qp"), "QUOTED-PRINTABLE"}, {TEXT("cid"), "CONTENT-ID"},    {TEXT("tel"), "TEL"},
        {TEXT("X-FOO"), "X-FOO"},         {TEXT("grouping"), "Grouping"}, {TEXT("ibmmail"), "IBMMail"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.interned);
        const WCHAR* s = lookupProp_(c.name);
        EXPECT_EQ(Narrow(s), c.interned);
        unUseStr(s);
    }
}

TEST_F(VObjectPropNamesTest, LookupPropSetsAndResetsLastPropFields) {
    unUseStr(lookupProp(TEXT("adr")));
    ASSERT_NE(lastPropFields, nullptr);
    EXPECT_EQ(Narrow(lastPropFields[0]), "BOX");
    EXPECT_EQ(Narrow(lastPropFields[6]), "C");
    // The field list ends with a null entry, after seven fields for ADR. The writer's loops over
    // fields stop at that entry.
    EXPECT_EQ(lastPropFields[7], nullptr);
    unUseStr(lookupProp(TEXT("TEL")));
    // A property without fields resets the global to null, so the ADR list does not linger. Code
    // that needs the list has to read it before the next lookupProp.
    EXPECT_EQ(lastPropFields, nullptr);
    unUseStr(lookupProp(TEXT("n")));
    ASSERT_NE(lastPropFields, nullptr);
    EXPECT_EQ(Narrow(lastPropFields[1]), "G");
    unUseStr(lookupProp(TEXT("X-UNKNOWN")));
    EXPECT_EQ(lastPropFields, nullptr);
}

// TreeText shows a node as its name, then "=" and its value, then its properties in braces.
// Strings are quoted, a nested object is given by name in brackets, and raw data by its size.
class VObjectModelTest : public VObjectTest {};

TEST_F(VObjectModelTest, PropertiesIterateInTheOrderAdded) {
    VObject* card = newVObject(VCCardProp);
    addPropValue(card, TEXT("A"), TEXT("1"));
    VObject* b = addPropValue(card, TEXT("B"), TEXT("2"));
    addPropValue(card, TEXT("C"), TEXT("3"));
    // One-unit names share bucket 0, where matching ignores case, so "b" takes the entry of "B"
    // and shows up as a second B. It is still a separate property, since adding does not replace
    // one of the same name.
    addPropValue(card, TEXT("b"), TEXT("4"));
    EXPECT_EQ(TreeText(card), "VCARD{A=\"1\",B=\"2\",C=\"3\",B=\"4\"}");
    EXPECT_EQ(isAPropertyOf(card, TEXT("B")), b);  // the first of two
    EXPECT_EQ(isAPropertyOf(card, TEXT("Z")), nullptr);

    VObjectIterator it;
    initPropIterator(&it, card);
    int steps = 0;
    while (moreIteration(&it)) {
        ASSERT_NE(nextVObject(&it), nullptr);
        ++steps;
    }
    EXPECT_EQ(steps, 4);
    // An iterator that has reached the end keeps giving null instead of starting the ring again.
    EXPECT_EQ(nextVObject(&it), nullptr);
    cleanVObject(card);
}

TEST_F(VObjectModelTest, AnObjectWithoutPropertiesIteratesNothing) {
    VObject* card = newVObject(VCCardProp);
    VObjectIterator it;
    initPropIterator(&it, card);
    EXPECT_EQ(moreIteration(&it), 0);
    EXPECT_EQ(nextVObject(&it), nullptr);
    EXPECT_EQ(isAPropertyOf(card, TEXT("TEL")), nullptr);
    cleanVObject(card);
}

TEST_F(VObjectModelTest, ValuesOfEveryType) {
    VObject* n = newVObject(TEXT("X"));
    setVObjectIntegerValue(n, 42);
    EXPECT_EQ(vObjectValueType(n), static_cast<UINT>(VOBJ_INTEGER));
    EXPECT_EQ(vObjectIntegerValue(n), 42u);
    // Above 2147483647, the largest signed 32-bit value, so the number survives only if it is held
    // as unsigned.
    setVObjectLongValue(n, 4000000000u);
    EXPECT_EQ(vObjectValueType(n), static_cast<UINT>(VOBJ_LONG));
    EXPECT_EQ(vObjectLongValue(n), 4000000000u);
    setVObjectStringZValue(n, TEXT("text"));
    EXPECT_EQ(TreeText(n), "X=\"text\"");
    setVObjectStringZValue_(n, dupStr(TEXT("owned"), 0));  // replaces and frees the copy before
    EXPECT_EQ(TreeText(n), "X=\"owned\"");
    setVObjectVObjectValue(n, newVObject(VCEventProp));
    EXPECT_EQ(TreeText(n), "X=[VEVENT]");
    const BYTE bytes[] = {1, 2, 3};
    // The bytes are copied, since this array is on the stack and the node frees what it holds.
    setValueWithSize(n, bytes, sizeof bytes);
    EXPECT_EQ(vObjectValueType(n), static_cast<UINT>(VOBJ_ANY));
    EXPECT_EQ(memcmp(vObjectAnyValue(n), bytes, 3), 0);
    VObject* size = isAPropertyOf(n, VCDataSizeProp);
    ASSERT_NE(size, nullptr);
    // The size must be a VOBJ_LONG because the writer reads it straight from val.lng to learn how
    // many bytes to encode.
    EXPECT_EQ(vObjectValueType(size), static_cast<UINT>(VOBJ_LONG));
    EXPECT_EQ(vObjectLongValue(size), 3u);
    // A second sized value keeps one DATASIZE, matching the value held.
    setValueWithSize(n, bytes, 2);
    EXPECT_EQ(isAPropertyOf(n, VCDataSizeProp), size);
    EXPECT_EQ(vObjectLongValue(size), 2u);
    EXPECT_EQ(TreeText(n), "X=<2 bytes>");
    cleanVObject(n);
}

TEST_F(VObjectModelTest, SizedPropertyWithoutDataHasSizeZero) {
    VObject* card = newVObject(VCCardProp);
    // Without data the size passed in is dropped: DATASIZE becomes 0, not 100, so nobody who
    // trusts it reads through the null pointer.
    VObject* photo = addPropSizedValue(card, VCPhotoProp, nullptr, 100);
    EXPECT_EQ(vObjectAnyValue(photo), nullptr);
    EXPECT_EQ(vObjectLongValue(isAPropertyOf(photo, VCDataSizeProp)), 0u);
    void* owned = malloc(8);
    // The form with the trailing underscore keeps the block itself instead of a copy, so it must
    // come from malloc and is freed with the card.
    VObject* logo = addPropSizedValue_(card, TEXT("LOGO"), owned, 8);
    EXPECT_EQ(vObjectAnyValue(logo), owned);
    EXPECT_EQ(vObjectLongValue(isAPropertyOf(logo, VCDataSizeProp)), 8u);
    cleanVObject(card);
}

TEST_F(VObjectModelTest, AddGroupBuildsTheGroupingChain) {
    VObject* card = newVObject(VCCardProp);
    VObject* tel = addGroup(card, TEXT("a.b.tel"));
    VObject* plain = addGroup(card, TEXT("adr"));
    EXPECT_EQ(Narrow(vObjectName(tel)), "TEL");
    EXPECT_EQ(Narrow(vObjectName(plain)), "ADR");
    // The innermost group hangs on the property and each outer one on the group inside it. The
    // writer collects TEL, b, a along this chain and emits them backwards as "a.b.TEL".
    EXPECT_EQ(TreeText(card), "VCARD{TEL{Grouping=\"b\"{Grouping=\"a\"}},ADR}");
    cleanVObject(card);
}

TEST_F(VObjectModelTest, DeepGroupChainsAreFreedWithoutRecursion) {
    std::u16string name;
    for (int i = 0; i < 100000; ++i) name += u"g.";
    name += u"TEL";
    VObject* card = newVObject(VCCardProp);
    addGroup(card, name.c_str());
    cleanVObject(card);  // would exhaust the stack if it recursed per level
}

TEST_F(VObjectModelTest, ListsAppendAndFreeAsAWhole) {
    VObject* list = nullptr;
    VObject* first = newVObject(VCCardProp);
    VObject* second = newVObject(VCCalProp);
    addList(&list, first);
    addList(&list, second);
    // Only the first addList sets the head; later ones append at the end, so the caller's list
    // pointer stays valid.
    EXPECT_EQ(list, first);
    EXPECT_EQ(nextVObjectInList(first), second);
    EXPECT_EQ(nextVObjectInList(second), nullptr);
    EXPECT_EQ(ListText(list), "VCARD | VCALENDAR");
    cleanVObjects(list);
}

TEST_F(VObjectModelTest, ObjectIteratorWalksARingThroughNextLinks) {
    VObject* a = newVObject(TEXT("A"));
    VObject* b = newVObject(TEXT("B"));
    a->next = b;
    b->next = a;
    VObjectIterator it;
    initVObjectIterator(&it, a);
    std::string seen;
    while (moreIteration(&it)) seen += Narrow(vObjectName(nextVObject(&it)));
    EXPECT_EQ(seen, "AB");  // from start->next round to start
    // Cuts the ring before freeing, so that neither node is left pointing at one already freed.
    a->next = b->next = nullptr;
    cleanVObject(a);
    cleanVObject(b);
}

TEST_F(VObjectModelTest, CleanFreesNestedTreesAndOwnedValues) {
    VObject* card = newVObject(VCCardProp);
    VObject* agent = addProp(card, TEXT("AGENT"));
    VObject* inner = newVObject(VCCardProp);
    addPropValue(inner, VCNameProp, TEXT("Inner"));
    // The three values below reach the card in different ways: the inner object and the duplicated
    // string are handed over, while the photo bytes are copied. The single cleanVObject has to
    // release them all.
    setVObjectVObjectValue(agent, inner);
    setVObjectStringZValue_(addProp(card, VCNoteProp), dupStr(TEXT("owned by the node"), 0));
    addPropSizedValue(card, VCPhotoProp, "abc", 3);
    cleanVObject(card);  // the fixture and the leak checker see the rest
    cleanVObject(nullptr);
    cleanVObjects(nullptr);
}

TEST_F(VObjectModelTest, NullArgumentsAreHarmless) {
    EXPECT_EQ(vObjectName(nullptr), nullptr);
    // With no parent the new node belongs to the caller, who has to clean it.
    VObject* orphan = addProp(nullptr, TEXT("X"));  // an unowned node
    ASSERT_NE(orphan, nullptr);
    cleanVObject(orphan);
    addList(nullptr, nullptr);
    EXPECT_EQ(addGroup(nullptr, nullptr), nullptr);
    setVObjectStringZValue(nullptr, TEXT("x"));
    EXPECT_EQ(moreIteration(nullptr), 0);
}

}  // namespace
}  // namespace vobject_test
