// Entries of the pool: taking and giving back, names, types, folders and
// the temporary names.
#include "store_test_support.h"

namespace obstore_test {
namespace {

using ObexStoreEntries = StoreTest;

TEST_F(ObexStoreEntries, PoolHoldsTwoEntriesAndClearsThemWhenTaken) {
    ObjectStoreEntry* a = OBSTORE_TakeEntry();
    ObjectStoreEntry* b = OBSTORE_TakeEntry();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // With both entries out, a third take gives null and does not wait or reuse one.
    EXPECT_EQ(OBSTORE_TakeEntry(), nullptr);
    OBSTORE_ExtendName(a, u"kept.txt", 0);
    a->progressId = 77;
    a->objectLength = 5;
    a->flags = OBSTORE_NAMED_BY_STORE;
    // FinishEntry clears the pointer it is given, so a second variable is passed and a stays
    // usable for the checks below.
    ObjectStoreEntry* holder = a;
    EXPECT_EQ(OBSTORE_FinishEntry(&holder), OBRSP_SUCCESS);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(std::u16string(a->name), u"kept.txt") << "readable after it went back";
    // Giving back twice changes nothing.
    holder = a;
    OBSTORE_FinishEntry(&holder);
    ObjectStoreEntry* again = OBSTORE_TakeEntry();
    // b is still out, so the entry just given back is the only free one and must be the one
    // returned. The null after it shows that the double return did not free a second slot.
    EXPECT_EQ(again, a);
    EXPECT_EQ(OBSTORE_TakeEntry(), nullptr);
    EXPECT_EQ(again->name[0], 0);
    EXPECT_EQ(again->nameLength, 0);
    EXPECT_EQ(again->objectLength, 0u);
    EXPECT_EQ(again->flags, 0);
    EXPECT_EQ(again->file, nullptr);
    EXPECT_EQ(again->tempName, nullptr);
    EXPECT_EQ(again->progressId, 77u) << "the program's progress id stays";
    OBSTORE_FinishEntry(&again);
    OBSTORE_FinishEntry(&b);
}

TEST_F(ObexStoreEntries, ExtendNameIsBoundedTo127Characters) {
    ObjectStoreEntry* entry = OBSTORE_TakeEntry();
    const std::u16string part(100, u'n');
    EXPECT_EQ(OBSTORE_ExtendName(entry, part.c_str(), 0), OBRSP_SUCCESS);
    // 100 + 28 is 128, one too many, while the 27 below fill the name to exactly 127. A part is
    // taken whole or not at all.
    EXPECT_EQ(OBSTORE_ExtendName(entry, std::u16string(28, u'x').c_str(), 0), OBRSP_UNAUTHORIZED);
    EXPECT_EQ(std::u16string(entry->name), part) << "a refused part changes nothing";
    // The last argument does not set the length: 999 is passed, yet the name grows by the 27
    // characters of the text.
    EXPECT_EQ(OBSTORE_ExtendName(entry, std::u16string(27, u'y').c_str(), 999), OBRSP_SUCCESS);
    EXPECT_EQ(entry->nameLength, 127);
    EXPECT_EQ(OBSTORE_ExtendName(nullptr, u"x", 1), OBRSP_UNAUTHORIZED);
    OBSTORE_FinishEntry(&entry);
}

TEST_F(ObexStoreEntries, TypeAndFolderAreBounded) {
    ObjectStoreEntry* entry = OBSTORE_TakeEntry();
    EXPECT_EQ(OBSTORE_ExtendType(entry, u"text/"), OBRSP_SUCCESS);
    EXPECT_EQ(OBSTORE_ExtendType(entry, u"x-vCard"), OBRSP_SUCCESS);
    EXPECT_EQ(std::u16string(entry->type), u"text/x-vCard");
    EXPECT_EQ(entry->typeLength, 12);
    // 12 + 20 would be 32 characters. The refusal keeps the type collected so far.
    EXPECT_EQ(OBSTORE_ExtendType(entry, std::u16string(20, u't').c_str()), OBRSP_UNAUTHORIZED);
    EXPECT_EQ(std::u16string(entry->type), u"text/x-vCard");

    // A folder is stored with a closing backslash, added only when missing, so a name can be
    // appended directly.
    EXPECT_EQ(OBSTORE_SetFolder(entry, u"Windows"), OBRSP_SUCCESS);
    EXPECT_EQ(std::u16string(entry->folder), u"Windows\\");
    EXPECT_EQ(OBSTORE_SetFolder(entry, u"\\A\\"), OBRSP_SUCCESS);
    EXPECT_EQ(std::u16string(entry->folder), u"\\A\\");
    // With its backslash and terminator this folder would need 261 units, one more than MAX_PATH.
    // The former folder stays.
    EXPECT_EQ(OBSTORE_SetFolder(entry, std::u16string(259, u'f').c_str()), OBRSP_UNAUTHORIZED);
    EXPECT_EQ(std::u16string(entry->folder), u"\\A\\");
    // An empty folder stays empty and gets no backslash, which would turn it into the root.
    EXPECT_EQ(OBSTORE_SetFolder(entry, u""), OBRSP_SUCCESS);
    EXPECT_EQ(entry->folder[0], 0);
    OBSTORE_FinishEntry(&entry);
}

TEST_F(ObexStoreEntries, CopyNameFollowsItsCursor) {
    ObjectStoreEntry* entry = Named(u"abc");
    WCHAR out[128];
    // The result is the length of the whole name plus the terminator, not the number of units
    // copied. It is 4 for "abc" and 7 once "def" is added, although the second copy writes only
    // "def".
    EXPECT_EQ(OBSTORE_CopyName(entry, out, 128, FALSE), 4);
    EXPECT_EQ(std::u16string(out), u"abc");
    OBSTORE_ExtendName(entry, u"def", 0);
    EXPECT_EQ(OBSTORE_CopyName(entry, out, 128, FALSE), 7);
    EXPECT_EQ(std::u16string(out), u"def") << "continues where the last copy ended";
    // TRUE starts again from the front of the name.
    EXPECT_EQ(OBSTORE_CopyName(entry, out, 128, TRUE), 7);
    EXPECT_EQ(std::u16string(out), u"abcdef");
    // Room for three units gives two characters and the terminator. The result is still 7, which
    // tells the caller how much room the whole name needs.
    EXPECT_EQ(OBSTORE_CopyName(entry, out, 3, TRUE), 7);
    EXPECT_EQ(std::u16string(out), u"ab") << "cut to the given size, terminated";
    EXPECT_EQ(OBSTORE_CopyName(entry, out, 0, TRUE), 0);
    EXPECT_EQ(OBSTORE_CopyName(nullptr, out, 128, TRUE), 0);
    OBSTORE_FinishEntry(&entry);
}

TEST_F(ObexStoreEntries, DefaultNameCanBeChanged) {
    ObjectStoreEntry* entry = OBSTORE_TakeEntry();
    OBSTORE_NameByDefault(entry);
    EXPECT_EQ(std::u16string(entry->name), u"$bizcard.vcf");
    EXPECT_EQ(entry->flags, OBSTORE_NAMED_BY_STORE);
    OBSTORE_FinishEntry(&entry);

    EXPECT_EQ(OBSTORE_ChangeDefaultName(u"rxlobcast.dft"), OBRSP_SUCCESS);
    // Neither refusal may disturb the name set above, which the next entry still receives.
    EXPECT_EQ(OBSTORE_ChangeDefaultName(u""), OBRSP_UNAUTHORIZED);
    EXPECT_EQ(OBSTORE_ChangeDefaultName(std::u16string(128, u'd').c_str()), OBRSP_UNAUTHORIZED);
    entry = OBSTORE_TakeEntry();
    OBSTORE_NameByDefault(entry);
    EXPECT_EQ(std::u16string(entry->name), u"rxlobcast.dft");
    OBSTORE_FinishEntry(&entry);
    // The default name belongs to the store, not to an entry. Other tests expect "$bizcard.vcf",
    // so it is put back.
    OBSTORE_ChangeDefaultName(u"$bizcard.vcf");
}

TEST_F(ObexStoreEntries, TwoTemporaryNames) {
    const WCHAR* first = OBSTORE_TakeTempName();
    const WCHAR* second = OBSTORE_TakeTempName();
    EXPECT_EQ(std::u16string(first), u"obp15378.tmp");
    EXPECT_EQ(std::u16string(second), u"obp15379.tmp");
    EXPECT_EQ(OBSTORE_TakeTempName(), nullptr);
    const std::u16string copy = first;
    // Equal text at another address does not count: a name is released by the very pointer that
    // was handed out.
    OBSTORE_ReleaseTempName(copy.c_str());  // not the store's pointer: ignored
    EXPECT_EQ(OBSTORE_TakeTempName(), nullptr);
    OBSTORE_ReleaseTempName(first);
    EXPECT_EQ(OBSTORE_TakeTempName(), first);
    // Both names must go back. The store has only two, and creating an object fails while none is
    // free.
    OBSTORE_ReleaseTempName(first);
    OBSTORE_ReleaseTempName(second);
}

}  // namespace
}  // namespace obstore_test
