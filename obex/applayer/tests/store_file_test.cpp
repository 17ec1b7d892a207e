// Objects as files: received under a temporary name and moved into place,
// sent from the current folder, the owner's card and the default names,
// erased, and every name from a peer kept inside the current folder.
#include "store_test_support.h"

namespace obstore_test {
namespace {

using ObexStoreReceive = StoreTest;
using ObexStoreSend = StoreTest;
using ObexStoreErase = StoreTest;

// Where a receive into the inbox collects its data while the first temporary name is free. Tests
// look here for a leftover partial file.
const std::u16string kTemp = Join(kInbox, u"obp15378.tmp");

// Hands the text over as one block. The length is a WORD, so a block can hold at most 65535 bytes.
BYTE Store(ObjectStoreEntry* entry, std::string_view bytes) {
    return OBSTORE_StoreBlock(entry, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<WORD>(bytes.size()));
}

TEST_F(ObexStoreReceive, CreateWriteFinishAndReadBack) {
    ObjectStoreEntry* entry = Named(u"note.txt");
    entry->progressId = 9;
    // The announced size serves as the total in the progress calls; the data itself is counted in
    // bytesDone.
    entry->objectLength = 11;
    ASSERT_EQ(OBSTORE_Create(entry, TRUE), OBRSP_SUCCESS);
    EXPECT_EQ(entry->flags & OBSTORE_IN_CURRENT_FOLDER, OBSTORE_IN_CURRENT_FOLDER);
    EXPECT_EQ(Store(entry, "hello "), OBRSP_SUCCESS);
    EXPECT_EQ(Store(entry, "world"), OBRSP_SUCCESS);
    EXPECT_EQ(entry->bytesDone, 11u);
    EXPECT_EQ(OBSTORE_FinishEntry(&entry), OBRSP_SUCCESS);
    EXPECT_EQ(ReadFile(Join(kInbox, u"note.txt")), "hello world");
    EXPECT_FALSE(Exists(kTemp));
    // Each call carries the id, the bytes done and the total: one at creation with 0, then one
    // after each block, 6 and 11. Finishing adds none.
    const std::vector<Progress> expected = {{9, 0, 11}, {9, 6, 11}, {9, 11, 11}};
    EXPECT_EQ(ProgressCalls(), expected);

    // The calls pile up in one list, so it is emptied before the sending half.
    ProgressCalls().clear();
    EXPECT_EQ(Send(u"note.txt"), "hello world");
    const std::vector<Progress> sent = {{0, 0, 11}, {0, 11, 11}};
    EXPECT_EQ(ProgressCalls(), sent);
}

TEST_F(ObexStoreReceive, PartialObjectNeverStandsUnderItsNameAndTheOlderFileStaysUntilTheMove) {
    const std::u16string card = Join(kInbox, u"card.vcf");
    WriteFile(card, "older");
    ObjectStoreEntry* entry = Named(u"card.vcf");
    ASSERT_EQ(OBSTORE_Create(entry, TRUE), OBRSP_SUCCESS);
    ASSERT_EQ(Store(entry, "newer"), OBRSP_SUCCESS);
    // The data goes to the temporary file. Until FinishEntry moves it, a reader of card.vcf still
    // gets the old content whole.
    EXPECT_EQ(ReadFile(card), "older");
    EXPECT_TRUE(Exists(kTemp));
    EXPECT_EQ(OBSTORE_FinishEntry(&entry), OBRSP_SUCCESS);
    EXPECT_EQ(ReadFile(card), "newer");
    EXPECT_FALSE(Exists(kTemp));
}

TEST_F(ObexStoreReceive, AbortedObjectLeavesNoPartialFileAndKeepsTheOlderOne) {
    const std::u16string card = Join(kInbox, u"card.vcf");
    WriteFile(card, "older");
    // Taken before the receive begins, so the comparison also catches a leftover temporary file.
    const Snapshot before = TakeSnapshot();
    ObjectStoreEntry* entry = Named(u"card.vcf");
    ASSERT_EQ(OBSTORE_Create(entry, TRUE), OBRSP_SUCCESS);
    ASSERT_EQ(Store(entry, "half a ca"), OBRSP_SUCCESS);
    EXPECT_EQ(OBSTORE_EraseEntry(&entry, TRUE), OBRSP_SUCCESS);
    EXPECT_EQ(entry, nullptr);
    EXPECT_TRUE(Changes(before, TakeSnapshot()).empty());
    EXPECT_EQ(ReadFile(card), "older");
}

TEST_F(ObexStoreReceive, ErasingAFailedReceiveKeepsTheFileOfItsName) {
    const std::u16string keep = Join(kInbox, u"keep.txt");
    WriteFile(keep, "kept");
    // Taking both temporary names is how the test makes an otherwise good create fail.
    const WCHAR* first = OBSTORE_TakeTempName();
    const WCHAR* second = OBSTORE_TakeTempName();
    ObjectStoreEntry* entry = Named(u"keep.txt");
    EXPECT_EQ(OBSTORE_Create(entry, TRUE), OBRSP_NOT_FOUND) << "no temporary name left";
    // A plain delete request for this name would remove the file. An entry whose create was tried
    // must not, or a failed upload would destroy the owner's older file.
    EXPECT_EQ(OBSTORE_EraseEntry(&entry, TRUE), OBRSP_NOT_FOUND);
    EXPECT_EQ(ReadFile(keep), "kept");
    OBSTORE_ReleaseTempName(first);
    OBSTORE_ReleaseTempName(second);
}

TEST_F(ObexStoreReceive, NamelessObjectsGetNamesOfTheirOwn) {
    EXPECT_EQ(Receive(u"", "first"), OBRSP_SUCCESS);
    ObjectStoreEntry* entry = OBSTORE_TakeEntry();
    ASSERT_EQ(OBSTORE_Create(entry, TRUE), OBRSP_SUCCESS);
    Store(entry, "second");
    // FinishEntry clears entry. The second pointer still reads the name the store chose, which
    // stays in the slot until it is taken again.
    ObjectStoreEntry* finished = entry;
    EXPECT_EQ(OBSTORE_FinishEntry(&entry), OBRSP_SUCCESS);
    EXPECT_EQ(std::u16string(finished->name), u"obp15381.tmp");
    EXPECT_EQ(finished->flags & OBSTORE_NAMED_BY_STORE, OBSTORE_NAMED_BY_STORE);
    // 15378 and 15379 are the two temporary names, so nameless objects are numbered from 15380
    // upwards and cannot collide with a running receive.
    EXPECT_EQ(ReadFile(Join(kInbox, u"obp15380.tmp")), "first");
    EXPECT_EQ(ReadFile(Join(kInbox, u"obp15381.tmp")), "second");
    EXPECT_FALSE(Exists(kTemp));
}

TEST_F(ObexStoreReceive, NameArrivingAfterTheFirstBlock) {
    ObjectStoreEntry* entry = OBSTORE_TakeEntry();
    // With no name yet, the create still succeeds and the body goes to the temporary file. The
    // final name is only needed at the move in FinishEntry.
    ASSERT_EQ(OBSTORE_Create(entry, TRUE), OBRSP_SUCCESS);
    Store(entry, "body");
    // A name may come in parts, which are joined in the order they arrive.
    OBSTORE_ExtendName(entry, u"late", 0);
    OBSTORE_ExtendName(entry, u".txt", 0);
    EXPECT_EQ(OBSTORE_FinishEntry(&entry), OBRSP_SUCCESS);
    EXPECT_EQ(ReadFile(Join(kInbox, u"late.txt")), "body");
}

TEST_F(ObexStoreReceive, TemporaryNamesAreNotTakenByObjects) {
    // The next receive would write over such an object.
    EXPECT_EQ(Receive(u"OBP15378.TMP", "mine"), OBRSP_NOT_FOUND);
    // Both temporary names are reserved, whether or not a receive is using them, and the capitals
    // above show that case makes no difference.
    EXPECT_EQ(Receive(u"obp15379.tmp", "mine"), OBRSP_NOT_FOUND);
    ObjectStoreEntry* entry = OBSTORE_TakeEntry();
    ASSERT_EQ(OBSTORE_Create(entry, TRUE), OBRSP_SUCCESS);
    Store(entry, "late");
    OBSTORE_ExtendName(entry, u"obp15378.tmp", 0);
    // When the name comes after the body, the check can only happen at the move. The answer is
    // then 0x41 instead of 0x44, and the collected data is deleted.
    EXPECT_EQ(OBSTORE_FinishEntry(&entry), OBRSP_UNAUTHORIZED);
    EXPECT_FALSE(Exists(kTemp));
    EXPECT_FALSE(Exists(Join(kInbox, u"obp15379.tmp")));
}

TEST_F(ObexStoreReceive, MoveOntoAFolderFailsAndKeepsTheFolder) {
    const std::u16string folder = Join(kInbox, u"docs");
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    // The data arrives in full and only the move fails. The error therefore comes from
    // FinishEntry, which also has to clear away the temporary file.
    EXPECT_EQ(Receive(u"docs", "x"), OBRSP_UNAUTHORIZED);
    EXPECT_TRUE(IsFolder(folder));
    EXPECT_FALSE(Exists(kTemp));
}

TEST_F(ObexStoreReceive, LocalNameIsCutToItsLastComponent) {
    ASSERT_TRUE(CreateDirectoryW(u"\\Data", nullptr));
    ObjectStoreEntry* entry = Named(u"a\\b/c.txt");
    OBSTORE_SetFolder(entry, u"\\Data");
    // FALSE marks a request of the local side: folders in the name are cut off at either kind of
    // slash and the entry's own folder is used. From a peer (TRUE) such a name is refused, not
    // cut.
    ASSERT_EQ(OBSTORE_Create(entry, FALSE), OBRSP_SUCCESS);
    EXPECT_EQ(std::u16string(entry->name), u"c.txt");
    // The temporary file lies in the target folder, not in the inbox, so the last step is a rename
    // within one folder.
    EXPECT_TRUE(Exists(u"\\Data\\obp15378.tmp"));
    Store(entry, "c");
    EXPECT_EQ(OBSTORE_FinishEntry(&entry), OBRSP_SUCCESS);
    EXPECT_EQ(ReadFile(u"\\Data\\c.txt"), "c");
}

TEST_F(ObexStoreReceive, DefaultObjectLandsInTheFileSystemRoot) {
    ObjectStoreEntry* entry = OBSTORE_TakeEntry();
    OBSTORE_NameByDefault(entry);
    // No folder was set, so a local create falls back to the root of the file system.
    ASSERT_EQ(OBSTORE_Create(entry, FALSE), OBRSP_SUCCESS);
    Store(entry, "BEGIN:VCARD");
    EXPECT_EQ(OBSTORE_FinishEntry(&entry), OBRSP_SUCCESS);
    EXPECT_EQ(ReadFile(u"\\$bizcard.vcf"), "BEGIN:VCARD");
}

TEST_F(ObexStoreReceive, CreateInFolderKeepsTheFolderForErase) {
    ASSERT_TRUE(CreateDirectoryW(u"\\Data", nullptr));
    // A file of the same name in the root. An erase that had lost the entry's folder would hit
    // this one.
    WriteFile(u"\\c.txt", "unrelated");
    ObjectStoreEntry* entry = Named(u"c.txt");
    ASSERT_EQ(OBSTORE_CreateInFolder(entry, u"\\Data"), OBRSP_SUCCESS);
    EXPECT_EQ(std::u16string(entry->folder), u"\\Data\\");
    EXPECT_TRUE(Exists(u"\\Data\\obp15378.tmp"));
    // The erase removes the temporary file of the unfinished receive from \Data.
    EXPECT_EQ(OBSTORE_EraseEntry(&entry, FALSE), OBRSP_SUCCESS);
    EXPECT_EQ(ReadFile(u"\\c.txt"), "unrelated");
    EXPECT_FALSE(Exists(u"\\Data\\obp15378.tmp"));

    entry = Named(u"c.txt");
    // The folder is accepted with or without its closing backslash.
    ASSERT_EQ(OBSTORE_CreateInFolder(entry, u"\\Data\\"), OBRSP_SUCCESS);
    Store(entry, "fetched");
    EXPECT_EQ(OBSTORE_FinishEntry(&entry), OBRSP_SUCCESS);
    EXPECT_EQ(ReadFile(u"\\Data\\c.txt"), "fetched");

    entry = Named(u"c.txt");
    // A missing folder is not created. The entry stays marked as receiving but has no file, and
    // finishing it merely gives it back.
    EXPECT_EQ(OBSTORE_CreateInFolder(entry, u"\\Missing"), OBRSP_NOT_FOUND);
    EXPECT_EQ(entry->flags, OBSTORE_RECEIVING);
    OBSTORE_FinishEntry(&entry);
}

TEST_F(ObexStoreReceive, ShortWriteAndMissingFile) {
    ObjectStoreEntry* entry = Named(u"x.txt");
    // Nothing was created or opened, so there is no file to write to and the block is refused.
    EXPECT_EQ(Store(entry, "no file"), OBRSP_UNAUTHORIZED);
    EXPECT_EQ(OBSTORE_StoreBlock(nullptr, nullptr, 0), OBRSP_UNAUTHORIZED);
    // Finishing an entry that never had a file succeeds and leaves no empty file under its name.
    EXPECT_EQ(OBSTORE_FinishEntry(&entry), OBRSP_SUCCESS);
    EXPECT_FALSE(Exists(Join(kInbox, u"x.txt")));
}

TEST_F(ObexStoreSend, OpenMeasuresAndReadsExactly) {
    WriteFile(Join(kInbox, u"data.bin"), "0123456789");
    ObjectStoreEntry* entry = Named(u"data.bin");
    ASSERT_EQ(OBSTORE_Open(entry, TRUE), OBRSP_SUCCESS);
    EXPECT_EQ(OBSTORE_EntryLength(entry), 10u);
    BYTE buffer[8];
    EXPECT_EQ(OBSTORE_FetchBlock(entry, buffer, 8), OBRSP_SUCCESS);
    // A fetch delivers the full count or fails: after 8 of the 10 bytes, another 8 cannot be met.
    // Callers have to size their last block from OBSTORE_EntryLength.
    EXPECT_EQ(OBSTORE_FetchBlock(entry, buffer, 8), OBRSP_UNAUTHORIZED) << "only 2 bytes were left";
    EXPECT_EQ(OBSTORE_FinishEntry(&entry), OBRSP_SUCCESS);
    EXPECT_EQ(ReadFile(Join(kInbox, u"data.bin")), "0123456789") << "sending leaves the file";
}

TEST_F(ObexStoreSend, MissingNamesAndFolders) {
    ASSERT_TRUE(CreateDirectoryW(Join(kInbox, u"docs").c_str(), nullptr));
    EXPECT_EQ(Send(u"missing.txt"), "(refused 0x44)");
    // A folder cannot be fetched as an object and is answered like a missing file.
    EXPECT_EQ(Send(u"docs"), "(refused 0x44)");
}

TEST_F(ObexStoreSend, NamelessRequestWithoutTypeSendsIndexTxt) {
    WriteFile(Join(kInbox, u"index.txt"), "the index");
    ObjectStoreEntry* entry = OBSTORE_TakeEntry();
    // This type is neither the listing nor the card, so it has no say and the store falls back to
    // index.txt.
    OBSTORE_ExtendType(entry, u"text/plain");
    ASSERT_EQ(OBSTORE_Open(entry, TRUE), OBRSP_SUCCESS);
    EXPECT_EQ(std::u16string(entry->name), u"index.txt");
    EXPECT_EQ(entry->flags, OBSTORE_NAMED_BY_STORE | OBSTORE_IN_CURRENT_FOLDER);
    EXPECT_EQ(OBSTORE_FinishEntry(&entry), OBRSP_SUCCESS);
}

TEST_F(ObexStoreSend, ClientSendsFromTheEntrysFolder) {
    WriteFile(u"\\Windows\\John.vcf", "card");
    ObjectStoreEntry* entry = Named(u"John.vcf");
    OBSTORE_SetFolder(entry, u"Windows");
    // A local open looks in the entry's folder, here below the file system root, and does not set
    // the current-folder flag.
    ASSERT_EQ(OBSTORE_Open(entry, FALSE), OBRSP_SUCCESS);
    EXPECT_EQ(OBSTORE_EntryLength(entry), 4u);
    EXPECT_EQ(entry->flags & OBSTORE_IN_CURRENT_FOLDER, 0);
    EXPECT_EQ(OBSTORE_FinishEntry(&entry), OBRSP_SUCCESS);
}

TEST_F(ObexStoreSend, OwnerCardIsFoundByTheOwnerNames) {
    // Three of these make a path too long for an entry's name: 9 for "\Windows\", 120 for the
    // names, 2 blanks and 4 for ".vcf" are 135 characters, while a name holds 127.
    const std::u16string forty(40, u'n');
    struct Case {
        const char* what;
        std::u16string_view first, middle, last;
        std::u16string_view path;  // empty: refused
    };
    // The card's path is built from the names that are not empty, joined by single blanks. No
    // names at all give "\Windows\.vcf".
    const Case cases[] = {
        {"no names", u"", u"", u"", u"\\Windows\\.vcf"},
        {"first name", u"John", u"", u"", u"\\Windows\\John.vcf"},
        {"first and last", u"John", u"", u"Smith", u"\\Windows\\John Smith.vcf"},
        {"last only", u"", u"", u"Smith", u"\\Windows\\Smith.vcf"},
        {"all three", u"John", u"Q", u"Smith", u"\\Windows\\John Q Smith.vcf"},
        {"non-ASCII", u"J\u00fcrgen", u"", u"M\u00fcller", u"\\Windows\\J\u00fcrgen M\u00fcller.vcf"},
        {"a name leading out of \\Windows", u"..\\My Documents\\secret", u"", u"", u""},
        {"a name the file system cannot hold", u"a:b", u"", u"", u""},
        {"names too long for a path", forty, forty, forty, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three values are written in each round, so that no name is left over from the case
        // before.
        SetObexSetting(u"FirstName", c.first);
        SetObexSetting(u"MiddleName", c.middle);
        SetObexSetting(u"LastName", c.last);
        // The file contains its own path, so the body fetched below proves which card was opened.
        if (!c.path.empty()) WriteFile(c.path, Utf8(c.path));
        // This is the file that the name leading out of \Windows would reach. It exists, so the
        // refusal comes from the name and not from a missing file.
        WriteFile(u"\\My Documents\\secret.vcf", "secret");
        ObjectStoreEntry* entry = OBSTORE_TakeEntry();
        // In capitals, as the card type is matched without regard to case.
        OBSTORE_ExtendType(entry, u"TEXT/X-VCARD");
        BYTE opened = OBSTORE_Open(entry, TRUE);
        if (c.path.empty()) {
            EXPECT_EQ(opened, OBRSP_NOT_FOUND);
            EXPECT_EQ(entry->file, nullptr);
        } else {
            ASSERT_EQ(opened, OBRSP_SUCCESS);
            // For the owner's card the entry's name holds the whole path, since the card lies
            // outside the current folder.
            EXPECT_EQ(std::u16string(entry->name), c.path);
            EXPECT_EQ(entry->flags, OBSTORE_NAMED_BY_STORE) << "the in-current-folder request is dropped";
            std::string body(OBSTORE_EntryLength(entry), '\0');
            OBSTORE_FetchBlock(entry, reinterpret_cast<BYTE*>(body.data()), static_cast<WORD>(body.size()));
            EXPECT_EQ(body, Utf8(c.path));
        }
        OBSTORE_FinishEntry(&entry);
    }
}

TEST_F(ObexStoreSend, OwnerCardWithoutTheObexKey) {
    // No key is created here, and a missing key must act like three empty names.
    WriteFile(u"\\Windows\\.vcf", "nameless card");
    EXPECT_EQ(Send(u"", u"text/x-vCard"), "nameless card");
}

TEST_F(ObexStoreErase, DeletesFilesAndEmptyFoldersOfThatName) {
    WriteFile(Join(kInbox, u"old.txt"), "x");
    ASSERT_TRUE(CreateDirectoryW(Join(kInbox, u"empty").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(Join(kInbox, u"full").c_str(), nullptr));
    WriteFile(Join(Join(kInbox, u"full"), u"f.txt"), "x");
    struct Case {
        std::u16string_view name;
        BYTE result;
        // Whether the name is absent afterwards, which also holds for missing.txt, where the
        // delete itself fails.
        bool gone;
    };
    // A folder is removed only when empty. "full" still holds f.txt, so it stays and the answer is
    // 0x44.
    const Case cases[] = {
        {u"old.txt", OBRSP_SUCCESS, true},
        {u"empty", OBRSP_SUCCESS, true},
        {u"full", OBRSP_NOT_FOUND, false},
        {u"missing.txt", OBRSP_NOT_FOUND, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        ObjectStoreEntry* entry = Named(c.name);
        EXPECT_EQ(OBSTORE_EraseEntry(&entry, TRUE), c.result);
        // The entry goes back to the pool and the pointer is cleared even when nothing was
        // deleted.
        EXPECT_EQ(entry, nullptr);
        EXPECT_EQ(Exists(Join(kInbox, c.name)), !c.gone);
    }
}

TEST_F(ObexStoreErase, EmptyNameTouchesNothing) {
    const Snapshot before = TakeSnapshot();
    ObjectStoreEntry* entry = OBSTORE_TakeEntry();
    // The inbox is empty here, so removing it as a folder would succeed. Only the check for an
    // empty name prevents that.
    EXPECT_EQ(OBSTORE_EraseEntry(&entry, TRUE), OBRSP_NOT_FOUND);
    EXPECT_TRUE(IsFolder(kInbox)) << "the empty shared folder is not removed";
    EXPECT_TRUE(Changes(before, TakeSnapshot()).empty());
    EXPECT_EQ(OBSTORE_EraseEntry(nullptr, TRUE), OBRSP_NOT_FOUND);
}

// Names a peer may send; none of them may create, read or delete anything
// outside the current folder.
struct PeerName {
    std::u16string_view name;
    BYTE result;  // 0x41 for a path-like name, 0x44 for one the file system cannot hold
};
// Names with a slash or backslash, and the two dot names, are answered 0x41 even where the target
// exists inside the folder, like "docs\inner.txt". Names with a colon, a wildcard, a quote, an
// angle bracket, a bar or a control character are answered 0x44.
constexpr PeerName kBadPeerNames[] = {
    {u"..", OBRSP_UNAUTHORIZED},
    {u".", OBRSP_UNAUTHORIZED},
    {u"a\\..\\..\\b", OBRSP_UNAUTHORIZED},
    {u"..\\secret.txt", OBRSP_UNAUTHORIZED},
    {u"\\Windows\\secret.txt", OBRSP_UNAUTHORIZED},
    {u"a/b", OBRSP_UNAUTHORIZED},
    {u"../secret.txt", OBRSP_UNAUTHORIZED},
    {u"docs\\inner.txt", OBRSP_UNAUTHORIZED},
    {u"c:", OBRSP_NOT_FOUND},
    {u"COM1:", OBRSP_NOT_FOUND},
    {u"x:secret.txt", OBRSP_NOT_FOUND},
    {u"tab\there", OBRSP_NOT_FOUND},
    {u"bell\a", OBRSP_NOT_FOUND},
    {u"*", OBRSP_NOT_FOUND},
    {u"what?", OBRSP_NOT_FOUND},
    {u"<x>", OBRSP_NOT_FOUND},
    {u"a|b", OBRSP_NOT_FOUND},
    {u"\"q\"", OBRSP_NOT_FOUND},
};

// Puts files outside the peer's folder that an escaping name could reach, moves the peer into
// "docs", and records the whole state. Each test then compares against that record.
class ObexStoreTraversalFixture : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The same file name in several places, each with its own content, so a file that was
        // changed or sent can be told from the others.
        WriteFile(u"\\Windows\\secret.txt", "windows secret");
        WriteFile(u"\\My Documents\\secret.txt", "documents secret");
        WriteFile(u"\\secret.txt", "root secret");
        WriteFile(u"\\b", "root b");
        ASSERT_TRUE(CreateDirectoryW(Join(kInbox, u"docs").c_str(), nullptr));
        WriteFile(Join(Join(kInbox, u"docs"), u"inner.txt"), "inner");
        // The peer is one level down, so ".." would still be inside the root.
        ASSERT_EQ(OBSTORE_ChangeFolder(u"docs", 8, TRUE, FALSE), OBRSP_SUCCESS);
        ASSERT_EQ(OBSTORE_CommitFolder(0, TRUE), OBRSP_SUCCESS);
        // Taken last, after the folder change, so that none of the preparation counts as a change.
        before_ = TakeSnapshot();
    }
    // Compares with an empty list instead of testing empty(), so a failure prints what changed.
    void ExpectNothingChanged() { EXPECT_EQ(Changes(before_, TakeSnapshot()), std::vector<std::string>{}); }

    Snapshot before_;
};

TEST_F(ObexStoreTraversalFixture, PutIsRefusedWithNothingCreated) {
    for (const PeerName& c : kBadPeerNames) {
        SCOPED_TRACE(Utf8(c.name));
        ObjectStoreEntry* entry = Named(c.name);
        EXPECT_EQ(OBSTORE_Create(entry, TRUE), c.result);
        EXPECT_EQ(entry->file, nullptr);
        // Cleaning up after the refusal must not delete by the bad name either, so the snapshot is
        // compared after this call.
        OBSTORE_EraseEntry(&entry, TRUE);
        ExpectNothingChanged();
    }
}

TEST_F(ObexStoreTraversalFixture, NameArrivingAfterTheBodyIsRefusedAtFinish) {
    for (const PeerName& c : kBadPeerNames) {
        SCOPED_TRACE(Utf8(c.name));
        ObjectStoreEntry* entry = OBSTORE_TakeEntry();
        // The name is not known yet, so the create and the block succeed and the data really is on
        // the device when the bad name arrives.
        ASSERT_EQ(OBSTORE_Create(entry, TRUE), OBRSP_SUCCESS);
        Store(entry, "planted");
        OBSTORE_ExtendName(entry, std::u16string(c.name).c_str(), 0);
        // All these names give 0x41 here, including those that a create answers with 0x44, so the
        // table's result is not used.
        EXPECT_EQ(OBSTORE_FinishEntry(&entry), OBRSP_UNAUTHORIZED);
        ExpectNothingChanged();
    }
}

TEST_F(ObexStoreTraversalFixture, GetIsRefusedWithNothingRead) {
    for (const PeerName& c : kBadPeerNames) {
        SCOPED_TRACE(Utf8(c.name));
        // Send gives the body when the request succeeds, so a name that got through would show the
        // content of the file it reached.
        EXPECT_EQ(Send(c.name), "(refused 0x" + std::string(c.result == OBRSP_UNAUTHORIZED ? "41" : "44") + ")");
    }
    ExpectNothingChanged();
}

TEST_F(ObexStoreTraversalFixture, DeleteIsRefusedWithNothingDeleted) {
    for (const PeerName& c : kBadPeerNames) {
        SCOPED_TRACE(Utf8(c.name));
        ObjectStoreEntry* entry = Named(c.name);
        // Deleting uses the same two answers as creating and fetching, and the entry is given back
        // in each round, which keeps the pool of two from running out.
        EXPECT_EQ(OBSTORE_EraseEntry(&entry, TRUE), c.result);
        ExpectNothingChanged();
    }
}

TEST_F(ObexStoreTraversalFixture, SameNamesAreServedInsideTheFolder) {
    // The fit names of the fixture's folder still work.
    EXPECT_EQ(Send(u"inner.txt"), "inner");
    EXPECT_EQ(Receive(u"new.txt", "n"), OBRSP_SUCCESS);
    EXPECT_EQ(ReadFile(Join(Join(kInbox, u"docs"), u"new.txt")), "n");
}

}  // namespace
}  // namespace obstore_test
