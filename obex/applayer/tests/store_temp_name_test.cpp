// The store's temporary names: a receive never writes over, or into,
// anything already in its folder, and a peer can neither make, enter,
// delete nor fetch anything named like them.
#include "store_test_support.h"

namespace obstore_test {
namespace {

using ObexStoreTempNames = StoreTest;

// Sends the text as one block. The length is cast to WORD, so a block can hold at most 65535
// bytes.
BYTE Write(ObjectStoreEntry* entry, std::string_view bytes) {
    return OBSTORE_StoreBlock(entry, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<WORD>(bytes.size()));
}

// The temporary name starts at obp15378.tmp and counts down past each name in use. With 15378 and
// 15377 as folders and 15376 as a file, the receive gets 15375.
TEST_F(ObexStoreTempNames, AReceiveSkipsFilesAndFoldersThatHaveItsName) {
    struct Case {
        const char* what;
        std::vector<std::u16string_view> folders;
        std::vector<std::u16string_view> files;
        std::u16string_view chosen;
    };
    const Case cases[] = {
        {"nothing in the way", {}, {}, u"obp15378.tmp"},
        {"a folder of the first name", {u"obp15378.tmp"}, {}, u"obp15377.tmp"},
        {"a folder of the first name in other case", {u"OBP15378.TMP"}, {}, u"obp15377.tmp"},
        {"a file left by an earlier receive", {}, {u"obp15378.tmp"}, u"obp15377.tmp"},
        {"several in the way", {u"obp15378.tmp", u"obp15377.tmp"}, {u"obp15376.tmp"}, u"obp15375.tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::u16string_view folder : c.folders)
            ASSERT_TRUE(CreateDirectoryW(Join(kInbox, folder).c_str(), nullptr));
        for (std::u16string_view file : c.files) WriteFile(Join(kInbox, file), "older");
        // Taken after the obstacles are set up, so they count as unchanged and only the received
        // file can show up as new.
        const Snapshot before = TakeSnapshot();

        ObjectStoreEntry* entry = Named(u"card.vcf");
        ASSERT_EQ(OBSTORE_Create(entry, TRUE), OBRSP_SUCCESS);
        // Read before OBSTORE_FinishEntry, while the data still goes to the temporary file.
        // Finishing leaves it under the entry's own name.
        EXPECT_EQ(std::u16string(entry->tempName), c.chosen);
        EXPECT_EQ(Write(entry, "BEGIN:VCARD"), OBRSP_SUCCESS);
        EXPECT_EQ(OBSTORE_FinishEntry(&entry), OBRSP_SUCCESS);
        EXPECT_EQ(ReadFile(Join(kInbox, u"card.vcf")), "BEGIN:VCARD");
        // Nothing else changed: the folders and files in the way are as they were.
        EXPECT_EQ(Changes(before, TakeSnapshot()), std::vector<std::string>{"+" + Utf8(Join(kInbox, u"card.vcf"))});

        // Clears the folder for the next case. A leftover obstacle would shift the name chosen
        // there, and a leftover card.vcf would already be in the snapshot and not be reported as
        // added.
        for (std::u16string_view folder : c.folders) RemoveDirectoryW(Join(kInbox, folder).c_str());
        for (std::u16string_view file : c.files) DeleteFileW(Join(kInbox, file).c_str());
        DeleteFileW(Join(kInbox, u"card.vcf").c_str());
    }
}

TEST_F(ObexStoreTempNames, TwoReceivesInOneFolderTakeDifferentNames) {
    ASSERT_TRUE(CreateDirectoryW(Join(kInbox, u"obp15378.tmp").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(Join(kInbox, u"obp15379.tmp").c_str(), nullptr));
    ObjectStoreEntry* first = Named(u"one.txt");
    ObjectStoreEntry* second = Named(u"two.txt");
    ASSERT_EQ(OBSTORE_Create(first, TRUE), OBRSP_SUCCESS);
    // The first receive is still open and holds 15377, so the second has to go one lower, to
    // 15376.
    ASSERT_EQ(OBSTORE_Create(second, TRUE), OBRSP_SUCCESS);
    EXPECT_EQ(std::u16string(first->tempName), u"obp15377.tmp");
    EXPECT_EQ(std::u16string(second->tempName), u"obp15376.tmp");
    Write(first, "1");
    Write(second, "2");
    // Finished in the opposite order to their creation, which shows that each entry keeps its own
    // file and name.
    EXPECT_EQ(OBSTORE_FinishEntry(&second), OBRSP_SUCCESS);
    EXPECT_EQ(OBSTORE_FinishEntry(&first), OBRSP_SUCCESS);
    EXPECT_EQ(ReadFile(Join(kInbox, u"one.txt")), "1");
    EXPECT_EQ(ReadFile(Join(kInbox, u"two.txt")), "2");
}

TEST_F(ObexStoreTempNames, CreatedTwiceLeavesNoEarlierFile) {
    ObjectStoreEntry* entry = Named(u"again.txt");
    ASSERT_EQ(OBSTORE_Create(entry, TRUE), OBRSP_SUCCESS);
    Write(entry, "first try");
    // Creating again on the same entry starts afresh: the bytes of the first try must not be in
    // the finished file.
    ASSERT_EQ(OBSTORE_Create(entry, TRUE), OBRSP_SUCCESS);
    Write(entry, "second");
    EXPECT_EQ(OBSTORE_FinishEntry(&entry), OBRSP_SUCCESS);
    EXPECT_EQ(ReadFile(Join(kInbox, u"again.txt")), "second");
    // Both names are checked because the second create could take 15378 again, or 15377 if the
    // first file were still there when it chose.
    EXPECT_FALSE(Exists(Join(kInbox, u"obp15378.tmp")));
    EXPECT_FALSE(Exists(Join(kInbox, u"obp15377.tmp")));
}

TEST_F(ObexStoreTempNames, APeerCannotMakeOrEnterFoldersOfTemporaryNames) {
    ASSERT_TRUE(CreateDirectoryW(Join(kInbox, u"obp15379.tmp").c_str(), nullptr));
    const Snapshot before = TakeSnapshot();
    struct Case {
        std::u16string_view name;
        BYTE flags;
    };
    const Case cases[] = {
        {u"obp15378.tmp", 0},                    // would be made
        {u"OBP15378.TMP", 0},                    // any case
        {u"obp15300.tmp", 0},                    // the lowest of them
        {u"obp15379.tmp", OBSETPATH_NO_CREATE},  // exists already
        {u"Obp15379.Tmp", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        OBSTORE_BackToRoot();
        // Refused whether or not the folder exists, and in any letter case. OBSETPATH_NO_CREATE
        // shows that entering is refused too, not only making.
        EXPECT_EQ(SetPath(c.name, c.flags), OBRSP_UNAUTHORIZED);
        EXPECT_EQ(std::u16string(OBSTORE_CurrentFolder()), kInbox);
        // Without the existence check too.
        ASSERT_EQ(OBSTORE_ChangeFolder(std::u16string(c.name).c_str(), 26, TRUE, FALSE), OBRSP_SUCCESS);
        // OBSTORE_ChangeFolder takes the name, so the refusal comes from the commit. The 26 bytes
        // above are 12 characters and a terminator: 12 * 2 + 2.
        EXPECT_EQ(OBSTORE_CommitFolder(0, FALSE), OBRSP_UNAUTHORIZED);
        EXPECT_EQ(std::u16string(OBSTORE_CurrentFolder()), kInbox);
    }
    EXPECT_TRUE(Changes(before, TakeSnapshot()).empty());
    // Names just outside the range are folders like any other.
    EXPECT_EQ(SetPath(u"obp15380.tmp", 0), OBRSP_SUCCESS);
    // There is no return to the root in between, so each of these folders is made inside the one
    // before. 15299 and 15380 lie just outside the reserved 15300 to 15379.
    EXPECT_EQ(SetPath(u"obp15299.tmp", 0), OBRSP_SUCCESS);
    EXPECT_EQ(SetPath(u"obp15378.tmpx", 0), OBRSP_SUCCESS);
}

TEST_F(ObexStoreTempNames, APeerCannotDeleteOrFetchAnythingOfTemporaryNames) {
    ASSERT_TRUE(CreateDirectoryW(Join(kInbox, u"obp15378.tmp").c_str(), nullptr));
    // Written in lower case and asked for in upper case below, so the match has to ignore case.
    WriteFile(Join(kInbox, u"obp15379.tmp"), "a receive in progress");
    const Snapshot before = TakeSnapshot();
    for (std::u16string_view name : {u"obp15378.tmp", u"OBP15379.TMP"}) {
        SCOPED_TRACE(Utf8(name));
        ObjectStoreEntry* entry = Named(name);
        // The answer is the same as for a name that doesn't exist, although both are there. The
        // entry also has to be given back, or TearDown would report it.
        EXPECT_EQ(OBSTORE_EraseEntry(&entry, TRUE), OBRSP_NOT_FOUND);
        EXPECT_EQ(Send(name), "(refused 0x44)");
    }
    EXPECT_TRUE(Changes(before, TakeSnapshot()).empty());
}

}  // namespace
}  // namespace obstore_test
