// The inbox root and the current folder: start-up from the registry, the
// chosen root, and remote SETPATH steps down, up and refused at the root.
#include "store_test_support.h"

namespace obstore_test {
namespace {

using ObexStoreInbox = StoreTest;
using ObexStoreSetPath = StoreTest;

// Copies the store's text into a string, so the checks compare characters and not pointers, and a
// value taken earlier can't change with a later step.
std::u16string Current() { return OBSTORE_CurrentFolder(); }

// Only checks: SetUp has already removed the registry key and run OBSTORE_SetupInbox, so this is
// the state every test starts from.
TEST_F(ObexStoreInbox, WithoutSettingsTheSharedFolderIsCreatedAndIsTheRoot) {
    EXPECT_EQ(std::u16string(OBSTORE_RootFolder()), kInbox);
    EXPECT_EQ(Current(), kInbox);
    EXPECT_TRUE(IsFolder(kInbox));
}

TEST_F(ObexStoreInbox, ObexInboxSettingChoosesTheRoot) {
    struct Case {
        const char* what;
        std::u16string_view setting;
        std::u16string_view root;
    };
    // One backslash and 127 letters make 128 characters, one over the limit.
    const std::u16string too_long = u"\\" + std::u16string(127, u'x');
    const Case cases[] = {
        {"a new folder is created", u"\\Inbox", u"\\Inbox"},
        {"a trailing backslash is dropped", u"\\Inbox\\", u"\\Inbox"},
        {"an existing folder", u"\\Windows", u"\\Windows"},
        {"a folder that cannot be created falls back to \\temp", u"\\no\\such\\parent", u"\\temp"},
        {"empty counts as missing", u"", kInbox},
        {"over 127 characters counts as missing", too_long, kInbox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The setting has to be in place before OBSTORE_SetupInbox runs. Each case overwrites the
        // one before. The two "missing" cases come after the \temp one, so they also show that
        // setup goes back to the shared folder and doesn't keep the previous root.
        SetObexSetting(u"ObexInbox", c.setting);
        OBSTORE_SetupInbox();
        EXPECT_EQ(std::u16string(OBSTORE_RootFolder()), c.root);
        EXPECT_EQ(Current(), c.root);
    }
}

TEST_F(ObexStoreInbox, ChooseRootRefusals) {
    ASSERT_TRUE(CreateDirectoryW(u"\\Data", nullptr));
    WriteFile(u"\\file.txt", "x");
    const std::u16string too_long = u"\\" + std::u16string(127, u'x');
    struct Case {
        const char* what;
        std::u16string_view path;
        BOOL accepted;
    };
    const Case cases[] = {
        {"an existing folder", u"\\Data", TRUE},  {"the file-system root, unchecked", u"\\", TRUE},
        {"no leading backslash", u"Data", FALSE}, {"a missing folder", u"\\Missing", FALSE},
        {"a file", u"\\file.txt", FALSE},         {"over 127 characters", too_long, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OBSTORE_SetupInbox();
        EXPECT_EQ(OBSTORE_ChooseRoot(std::u16string(c.path).c_str()), c.accepted);
        EXPECT_EQ(std::u16string(OBSTORE_RootFolder()), c.accepted ? c.path : kInbox);
    }
    EXPECT_FALSE(OBSTORE_ChooseRoot(nullptr));
}

TEST_F(ObexStoreInbox, ChooseRootIsRefusedBelowTheRootAndResetsTheCurrentFolder) {
    ASSERT_TRUE(CreateDirectoryW(u"\\Data", nullptr));
    // The length is in bytes: three characters make 6, here without a terminator. Flags of 0 in
    // the commit below let the missing folder be created.
    ASSERT_EQ(OBSTORE_ChangeFolder(u"sub", 6, TRUE, FALSE), OBRSP_SUCCESS);
    ASSERT_EQ(OBSTORE_CommitFolder(0, TRUE), OBRSP_SUCCESS);
    // \Data exists and would be accepted at the root; the refusal comes only from the current
    // folder being kInbox\sub.
    EXPECT_FALSE(OBSTORE_ChooseRoot(u"\\Data"));
    OBSTORE_BackToRoot();
    // Accepted with its trailing backslash, which is dropped from the stored root.
    EXPECT_TRUE(OBSTORE_ChooseRoot(u"\\Data\\"));
    EXPECT_EQ(std::u16string(OBSTORE_RootFolder()), u"\\Data");
    EXPECT_EQ(Current(), u"\\Data");
}

TEST_F(ObexStoreSetPath, DownUpAndRefusedAtTheRoot) {
    const std::u16string docs = Join(kInbox, u"docs");
    const std::u16string deeper = Join(docs, u"deeper");
    // SetPath runs a whole step, commit included, so the folder exists on disk once it returns.
    EXPECT_EQ(SetPath(u"docs", 0), OBRSP_SUCCESS);
    EXPECT_EQ(Current(), docs);
    EXPECT_TRUE(IsFolder(docs)) << "a missing folder is created";
    EXPECT_EQ(SetPath(u"deeper", 0), OBRSP_SUCCESS);
    EXPECT_EQ(Current(), deeper);
    // A back-up with no Name header: only the commit backs up.
    EXPECT_EQ(OBSTORE_CommitFolder(OBSETPATH_BACKUP, TRUE), OBRSP_SUCCESS);
    EXPECT_EQ(Current(), docs);
    EXPECT_EQ(OBSTORE_CommitFolder(OBSETPATH_BACKUP, TRUE), OBRSP_SUCCESS);
    EXPECT_EQ(Current(), kInbox);
    // The two back-ups above used up both levels, so this third one would leave the inbox. It is
    // refused and the current folder stays.
    EXPECT_EQ(OBSTORE_CommitFolder(OBSETPATH_BACKUP, TRUE), OBRSP_UNAUTHORIZED);
    EXPECT_EQ(Current(), kInbox);
    // Back-up and Name in one step: the sibling.
    ASSERT_EQ(SetPath(u"docs", 0), OBRSP_SUCCESS);
    // The step up happens first and the name is added to the result: kInbox\docs becomes kInbox,
    // then kInbox\other.
    EXPECT_EQ(SetPath(u"other", OBSETPATH_BACKUP), OBRSP_SUCCESS);
    EXPECT_EQ(Current(), Join(kInbox, u"other"));
    // Back-up with a Name at the root is refused and leaves the folder.
    OBSTORE_BackToRoot();
    // The first chunk already carries the back-up and is refused, so SetPath returns before the
    // name is sent.
    EXPECT_EQ(SetPath(u"docs", OBSETPATH_BACKUP), OBRSP_UNAUTHORIZED);
    EXPECT_EQ(Current(), kInbox);
}

TEST_F(ObexStoreSetPath, BackUpFromBelowTheFileSystemRoot) {
    ASSERT_TRUE(CreateDirectoryW(u"\\x", nullptr));
    ASSERT_TRUE(OBSTORE_ChooseRoot(u"\\"));
    ASSERT_EQ(SetPath(u"x", 0), OBRSP_SUCCESS);
    EXPECT_EQ(Current(), u"\\x");
    // The step up shows in the current folder at once, before any commit.
    EXPECT_EQ(OBSTORE_ChangeFolder(u"", 0, TRUE, TRUE), OBRSP_SUCCESS);
    EXPECT_EQ(Current(), u"\\");
    EXPECT_EQ(OBSTORE_CommitFolder(0, TRUE), OBRSP_SUCCESS);
    EXPECT_EQ(OBSTORE_ChangeFolder(u"", 0, TRUE, TRUE), OBRSP_UNAUTHORIZED);
}

TEST_F(ObexStoreSetPath, CommitOutcomes) {
    WriteFile(Join(kInbox, u"afile"), "x");
    struct Case {
        const char* what;
        std::u16string_view name;
        BYTE flags;
        BYTE result;
        bool entered;
    };
    // The order matters: the second case creates the folder that the third one enters without
    // leave to create. A refused or missing folder leaves the current folder at the inbox.
    const Case cases[] = {
        {"missing, do not create", u"missing", OBSETPATH_NO_CREATE, OBRSP_NOT_FOUND, false},
        {"missing, created", u"created", 0, OBRSP_SUCCESS, true},
        {"existing, do not create", u"created", OBSETPATH_NO_CREATE, OBRSP_SUCCESS, true},
        {"a file of that name", u"afile", 0, OBRSP_UNAUTHORIZED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OBSTORE_BackToRoot();
        EXPECT_EQ(SetPath(c.name, c.flags), c.result);
        EXPECT_EQ(Current(), c.entered ? Join(kInbox, c.name) : std::u16string(kInbox));
    }
    // OBSETPATH_NO_CREATE must not leave the folder behind even though the step failed.
    EXPECT_FALSE(Exists(Join(kInbox, u"missing")));
}

TEST_F(ObexStoreSetPath, NameSplitIntoChunksAndUndo) {
    EXPECT_EQ(OBSTORE_ChangeFolder(u"", 0, TRUE, FALSE), OBRSP_SUCCESS);
    // Two characters are 4 bytes and carry no terminator, so the name goes on in the next chunk:
    // "do" and "cs" make "docs".
    EXPECT_EQ(OBSTORE_ChangeFolder(u"do", 4, FALSE, FALSE), OBRSP_SUCCESS);
    EXPECT_EQ(OBSTORE_ChangeFolder(u"cs", 4, FALSE, FALSE), OBRSP_SUCCESS);
    EXPECT_EQ(OBSTORE_ChangeFolder(u"", 2, FALSE, FALSE), OBRSP_SUCCESS) << "the terminator alone";
    EXPECT_EQ(Current(), Join(kInbox, u"docs"));
    // Nothing was committed, so undoing drops the whole name and not just its last chunk.
    OBSTORE_UndoChangeFolder();
    EXPECT_EQ(Current(), kInbox);
}

TEST_F(ObexStoreSetPath, NameOfOnlyItsTerminatorStaysInTheFolder) {
    // SetPath sends 0 * 2 + 2 = 2 bytes here, the terminator alone, and the commit then applies to
    // the inbox itself.
    EXPECT_EQ(SetPath(u"", 0), OBRSP_SUCCESS);
    EXPECT_EQ(Current(), kInbox);
    // Still at the root: a back-up is refused.
    EXPECT_EQ(OBSTORE_CommitFolder(OBSETPATH_BACKUP, TRUE), OBRSP_UNAUTHORIZED);
}

TEST_F(ObexStoreSetPath, TraversalAndUnfitNamesAreRefusedWithNothingCreated) {
    const Snapshot before = TakeSnapshot();
    const std::u16string_view names[] = {
        u"..",        u".",     u"a\\..\\..\\b", u"\\Windows", u"a/b", u"../x",  u"c:",      u"a:b",
        u"tab\there", u"nl\nx", u"a*",           u"q?",        u"<x>", u"pipe|", u"quo\"te",
    };
    for (std::u16string_view name : names) {
        SCOPED_TRACE(Utf8(name));
        // Each name starts from the root, so a name wrongly accepted can't alter the result of the
        // next.
        OBSTORE_BackToRoot();
        EXPECT_EQ(SetPath(name, 0), OBRSP_UNAUTHORIZED);
        EXPECT_EQ(Current(), kInbox);
    }
    // A chunk that would make a folder name path-like.
    EXPECT_EQ(OBSTORE_ChangeFolder(u".", 2, TRUE, FALSE), OBRSP_UNAUTHORIZED);
    EXPECT_EQ(Current(), kInbox);
    EXPECT_EQ(OBSTORE_ChangeFolder(u"a", 2, TRUE, FALSE), OBRSP_SUCCESS);
    // The "a" before it was accepted but not committed. Refusing this chunk also drops that
    // pending part, so the current folder is the inbox again and no folder "a" is made.
    EXPECT_EQ(OBSTORE_ChangeFolder(u"\\..", 6, FALSE, FALSE), OBRSP_UNAUTHORIZED);
    EXPECT_EQ(Current(), kInbox);
    EXPECT_TRUE(Changes(before, TakeSnapshot()).empty());
}

TEST_F(ObexStoreSetPath, CurrentFolderIsBoundedTo127Characters) {
    // The root is 37 characters; a name that would pass 127 is refused whole.
    const std::u16string fits(127 - 38, u'f');
    // 90 characters: 37 for the root, 1 for the backslash and 90 give 128, one too many. The 89 of
    // the other name give exactly 127.
    const std::u16string over(127 - 37, u'o');
    EXPECT_EQ(SetPath(over, 0), OBRSP_UNAUTHORIZED);
    EXPECT_EQ(Current(), kInbox);
    EXPECT_EQ(SetPath(fits, 0), OBRSP_SUCCESS);
    EXPECT_EQ(Current().size(), 127u);
    // Already at the limit, so even one more character, with its backslash, is refused and the
    // folder entered before is kept.
    EXPECT_EQ(SetPath(u"x", 0), OBRSP_UNAUTHORIZED);
    EXPECT_EQ(Current().size(), 127u);
}

}  // namespace
}  // namespace obstore_test
