// The .res reader on hand-built images: entries, names, padding, and the
// malformed images it must refuse.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/res_file.h"

using host::resources::ResourceSet;

namespace {

// Low byte goes first, so 0x0409 becomes 09 04 whatever the byte order of the machine running the
// test.
void PutWord(std::vector<uint8_t>* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}
void PutDword(std::vector<uint8_t>* out, uint32_t v) {
    PutWord(out, static_cast<uint16_t>(v));
    PutWord(out, static_cast<uint16_t>(v >> 16));
}
// A key is either 0xFFFF and an id, or UTF-16 units ended by a zero word: u"#6" gives FF FF 06 00,
// u"PNG" gives three words and a terminator. The text after '#' must start with a number, or
// std::stoi throws.
void PutKey(std::vector<uint8_t>* out, const std::u16string& key) {
    if (!key.empty() && key[0] == u'#') {
        PutWord(out, 0xFFFF);
        PutWord(out, static_cast<uint16_t>(std::stoi(std::string(key.begin() + 1, key.end()))));
        return;
    }
    for (char16_t c : key) PutWord(out, c);
    PutWord(out, 0);
}

// One entry as a resource compiler writes it; "#n" keys are ids.
std::vector<uint8_t> Entry(const std::u16string& type, const std::u16string& name, WORD language,
                           const std::vector<uint8_t>& data) {
    // The keys are padded by their own size. That also aligns them within the entry, because they
    // start after two dwords, at offset 8.
    std::vector<uint8_t> keys;
    PutKey(&keys, type);
    PutKey(&keys, name);
    while (keys.size() % 4) keys.push_back(0);
    std::vector<uint8_t> out;
    // The size of the data alone. The padding added at the end is not counted, so three bytes of
    // data are stored as 3 though they take up four.
    PutDword(&out, static_cast<uint32_t>(data.size()));
    // The two size dwords (8), the padded keys, and the five fixed fields below (4 + 2 + 2 + 4 + 4
    // = 16). With two id keys that is 8 + 8 + 16 = 32.
    PutDword(&out, static_cast<uint32_t>(8 + keys.size() + 16));
    out.insert(out.end(), keys.begin(), keys.end());
    PutDword(&out, 0);
    PutWord(&out, 0x1030);
    PutWord(&out, language);
    PutDword(&out, 0);
    PutDword(&out, 0);
    out.insert(out.end(), data.begin(), data.end());
    while (out.size() % 4) out.push_back(0);
    return out;
}

std::vector<uint8_t> Image(std::initializer_list<std::vector<uint8_t>> entries) {
    // The placeholder has two id keys and no data, so it takes exactly 32 bytes. The first real
    // entry therefore starts at offset 32, which the patched offsets in MalformedImages depend on.
    std::vector<uint8_t> out = Entry(u"#0", u"#0", 0, {});
    for (const auto& e : entries) out.insert(out.end(), e.begin(), e.end());
    return out;
}

std::shared_ptr<const ResourceSet> Parse(const std::vector<uint8_t>& bytes, std::string* why = nullptr) {
    return ResourceSet::Parse(bytes.data(), bytes.size(), why);
}

TEST(HostResourcesResFile, ReadsEntriesAndSkipsTheLeadingPlaceholder) {
    // The second entry covers both paddings: its keys take 8 + 10 = 18 bytes and are padded to 20,
    // and its three data bytes are padded to four.
    auto set = Parse(Image({Entry(u"#6", u"#1", 0x409, {1, 0, 'A', 0}), Entry(u"PNG", u"LOGO", 0, {1, 2, 3})}));
    ASSERT_TRUE(set);
    // The image holds three entries, and the placeholder must not be counted.
    ASSERT_EQ(set->entries().size(), 2u);
    EXPECT_TRUE(set->entries()[0].type.is_id);
    EXPECT_EQ(set->entries()[0].type.id, 6);
    EXPECT_EQ(set->entries()[0].language, 0x409);
    EXPECT_EQ(set->entries()[1].type.name, u"PNG");
    EXPECT_EQ(set->entries()[1].name.name, u"LOGO");
    EXPECT_EQ(set->entries()[1].data, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(HostResourcesResFile, AcceptsAnEmptyImageAndAMissingLastPadding) {
    EXPECT_TRUE(Parse({}));
    auto bytes = Image({Entry(u"#10", u"#1", 0, {7})});
    // One data byte is followed by three of padding, so the image now ends right after the 7.
    bytes.resize(bytes.size() - 3);  // the data's padding cut off
    auto set = Parse(bytes);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->entries()[0].data, (std::vector<uint8_t>{7}));
}

struct Malformed {
    const char* what;
    std::vector<uint8_t> bytes;
};

std::vector<Malformed> MalformedImages() {
    // The entry under test starts at 32 with DataSize, then HeaderSize at 36. Its header is 8 + 16
    // + 16 = 40 bytes and its data 4, so the image is 76 bytes long.
    auto good = Image({Entry(u"#10", u"NAME", 0, {1, 2, 3, 4})});
    std::vector<Malformed> cases;
    auto data_too_long = good;
    // Claims 255 bytes where four are left after the header.
    data_too_long[32] = 0xFF;  // second entry's DataSize
    cases.push_back({"data runs past the end", data_too_long});
    auto header_too_long = good;
    // Claims a 240-byte header where the whole entry has 44 bytes.
    header_too_long[36] = 0xF0;  // second entry's HeaderSize
    cases.push_back({"header runs past the end", header_too_long});
    auto header_short = good;
    // Even a header with two id keys needs 32 bytes, so 12 cannot hold the fixed fields.
    header_short[36] = 12;
    cases.push_back({"header too short", header_short});
    std::vector<uint8_t> unterminated;
    PutDword(&unterminated, 0);
    // 8 bytes of sizes and 14 words make 36, so the header size itself is right and only the
    // missing zero word is wrong.
    PutDword(&unterminated, 36);
    for (int i = 0; i < 14; ++i) PutWord(&unterminated, u'N');
    cases.push_back({"name without terminator", unterminated});
    auto trailing = good;
    trailing.insert(trailing.end(), {1, 0, 0});
    cases.push_back({"bytes after the last entry", trailing});
    auto huge = good;
    // Added to an offset in 32 bits, 0xFFFFFFFF would step back by one and seem to fit.
    huge[32] = huge[33] = huge[34] = huge[35] = 0xFF;
    cases.push_back({"a size that would wrap", huge});
    return cases;
}

TEST(HostResourcesResFile, RefusesMalformedImages) {
    for (const auto& c : MalformedImages()) {
        std::string why;
        EXPECT_FALSE(Parse(c.bytes, &why)) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
    }
}

TEST(HostResourcesResFile, FindsByIdNameOrNumberTextWithoutCase) {
    auto set = Parse(Image({Entry(u"#5", u"#101", 0x409, {1}), Entry(u"#5", u"IDD_PROPERTIES", 0x409, {2}),
                            Entry(u"#2", u"#7", 0x409, {3})}));
    ASSERT_TRUE(set);
    // An entry is told by its single data byte, which stays 0 where an error is expected. Id 7
    // exists only under type 2, so asking for it under type 5 must report the name, not the type,
    // as missing.
    struct Case {
        LPCWSTR type;
        LPCWSTR name;
        uint8_t data;
        DWORD error;
    } cases[] = {
        {MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(101), 1, ERROR_SUCCESS},
        {MAKEINTRESOURCEW(5), u"#101", 1, ERROR_SUCCESS},
        {u"#5", u"idd_Properties", 2, ERROR_SUCCESS},
        {MAKEINTRESOURCEW(5), u"IDD_PROPERTIE", 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(7), 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {MAKEINTRESOURCEW(5), u"#10a", 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(101), 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {u"DIALOG", MAKEINTRESOURCEW(101), 0, ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        auto found = set->Find(c.type, c.name, 0);
        EXPECT_EQ(found.error, c.error);
        if (c.error == ERROR_SUCCESS) {
            ASSERT_NE(found.entry, nullptr);
            EXPECT_EQ(found.entry->data[0], c.data);
            EXPECT_TRUE(set->Owns(found.entry));
        }
    }
    // An address that never came from the set must not pass as one of its entries.
    int outside = 0;
    EXPECT_FALSE(set->Owns(&outside));
}

TEST(HostResourcesResFile, ChoosesTheLanguage) {
    // Name 1 has no neutral entry, while name 2 has one (language 0). The data bytes 1 to 4 follow
    // the order in the image.
    auto set = Parse(Image({Entry(u"#6", u"#1", 0x409, {1}), Entry(u"#6", u"#1", 0x407, {2}),
                            Entry(u"#6", u"#2", 0, {3}), Entry(u"#6", u"#2", 0x409, {4})}));
    ASSERT_TRUE(set);
    // The primary language is the low ten bits: 0x807 and 0x407 both give 7, so a request for
    // 0x807 gets entry 2. 0x40C gives 0x0C, which no entry of name 1 has.
    struct Case {
        WORD name;
        WORD language;
        int data;  // 0: not found
    } cases[] = {
        {1, 0, 1},      // no neutral entry: the first
        {2, 0, 3},      // the neutral entry first
        {1, 0x407, 2},  // exact
        {1, 0x807, 2},  // same primary language
        {2, 0x409, 4},  //
        {1, 0x40C, 0},  // no French
    };
    for (const auto& c : cases) {
        auto found = set->Find(MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(c.name), c.language);
        if (c.data == 0) {
            EXPECT_EQ(found.error, static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
        } else {
            ASSERT_NE(found.entry, nullptr) << c.name << " " << c.language;
            EXPECT_EQ(found.entry->data[0], c.data);
        }
    }
}

}  // namespace
