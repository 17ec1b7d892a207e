// Conformance of values: set, query, delete, enumerate, and key information.
#include "registry_fixture.h"

namespace registry_test {
namespace {

using RegistryValues = RegistryFixture;
using RegistryEnum = RegistryFixture;

constexpr DWORD kGuard = 8;  // bytes past the documented output that must stay untouched

// One row of the table that EveryKindOfValue returns; what is only the label shown when a check
// fails.
struct TypedValue {
    const char* what;
    DWORD type;
    std::vector<BYTE> data;
};

// Several rows pair a type with data that does not suit it, such as a REG_DWORD of 2 bytes or a
// REG_SZ with an odd length. The registry is expected to store type and bytes as given, without
// checking one against the other.
std::vector<TypedValue> EveryKindOfValue() {
    std::vector<BYTE> link_key(16);
    // The bytes run from 0xF0 to 0xF0 + 15 = 0xFF, so the cast loses nothing and no NUL ends the
    // data.
    for (size_t i = 0; i < link_key.size(); ++i) link_key[i] = static_cast<BYTE>(0xF0 + i);
    // The length is spelled out because the text contains NULs: 5 + 1 for the first string, 5 + 1
    // for the second and 1 to end the list make 13.
    std::vector<BYTE> multi = Bytes(std::u16string(u"COM5:\0BTD1:\0\0", 13));
    return {
        {"terminated REG_SZ", REG_SZ, Sz(u"Norvane Phone")},
        {"REG_SZ of 16 raw bytes (a link key)", REG_SZ, link_key},
        {"REG_SZ of odd length", REG_SZ, {0x41, 0x00, 0x42}},
        {"empty REG_SZ", REG_SZ, {}},
        {"REG_DWORD", REG_DWORD, DwordBytes(0xDEADBEEF)},
        {"REG_DWORD of 2 bytes", REG_DWORD, {0x01, 0x02}},
        {"REG_BINARY", REG_BINARY, {0x00, 0xFF, 0x10}},
        {"REG_MULTI_SZ", REG_MULTI_SZ, multi},
        {"REG_EXPAND_SZ", REG_EXPAND_SZ, Sz(u"%windir%\\x.dll")},
        {"REG_NONE", REG_NONE, {}},
        {"unknown type", 0x12345678, {1, 2, 3, 4, 5}},
    };
}

// Each row overwrites the same value, so type and size change from round to round. A size left
// over from the previous row, such as 4 bytes when the next has 2, would show up in cb.
TEST_F(RegistryValues, EveryTypeStoresTheBytesGiven) {
    HKEY key = Create(u"Values");
    for (const TypedValue& v : EveryKindOfValue()) {
        SCOPED_TRACE(v.what);
        EXPECT_REG(ERROR_SUCCESS, SetValue(key, u"value", v.type, v.data));
        const DWORD size = static_cast<DWORD>(v.data.size());

        // Size and type only.
        DWORD type = 0xCCCCCCCC, cb = 0xCCCCCCCC;
        EXPECT_REG(ERROR_SUCCESS, RegQueryValueExW(key, u"value", nullptr, &type, nullptr, &cb));
        EXPECT_EQ(v.type, type);
        EXPECT_EQ(size, cb);

        // A buffer larger than the data: exactly `size` bytes written, no terminator added.
        std::vector<BYTE> buffer(size + kGuard, kFill);
        cb = static_cast<DWORD>(buffer.size());
        EXPECT_REG(ERROR_SUCCESS, RegQueryValueExW(key, u"value", nullptr, &type, buffer.data(), &cb));
        EXPECT_EQ(size, cb);
        EXPECT_EQ(v.data, std::vector<BYTE>(buffer.begin(), buffer.begin() + size));
        EXPECT_EQ(std::vector<BYTE>(kGuard, kFill), std::vector<BYTE>(buffer.begin() + size, buffer.end()));
    }
}

TEST_F(RegistryValues, TooSmallBufferGivesMoreDataAndTheSizeNeeded) {
    HKEY key = Create(u"K");
    SetValue(key, u"Key", REG_SZ, Sz(u"\\Drivers\\BuiltIn\\Portweave"));
    const DWORD needed = static_cast<DWORD>(Sz(u"\\Drivers\\BuiltIn\\Portweave").size());
    std::vector<BYTE> buffer(needed, kFill);
    // The text has 26 characters and a terminator, so 54 bytes are needed and 53 are offered. One
    // byte short is enough to fail, and cb then reports the full 54.
    DWORD cb = needed - 1, type = 0;
    EXPECT_REG(ERROR_MORE_DATA, RegQueryValueExW(key, u"Key", nullptr, &type, buffer.data(), &cb));
    EXPECT_EQ(needed, cb);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ(std::vector<BYTE>(needed, kFill), buffer);  // nothing copied
    // Null data with a size asks for the size only.
    cb = 0;
    EXPECT_REG(ERROR_SUCCESS, RegQueryValueExW(key, u"Key", nullptr, nullptr, nullptr, &cb));
    EXPECT_EQ(needed, cb);
    // Neither: a plain existence test.
    EXPECT_REG(ERROR_SUCCESS, RegQueryValueExW(key, u"Key", nullptr, nullptr, nullptr, nullptr));
}

// A failed query must leave type, size and buffer as they were, because callers often preset them
// with defaults.
TEST_F(RegistryValues, MissingValueAndBadArguments) {
    HKEY key = Create(u"K");
    BYTE buffer[4] = {kFill, kFill, kFill, kFill};
    DWORD type = 0x5EED, cb = sizeof buffer;
    EXPECT_REG(ERROR_FILE_NOT_FOUND, RegQueryValueExW(key, u"absent", nullptr, &type, buffer, &cb));
    EXPECT_EQ(0x5EEDu, type);
    EXPECT_EQ(static_cast<DWORD>(sizeof buffer), cb);
    EXPECT_EQ(kFill, buffer[0]);
    // A buffer without a size is rejected before the name is looked up: the value is absent, yet
    // the result is not ERROR_FILE_NOT_FOUND.
    EXPECT_REG(ERROR_INVALID_PARAMETER, RegQueryValueExW(key, u"absent", nullptr, &type, buffer, nullptr));
    EXPECT_REG(ERROR_INVALID_HANDLE,
               RegQueryValueExW(reinterpret_cast<HKEY>(static_cast<uintptr_t>(8)), u"v", nullptr, &type, buffer, &cb));
    // Null data is an error only when the length says there is something to read; with length 0,
    // on the next line, it stores an empty value.
    EXPECT_REG(ERROR_INVALID_PARAMETER, RegSetValueExW(key, u"v", 0, REG_BINARY, nullptr, 4));
    EXPECT_REG(ERROR_SUCCESS, RegSetValueExW(key, u"empty", 0, REG_BINARY, nullptr, 0));
    // A control character in the name is refused even though the data is valid.
    EXPECT_REG(ERROR_INVALID_PARAMETER, RegSetValueExW(key, u"bad\tname", 0, REG_BINARY, buffer, 1));
}

TEST_F(RegistryValues, ValueNamesAreCaseInsensitiveAndKeepTheirPlace) {
    HKEY key = Create(u"K");
    SetValue(key, u"First", REG_DWORD, DwordBytes(1));
    SetValue(key, u"Second", REG_DWORD, DwordBytes(2));
    // Setting "FIRST" finds "First" and replaces its type and data, but keeps the original
    // spelling and the position ahead of Second, as the dump below shows.
    EXPECT_REG(ERROR_SUCCESS, SetValue(key, u"FIRST", REG_SZ, Sz(u"x")));  // replaces, type may change
    DWORD type = 0;
    EXPECT_EQ(Sz(u"x"), GetValue(key, u"first", &type));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ("\"First\" type 1: 78 00 00 00\n\"Second\" type 4: 02 00 00 00\n", Dump(key));
}

TEST_F(RegistryValues, NullAndEmptyNameBothNameTheDefaultValue) {
    HKEY key = Create(u"K");
    // Written through a null name, read and deleted through an empty one: both must reach the same
    // value. The temporary vector lives until the call returns.
    EXPECT_REG(ERROR_SUCCESS, RegSetValueExW(key, nullptr, 0, REG_DWORD, DwordBytes(5).data(), 4));
    EXPECT_EQ(DwordBytes(5), GetValue(key, u""));
    EXPECT_REG(ERROR_SUCCESS, RegDeleteValueW(key, u""));
    LONG rc = 0;
    // The value is gone, so the interest is in the error code, which GetValue hands back through
    // its last argument.
    GetValue(key, nullptr, nullptr, &rc);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, rc);
}

TEST_F(RegistryValues, ValueNameLimitIs16383Characters) {
    HKEY key = Create(u"K");
    // The limit does not count the terminator: 16383 characters pass and one more is an invalid
    // parameter, with no truncation.
    const std::u16string longest(16383, u'n');
    const std::u16string too_long(16384, u'n');
    EXPECT_REG(ERROR_SUCCESS, SetValue(key, longest.c_str(), REG_DWORD, DwordBytes(1)));
    EXPECT_REG(ERROR_INVALID_PARAMETER, SetValue(key, too_long.c_str(), REG_DWORD, DwordBytes(1)));
}

TEST_F(RegistryValues, DeleteValue) {
    HKEY key = Create(u"K");
    SetValue(key, u"a", REG_DWORD, DwordBytes(1));
    SetValue(key, u"b", REG_DWORD, DwordBytes(2));
    SetValue(key, u"c", REG_DWORD, DwordBytes(3));
    // Deletion ignores case too. Taking the middle one of three shows that the others keep their
    // order.
    EXPECT_REG(ERROR_SUCCESS, RegDeleteValueW(key, u"B"));
    EXPECT_REG(ERROR_FILE_NOT_FOUND, RegDeleteValueW(key, u"b"));
    EXPECT_EQ("\"a\" type 4: 01 00 00 00\n\"c\" type 4: 03 00 00 00\n", Dump(key));
}

TEST_F(RegistryEnum, ValuesComeInCreationOrderThenNoMoreItems) {
    HKEY key = Create(u"K");
    // Creation order here differs from alphabetical order with or without regard to case, so an
    // implementation that sorts would fail.
    const char16_t* kNames[] = {u"Zeta", u"alpha", u"Mid"};
    for (DWORD i = 0; i < 3; ++i) SetValue(key, kNames[i], REG_DWORD, DwordBytes(i));
    for (DWORD i = 0; i < 3; ++i) {
        char16_t name[8];
        BYTE data[4];
        // On input chars is the room in the buffer including the terminator, on output the length
        // without it: 8 goes in and 5 comes out for "alpha". A loop has to reset it for every
        // call, as this one does.
        DWORD chars = 8, cb = 4, type = 0;
        EXPECT_REG(ERROR_SUCCESS, RegEnumValueW(key, i, name, &chars, nullptr, &type, data, &cb));
        EXPECT_EQ(std::u16string(kNames[i]), name);
        EXPECT_EQ(std::char_traits<char16_t>::length(kNames[i]), chars);
        EXPECT_EQ(DwordBytes(i), std::vector<BYTE>(data, data + 4));
    }
    char16_t name[8];
    std::fill(std::begin(name), std::end(name), u'#');
    DWORD chars = 8;
    // Index 3 is one past the last value. Running out of items leaves the name and its count
    // unchanged.
    EXPECT_REG(ERROR_NO_MORE_ITEMS, RegEnumValueW(key, 3, name, &chars, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(8u, chars);
    EXPECT_EQ(u'#', name[0]);
}

TEST_F(RegistryEnum, ValueNameBufferCountsTheTerminator) {
    HKEY key = Create(u"K");
    SetValue(key, u"Name5", REG_DWORD, DwordBytes(1));
    char16_t name[8];
    std::fill(std::begin(name), std::end(name), u'#');
    DWORD chars = 5;  // the name fits, its terminator does not
    DWORD type = 0x5EED;
    // When the name does not fit, nothing is reported: chars stays 5 instead of giving the needed
    // 6, and type keeps its marker. A caller has to enlarge the buffer by itself or ask
    // RegQueryInfoKeyW for the longest name.
    EXPECT_REG(ERROR_MORE_DATA, RegEnumValueW(key, 0, name, &chars, nullptr, &type, nullptr, nullptr));
    EXPECT_EQ(5u, chars);
    EXPECT_EQ(u'#', name[0]);
    EXPECT_EQ(0x5EEDu, type);
    chars = 6;
    EXPECT_REG(ERROR_SUCCESS, RegEnumValueW(key, 0, name, &chars, nullptr, &type, nullptr, nullptr));
    EXPECT_EQ(5u, chars);
    EXPECT_EQ(std::u16string(u"Name5"), name);
    // The terminator goes to name[5]; the element after it must stay untouched.
    EXPECT_EQ(u'#', name[6]);
}

TEST_F(RegistryEnum, TooSmallDataBufferGivesMoreDataWithNameTypeAndSize) {
    // The device window's settings loop: a 255-character name buffer and a
    // 255-byte data buffer, stopping at the first failure.
    HKEY key = Create(u"K");
    const std::vector<BYTE> big(300, 0x5A);
    SetValue(key, u"Big", REG_BINARY, big);
    char16_t name[256];
    std::vector<BYTE> data(255 + kGuard, kFill);
    DWORD chars = 255, cb = 255, type = 0;
    // Unlike a short name buffer, a short data buffer still yields the name, the type and the
    // needed size of 300. Only the data is held back, with no partial copy of the first 255 bytes.
    EXPECT_REG(ERROR_MORE_DATA, RegEnumValueW(key, 0, name, &chars, nullptr, &type, data.data(), &cb));
    EXPECT_EQ(300u, cb);
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
    EXPECT_EQ(std::u16string(u"Big"), name);
    EXPECT_EQ(std::vector<BYTE>(255 + kGuard, kFill), data);

    // A 255-character name does not fit a buffer given as 255 characters.
    HKEY other = Create(u"L");
    SetValue(other, std::u16string(255, u'n').c_str(), REG_DWORD, DwordBytes(1));
    chars = 255;
    EXPECT_REG(ERROR_MORE_DATA, RegEnumValueW(other, 0, name, &chars, nullptr, nullptr, nullptr, nullptr));
    // The terminator needs the 256th character. The array has exactly that many, so the larger
    // count is still within bounds.
    chars = 256;
    EXPECT_REG(ERROR_SUCCESS, RegEnumValueW(other, 0, name, &chars, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(255u, chars);
}

TEST_F(RegistryEnum, EnumValueBadArguments) {
    HKEY key = Create(u"K");
    // With a value at index 0 and room for its name, the failures below can come only from the
    // missing pointers.
    SetValue(key, u"v", REG_DWORD, DwordBytes(1));
    char16_t name[4];
    DWORD chars = 4;
    BYTE data[4];
    EXPECT_REG(ERROR_INVALID_PARAMETER, RegEnumValueW(key, 0, nullptr, &chars, nullptr, nullptr, nullptr, nullptr));
    EXPECT_REG(ERROR_INVALID_PARAMETER, RegEnumValueW(key, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr));
    // Data without a size is refused, as in RegQueryValueExW.
    EXPECT_REG(ERROR_INVALID_PARAMETER, RegEnumValueW(key, 0, name, &chars, nullptr, nullptr, data, nullptr));
}

TEST_F(RegistryEnum, SubkeysComeInCreationOrderWithCharacterCounts) {
    HKEY parent = Create(u"P");
    Create(u"P\\Zulu");
    Create(u"P\\Alpha");
    // Resolves to the existing Zulu in spite of the different case, so P keeps two children and
    // index 2 is past the end.
    Create(u"P\\zulu\\Inner");  // not a new child of P
    struct Step {
        DWORD index;
        DWORD chars_in;
        LONG expected;
        const char16_t* name;  // written name when expected succeeds
    };
    // Each name is tried with room for its characters only and then with one more for the
    // terminator: Zulu fails with 4 and succeeds with 5, Alpha fails with 5 and succeeds with 6.
    const Step kSteps[] = {
        {0, 4, ERROR_MORE_DATA, nullptr}, {0, 5, ERROR_SUCCESS, u"Zulu"},       {1, 5, ERROR_MORE_DATA, nullptr},
        {1, 6, ERROR_SUCCESS, u"Alpha"},  {2, 6, ERROR_NO_MORE_ITEMS, nullptr},
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(testing::Message() << "index " << step.index << " chars " << step.chars_in);
        char16_t name[8];
        std::fill(std::begin(name), std::end(name), u'#');
        char16_t cls[4] = {u'#', u'#', u'#', u'#'};
        DWORD chars = step.chars_in, cls_chars = 4;
        FILETIME written = {0x5EED, 0x5EED};
        EXPECT_REG(step.expected, RegEnumKeyExW(parent, step.index, name, &chars, nullptr, cls, &cls_chars, &written));
        EXPECT_EQ(0x5EEDu, written.dwLowDateTime);  // not kept on this platform
        if (step.name != nullptr) {
            EXPECT_EQ(std::u16string(step.name), name);
            EXPECT_EQ(std::char_traits<char16_t>::length(step.name), chars);
            // Keys report an empty class: success writes just a terminator and sets the count to
            // 0.
            EXPECT_EQ(u'\0', cls[0]);
            EXPECT_EQ(0u, cls_chars);
        } else {
            // On failure the count does not tell the size needed; it and both buffers stay as
            // passed in.
            EXPECT_EQ(step.chars_in, chars);
            EXPECT_EQ(u'#', name[0]);
            EXPECT_EQ(u'#', cls[0]);
        }
    }
}

TEST_F(RegistryEnum, QueryInfoKeyCountsAndLongestNames) {
    HKEY key = Create(u"K");
    Create(u"K\\ab");
    Create(u"K\\abcdef");
    // The longest data belongs to the shortest name, so the two maxima must be computed
    // independently: 7 bytes from n and 6 characters from longer.
    SetValue(key, u"n", REG_BINARY, std::vector<BYTE>(7));
    SetValue(key, u"longer", REG_BINARY, std::vector<BYTE>(3));
    // max_class starts at 9 because the expected answer is 0, which a zero start could not tell
    // from an output that was not written.
    DWORD subkeys = 0, max_subkey = 0, max_class = 9, values = 0, max_name = 0, max_data = 0, cls_chars = 4;
    DWORD security = 0x5EED;
    FILETIME written = {0x5EED, 0x5EED};
    char16_t cls[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_REG(ERROR_SUCCESS, RegQueryInfoKeyW(key, cls, &cls_chars, nullptr, &subkeys, &max_subkey, &max_class,
                                               &values, &max_name, &max_data, &security, &written));
    EXPECT_EQ(2u, subkeys);
    // The longest names are counted without their terminators, so a buffer for enumeration needs
    // one character more: 7 for abcdef.
    EXPECT_EQ(6u, max_subkey);
    EXPECT_EQ(0u, max_class);
    EXPECT_EQ(2u, values);
    EXPECT_EQ(6u, max_name);
    EXPECT_EQ(7u, max_data);
    EXPECT_EQ(0u, cls_chars);
    EXPECT_EQ(u'\0', cls[0]);
    EXPECT_EQ(u'#', cls[1]);
    EXPECT_EQ(0x5EEDu, security);  // not kept on this platform
    EXPECT_EQ(0x5EEDu, written.dwHighDateTime);
    // A class buffer without its count is an error, even though the class is empty.
    EXPECT_REG(ERROR_INVALID_PARAMETER, RegQueryInfoKeyW(key, cls, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                         nullptr, nullptr, nullptr, nullptr));
}

}  // namespace
}  // namespace registry_test
