// Version information of the device's modules: the block, the queries the
// platform answers, and what it refuses.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/version_block.h"

namespace {

// Returns the whole block, or an empty vector when either call fails.
std::vector<uint8_t> ReadBlock(const WCHAR* file) {
    // Starts at a non-zero value so that the check below proves the call writes 0 to it.
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeW(file, &handle);
    EXPECT_EQ(0u, handle);
    std::vector<uint8_t> block(size);
    // A size of zero ends the test before the second call is made.
    if (size == 0 || !GetFileVersionInfoW(file, 0, size, block.data())) block.clear();
    return block;
}

std::u16string Text(const std::vector<uint8_t>& block, const WCHAR* path, UINT* length = nullptr) {
    void* value = nullptr;
    UINT len = 0;
    if (!VerQueryValueW(block.data(), path, &value, &len)) return u"<none>";
    if (length != nullptr) *length = len;
    return std::u16string(static_cast<const WCHAR*>(value));
}

TEST(HostVersion, FixedPartOfAModule) {
    const auto block = ReadBlock(u"\\Windows\\ResSample.dll");
    ASSERT_FALSE(block.empty());
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
    ASSERT_EQ(sizeof(VS_FIXEDFILEINFO), length);
    VS_FIXEDFILEINFO fixed;
    // Copied out, so the test does not depend on how the block is aligned.
    std::memcpy(&fixed, value, sizeof(fixed));
    EXPECT_EQ(static_cast<DWORD>(VS_FFI_SIGNATURE), fixed.dwSignature);
    EXPECT_EQ(0x00010002u, fixed.dwFileVersionMS);  // 1.2
    EXPECT_EQ(0x00030004u, fixed.dwFileVersionLS);  // .3.4
    EXPECT_EQ(0x00010002u, fixed.dwProductVersionMS);
    EXPECT_EQ(0u, fixed.dwProductVersionLS);
    EXPECT_EQ(static_cast<DWORD>(VFT_DLL), fixed.dwFileType);
    // The bare name finds the same module.
    EXPECT_EQ(block, ReadBlock(u"ResSample.dll"));
}

TEST(HostVersion, TranslationsAndTexts) {
    const auto block = ReadBlock(u"\\Windows\\ResSample.dll");
    ASSERT_FALSE(block.empty());
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
    // One pair of words, language and code page. 0x0409 and 1200 (0x04B0) together spell the table
    // name 040904B0 used below.
    ASSERT_EQ(4u, length);
    WORD words[2];
    std::memcpy(words, value, sizeof(words));
    EXPECT_EQ(0x0409, words[0]);
    EXPECT_EQ(1200, words[1]);

    UINT chars = 0;
    EXPECT_EQ(u"Resource sample", Text(block, u"\\StringFileInfo\\040904B0\\FileDescription", &chars));
    // "Resource sample" has 15 characters, and the NUL makes 16. The length counts characters, not
    // bytes.
    EXPECT_EQ(16u, chars) << "characters with the NUL";
    EXPECT_EQ(u"1.2.3.4", Text(block, u"\\stringfileinfo\\040904b0\\FILEVERSION")) << "names compare without case";

    const WCHAR* missing[] = {
        u"\\StringFileInfo\\040904B0\\ProductName",  // no such value
        u"\\StringFileInfo\\040704B0\\FileVersion",  // no such table
        u"\\VarFileInfo",                            // a node without a value
        u"\\Nothing",
    };
    for (const WCHAR* path : missing) {
        SCOPED_TRACE(std::string(path, path + std::char_traits<char16_t>::length(path)));
        // Points at something real, so the null check below proves that a failed query clears it.
        value = &length;
        EXPECT_FALSE(VerQueryValueW(block.data(), path, &value, &length));
        EXPECT_EQ(nullptr, value);
        EXPECT_EQ(0u, length);
    }
}

TEST(HostVersion, Errors) {
    struct Row {
        const WCHAR* file;
        DWORD error;
    };
    const Row rows[] = {
        {u"\\Windows\\NoSuchModule.dll", ERROR_FILE_NOT_FOUND},
        {u"ResSampleRes.dll", ERROR_RESOURCE_TYPE_NOT_FOUND},  // resources, but no version
        {u"", ERROR_INVALID_PARAMETER},
        {nullptr, ERROR_INVALID_PARAMETER},
    };
    // Both calls must report the same error for the same file, so the last error is cleared before
    // each of them.
    for (const auto& row : rows) {
        SetLastError(0);
        DWORD handle = 0;
        EXPECT_EQ(0u, GetFileVersionInfoSizeW(row.file, &handle));
        EXPECT_EQ(row.error, GetLastError());
        // The size does not matter here: each row must fail with its own error, not with one about
        // the buffer.
        BYTE buffer[8];
        SetLastError(0);
        EXPECT_FALSE(GetFileVersionInfoW(row.file, 0, sizeof(buffer), buffer));
        EXPECT_EQ(row.error, GetLastError());
    }
    // A buffer short of the block is refused whole: a cut block could not be
    // queried safely.
    const DWORD size = GetFileVersionInfoSizeW(u"ResSample.dll", nullptr);
    ASSERT_GT(size, 8u);
    // One byte short, and filled with a pattern so that a write to its start would show.
    std::vector<uint8_t> short_buffer(size - 1, 0xAB);
    SetLastError(0);
    EXPECT_FALSE(GetFileVersionInfoW(u"ResSample.dll", 0, size - 1, short_buffer.data()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(0xAB, short_buffer[0]);
}

// ---- Malformed blocks ------------------------------------------------------------------

// Builds a node: length, value length, type, key, padding, value, padding, children.
std::vector<uint8_t> Node(std::u16string_view key, const std::vector<uint8_t>& value, bool text,
                          const std::vector<uint8_t>& children = {}) {
    // Room for the three header words. They are filled in last, once the total length is known.
    std::vector<uint8_t> out(6);
    for (char16_t c : key) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    while (out.size() % 4) out.push_back(0);
    // The value is padded only when children follow, so a node without children ends right at its
    // value.
    out.insert(out.end(), value.begin(), value.end());
    while (out.size() % 4 && !children.empty()) out.push_back(0);
    out.insert(out.end(), children.begin(), children.end());
    // Covers the children too, which is how a reader knows where the node ends.
    const uint16_t length = static_cast<uint16_t>(out.size());
    // Text is counted in characters, binary in bytes: the four bytes of "x" and its NUL are stored
    // as 2.
    const uint16_t value_length = static_cast<uint16_t>(text ? value.size() / 2 : value.size());
    std::memcpy(out.data(), &length, 2);
    std::memcpy(out.data() + 2, &value_length, 2);
    out[4] = text ? 1 : 0;
    return out;
}

bool Finds(const std::vector<uint8_t>& block, std::u16string_view path) {
    host::resources::VersionValue value;
    return host::resources::FindVersionValue(block.data(), block.size(), path, &value);
}

TEST(HostVersion, MalformedBlocksAnswerNothing) {
    const std::vector<uint8_t> name = {u'x', 0, 0, 0};
    // The child takes 6 + 10 + 4 = 20 bytes. The root has 20 of its own before it, so the good
    // block is 40 bytes long with the child at offset 20.
    const auto child = Node(u"Name", name, true);
    const auto good = Node(u"Root", {1, 2, 3, 4}, false, child);
    // The untouched block must work, so that each refusal below is due to its one change.
    ASSERT_TRUE(Finds(good, u"\\Name"));

    auto claims_more = good;  // the root claims more than there is
    // Claims 44 bytes of a 40-byte block.
    claims_more[0] = static_cast<uint8_t>(good.size() + 4);
    EXPECT_FALSE(Finds(claims_more, u"\\"));

    auto child_overruns = good;  // a child runs past its parent
    const size_t child_at = good.size() - child.size();
    // The child now claims 28 bytes from offset 20, which ends at 48, past the root's 40.
    child_overruns[child_at] = static_cast<uint8_t>(child.size() + 8);
    EXPECT_FALSE(Finds(child_overruns, u"\\Name"));

    auto value_overruns = good;  // a value runs past its node
    // 200 characters of text are 400 bytes, where the node has four left.
    value_overruns[child_at + 2] = 200;
    EXPECT_FALSE(Finds(value_overruns, u"\\Name"));

    auto zero_child = good;  // a child of length 0 cannot be stepped over
    zero_child[child_at] = 0;
    EXPECT_FALSE(Finds(zero_child, u"\\Name"));

    // The length of 8 is honest: six header bytes and one key unit, with no room left for a
    // terminator.
    std::vector<uint8_t> unterminated = {8, 0, 0, 0, 0, 0, u'R', 0};  // a key with no NUL
    EXPECT_FALSE(Finds(unterminated, u"\\"));
    EXPECT_FALSE(Finds({}, u"\\"));
    // Five bytes cannot hold the six-byte header, so no length is read from them.
    EXPECT_EQ(0u, host::resources::VersionBlockLength(good.data(), 5));
}

}  // namespace
