// The owner names and the inbox folder read from the OBEX key: value names
// in any case, every copy bounded by its field and terminated, values the
// enumeration's buffers cannot hold never read.
#include <gtest/gtest.h>

#include <host_testing/device.h>

#include "catchbox_test_support.h"
#include "catchbox_text.h"
#include "owner_names.h"
#include "program_state.h"

namespace catchbox_test {
namespace {

// Stores exactly these bytes as a string value. WriteString always adds the terminator, so values
// without one or with an odd byte count have to come through here.
bool WriteRaw(const WCHAR* name, const std::vector<BYTE>& bytes) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kObexKey, 0, nullptr, 0, 0, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const bool ok =
        RegSetValueExW(key, name, 0, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

class CatchboxOwnerNames : public ::testing::Test {
protected:
    void SetUp() override {
        Owner() = OwnerNames{};
        ResetProgramState();
        // A known path is in place before each test, so that a value that was read can be told
        // from one that was passed over.
        CbCopy(App().inboxPath, kInboxUnits, u"\\default");
    }
    host_testing::TempDeviceRoot device;
};

TEST_F(CatchboxOwnerNames, AreReadInAnyCaseAndCutToTheirFields) {
    // 60 characters come back as 21 and the suffix's 40 as 19, since the last unit of each field
    // is kept for the terminator. The spelling of the names varies on purpose, as WriteOwnerNames
    // itself uses FirstName and the like.
    ASSERT_TRUE(WriteString(kObexKey, u"TITLE", std::u16string(60, u't')));
    ASSERT_TRUE(WriteString(kObexKey, u"firstname", u"Grace"));
    ASSERT_TRUE(WriteString(kObexKey, u"MiddleName", u"Brewster"));
    ASSERT_TRUE(WriteString(kObexKey, u"LastName", u"Hopper"));
    ASSERT_TRUE(WriteString(kObexKey, u"suffix", std::u16string(40, u's')));
    // The inbox folder is read in the same pass as the names, but ends up in App() and not in
    // Owner().
    ASSERT_TRUE(WriteString(kObexKey, u"obexinbox", u"\\Shared"));
    ReadOwnerNames();
    EXPECT_EQ(std::u16string(Owner().title), std::u16string(21, u't'));
    EXPECT_EQ(std::u16string(Owner().first), u"Grace");
    EXPECT_EQ(std::u16string(Owner().middle), u"Brewster");
    EXPECT_EQ(std::u16string(Owner().last), u"Hopper");
    EXPECT_EQ(std::u16string(Owner().suffix), std::u16string(19, u's'));
    EXPECT_EQ(std::u16string(App().inboxPath), u"\\Shared");
}

TEST_F(CatchboxOwnerNames, AValueWithoutTerminatorIsReadWithinItsBytes) {
    // 127 characters and an odd byte, no terminator: exactly the data buffer.
    std::vector<BYTE> bytes;
    // Each pair is one UTF-16 character, low byte first. 127 pairs make 254 bytes, and the lone
    // byte after them makes 255, half a character that must not reach the name.
    for (int i = 0; i < 127; ++i) bytes.insert(bytes.end(), {'a', 0});
    bytes.push_back('b');
    ASSERT_EQ(bytes.size(), 255u);
    ASSERT_TRUE(WriteRaw(u"FirstName", bytes));
    ReadOwnerNames();
    // 99 characters and the terminator fill the field, so the rest of the 127 is cut off.
    EXPECT_EQ(std::u16string(Owner().first), std::u16string(99, u'a'));
}

TEST_F(CatchboxOwnerNames, AValueTooLargeForTheBufferEndsTheReading) {
    // 201 characters and the terminator take 404 bytes, more than the 255 the data buffer holds,
    // so the path set in SetUp has to survive.
    ASSERT_TRUE(WriteString(kObexKey, u"ObexInbox", u"\\" + std::u16string(200, u'i')));
    ReadOwnerNames();
    EXPECT_EQ(std::u16string(App().inboxPath), u"\\default");
}

TEST_F(CatchboxOwnerNames, AreWrittenWithTheirTerminators) {
    CbCopy(Owner().first, kOwnerNameUnits, u"Ada");
    CbCopy(Owner().last, kOwnerNameUnits, u"Lovelace");
    // A value of another name under the same key, to show that writing the names leaves its
    // neighbours alone.
    ASSERT_TRUE(WriteString(kObexKey, u"Other", u"kept"));
    WriteOwnerNames();
    EXPECT_EQ(ReadString(kObexKey, u"FirstName"), u"Ada");
    EXPECT_EQ(ReadString(kObexKey, u"MiddleName"), u"");
    EXPECT_EQ(ReadString(kObexKey, u"LastName"), u"Lovelace");
    EXPECT_EQ(ReadString(kObexKey, u"Other"), u"kept");
}

}  // namespace
}  // namespace catchbox_test
