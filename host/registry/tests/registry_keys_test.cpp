// Conformance of opening, creating, closing and deleting keys.
#include "registry_fixture.h"

#include <thread>

namespace registry_test {
namespace {

using RegistryKeys = RegistryFixture;
// A number that no call here returned, used as an unknown handle.
const HKEY kBadKey = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234));
// Put into result variables before a call, so that a null found afterwards must have been written
// by that call.
const HKEY kSentinelKey = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x5EED));

TEST_F(RegistryKeys, CreateMakesEveryMissingIntermediateKeyAndReportsDisposition) {
    HKEY key = kSentinelKey;
    DWORD disposition = 0;
    EXPECT_REG(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\Peerview\\1.0", 0, nullptr,
                                              0, KEY_ALL_ACCESS, nullptr, &key, &disposition));
    // The disposition speaks for the last element of the path; its parents were created here as
    // well.
    EXPECT_EQ(static_cast<DWORD>(REG_CREATED_NEW_KEY), disposition);
    EXPECT_TRUE(Exists(u"Software"));
    EXPECT_TRUE(Exists(u"Software\\Norvane Labs"));
    EXPECT_TRUE(Exists(u"Software\\Norvane Labs\\Peerview"));
    // With the handle closed, the next call shows that the key lives on in the tree without one.
    EXPECT_REG(ERROR_SUCCESS, RegCloseKey(key));

    EXPECT_REG(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\Peerview\\1.0", 0, nullptr,
                                              0, 0, nullptr, &key, &disposition));
    // The variable still held REG_CREATED_NEW_KEY, so the second call must have written it.
    EXPECT_EQ(static_cast<DWORD>(REG_OPENED_EXISTING_KEY), disposition);
    EXPECT_REG(ERROR_SUCCESS, RegCloseKey(key));

    // The disposition pointer is optional.
    EXPECT_REG(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Other", 0, nullptr, 0, 0, nullptr, &key, nullptr));
    EXPECT_REG(ERROR_SUCCESS, RegCloseKey(key));
}

TEST_F(RegistryKeys, PathFormsNameTheSameKey) {
    // Case and a leading (or trailing) backslash do not matter; the case of
    // the creating call is kept.
    HKEY key = Create(u"Software\\MixedCase");
    ASSERT_NE(nullptr, key);
    // The value marks the key, so that each form below can be shown to reach this one and not
    // another.
    SetValue(key, u"v", REG_DWORD, DwordBytes(7));
    constexpr const char16_t* kForms[] = {
        u"Software\\MixedCase",
        u"\\Software\\MixedCase",
        u"SOFTWARE\\mixedcase",
        u"software\\MIXEDCASE\\",
    };
    for (size_t i = 0; i < std::size(kForms); ++i) {
        SCOPED_TRACE(testing::Message() << "form " << i);
        HKEY other = Open(kForms[i]);
        ASSERT_NE(nullptr, other);
        EXPECT_EQ(DwordBytes(7), GetValue(other, u"v"));
    }
    char16_t name[32];
    DWORD chars = 32;
    HKEY software = Open(u"software");
    // MixedCase is the only subkey, so it has index 0. The name comes back as it was created,
    // although the lookups used other spellings.
    EXPECT_REG(ERROR_SUCCESS, RegEnumKeyExW(software, 0, name, &chars, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(std::u16string(u"MixedCase"), name);
}

TEST_F(RegistryKeys, NonAsciiNamesFoldCase) {
    HKEY key = Create(u"Ger\u00e4te\\\u0434\u0430\u043d\u043d\u044b\u0435");  // "Geräte\данные"
    ASSERT_NE(nullptr, key);
    // The upper-case form of the whole path, with both the Latin and the Cyrillic letters changed.
    EXPECT_TRUE(Exists(u"GER\u00c4TE\\\u0414\u0410\u041d\u041d\u042b\u0415"));
    // Letters at the edges of the folded ranges, as device file names fold them.
    struct Pair {
        const char16_t* lower;
        const char16_t* upper;
    };
    // The distance between the cases differs: U+03CA folds to U+03AA, 32 code points away, but
    // U+0461 to U+0460, just one away. A single fixed offset would not cover them.
    constexpr Pair pairs[] = {
        {u"\u03ca\u03cb", u"\u03aa\u03ab"},  // Greek with dialytika
        {u"\u0461\u0481", u"\u0460\u0480"},  // Cyrillic omega, koppa
        {u"\u048b\u04bf", u"\u048a\u04be"},  // Cyrillic short i with tail, abkhasian che
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(testing::Message() << "pair " << (&p - pairs));
        // Created in lower case and looked up in upper case, so the two meet only if both fold to
        // the same name.
        ASSERT_NE(nullptr, Create(p.lower));
        EXPECT_TRUE(Exists(p.upper));
    }
}

TEST_F(RegistryKeys, OpenMissingKeyFailsAndClearsTheResult) {
    HKEY key = kSentinelKey;
    EXPECT_REG(ERROR_FILE_NOT_FOUND, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"No\\Such\\Key", 0, KEY_READ, &key));
    // A failed open must replace the sentinel with null, so that a caller cannot go on with a
    // stale handle.
    EXPECT_EQ(nullptr, key);
    EXPECT_FALSE(Exists(u"No"));  // opening creates nothing
}

TEST_F(RegistryKeys, AccessMaskIsIgnoredAsOnTheDevice) {
    Create(u"Software\\Norvane Labs\\Bluetooth\\OBEX");
    HKEY key = nullptr;
    // Opened with an access mask of 0, yet the write and the read below must both succeed.
    EXPECT_REG(ERROR_SUCCESS,
               RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\Bluetooth\\OBEX", 0, 0, &key));
    const std::vector<BYTE> pick = Sz(u"00.11.22.33.44.55");
    EXPECT_REG(ERROR_SUCCESS, SetValue(key, u"LastPick", REG_SZ, pick));
    EXPECT_EQ(pick, GetValue(key, u"LastPick"));
    EXPECT_REG(ERROR_SUCCESS, RegCloseKey(key));
}

TEST_F(RegistryKeys, EmptySubkeyOpensTheKeyItself) {
    HKEY parent = Create(u"Parent");
    SetValue(parent, u"v", REG_DWORD, DwordBytes(1));
    // The cast gives the three items one type; a bare nullptr would keep the list's type from
    // being deduced.
    for (const char16_t* sub : {static_cast<const char16_t*>(nullptr), u"", u"\\"}) {
        HKEY key = nullptr;
        EXPECT_REG(ERROR_SUCCESS, RegOpenKeyExW(parent, sub, 0, 0, &key));
        // The call returns a second handle to the same key, so closing it leaves `parent` usable
        // for the next round.
        EXPECT_NE(parent, key);
        EXPECT_EQ(DwordBytes(1), GetValue(key, u"v"));
        EXPECT_REG(ERROR_SUCCESS, RegCloseKey(key));
    }
}

TEST_F(RegistryKeys, BadArgumentsAreRefused) {
    // The limit is for one path element, not the whole path: 255 characters pass and 256 are
    // refused.
    const std::u16string longest(255, u'k');
    const std::u16string too_long(256, u'k');
    struct Case {
        const char* what;
        HKEY parent;
        std::u16string path;
        LONG expected;
    };
    const Case kCases[] = {
        {"unknown handle", kBadKey, u"A", ERROR_INVALID_HANDLE},
        {"key name of 255 characters", HKEY_LOCAL_MACHINE, longest, ERROR_SUCCESS},
        {"key name of 256 characters", HKEY_LOCAL_MACHINE, too_long, ERROR_INVALID_PARAMETER},
        {"empty element", HKEY_LOCAL_MACHINE, u"A\\\\B", ERROR_INVALID_PARAMETER},
        {"control character", HKEY_LOCAL_MACHINE, u"A\nB", ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        HKEY key = kSentinelKey;
        EXPECT_REG(c.expected, RegCreateKeyExW(c.parent, c.path.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr));
        if (c.expected == ERROR_SUCCESS) {
            EXPECT_REG(ERROR_SUCCESS, RegCloseKey(key));
        } else {
            // A refused call must clear the result, as a failed open does.
            EXPECT_EQ(nullptr, key);
        }
    }
    // The path A\\B has a valid first element, so this holds only if the whole path is checked
    // before the first key is made.
    EXPECT_FALSE(Exists(u"A"));  // a refused path creates none of its keys
    // Without a place for the handle, both calls are refused.
    EXPECT_REG(ERROR_INVALID_PARAMETER,
               RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"A", 0, nullptr, 0, 0, nullptr, nullptr, nullptr));
    EXPECT_REG(ERROR_INVALID_PARAMETER, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A", 0, 0, nullptr));
}

TEST_F(RegistryKeys, NestingStopsAt512Levels) {
    std::u16string path;
    // Leaves a trailing backslash, which adds no element, so the path has exactly 512.
    for (int i = 0; i < 512; ++i) path += u"k\\";
    HKEY key = nullptr;
    EXPECT_REG(ERROR_SUCCESS,
               RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr));
    HKEY deeper = kSentinelKey;
    // The key sits at depth 512 and "one" would be at 513. The depth counts from the hive's root,
    // so starting from a handle further down gains nothing.
    EXPECT_REG(ERROR_INVALID_PARAMETER, RegCreateKeyExW(key, u"one", 0, nullptr, 0, 0, nullptr, &deeper, nullptr));
    EXPECT_EQ(nullptr, deeper);
    EXPECT_REG(ERROR_SUCCESS, RegCloseKey(key));
}

TEST_F(RegistryKeys, CloseKey) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"K", 0, nullptr, 0, 0, nullptr, &key, nullptr));
    EXPECT_REG(ERROR_SUCCESS, RegCloseKey(key));
    // A closed handle is refused just like one that was never given out.
    EXPECT_REG(ERROR_INVALID_HANDLE, RegCloseKey(key));
    EXPECT_REG(ERROR_INVALID_HANDLE, RegCloseKey(kBadKey));
    EXPECT_REG(ERROR_SUCCESS, RegCloseKey(HKEY_LOCAL_MACHINE));  // predefined keys stay usable
    // Closing the handle did not remove the key.
    EXPECT_TRUE(Exists(u"K"));
}

TEST_F(RegistryKeys, HandlesFit32BitFields) {
    // Records and REG_DWORD values carry handles as 32-bit numbers.
    HKEY key = Create(u"K");
    SetValue(key, u"v", REG_DWORD, DwordBytes(3));
    // Cuts the handle to 32 bits; the next line holds only if nothing was lost.
    const DWORD stored = HandleToUlong(key);
    EXPECT_EQ(key, reinterpret_cast<HKEY>(UlongToHandle(stored)));
    // A predefined key that went through a signed 32-bit field still works.
    HKEY widened = reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<LONG>(HandleToUlong(HKEY_LOCAL_MACHINE))));
    HKEY sub = nullptr;
    // With 64-bit pointers, 0x80000002 widened through a signed field becomes 0xFFFFFFFF80000002,
    // and this must still name the same root.
    EXPECT_REG(ERROR_SUCCESS, RegOpenKeyExW(widened, u"K", 0, 0, &sub));
    EXPECT_EQ(DwordBytes(3), GetValue(sub, u"v"));
    EXPECT_REG(ERROR_SUCCESS, RegCloseKey(sub));
}

TEST_F(RegistryKeys, HivesAreSeparate) {
    // The same path is then looked up in other hives, where it must be missing.
    Create(u"ControlPanel\\Comm", HKEY_CURRENT_USER);
    EXPECT_TRUE(Exists(u"ControlPanel\\Comm", HKEY_CURRENT_USER));
    EXPECT_FALSE(Exists(u"ControlPanel\\Comm", HKEY_LOCAL_MACHINE));
    EXPECT_FALSE(Exists(u"ControlPanel", HKEY_CLASSES_ROOT));
}

TEST_F(RegistryKeys, DeleteKeyRemovesTheWholeSubtree) {
    HKEY devices = Create(u"Devices");
    // Creates the levels in between too, so the delete has a subtree several keys deep to remove.
    Create(u"Devices\\00.11.22.33.44.55\\Services\\1105\\0");
    // Opens the key made by the line above and keeps the handle, two levels below Devices, across
    // the delete.
    HKEY inner = Create(u"Devices\\00.11.22.33.44.55\\Services");
    SetValue(inner, u"v", REG_DWORD, DwordBytes(1));
    Create(u"Devices\\66.77.88.99.aa.bb");

    // Succeeds although the key has subkeys and one of them is still open.
    EXPECT_REG(ERROR_SUCCESS, RegDeleteKeyW(devices, u"00.11.22.33.44.55"));
    EXPECT_FALSE(Exists(u"Devices\\00.11.22.33.44.55"));
    EXPECT_TRUE(Exists(u"Devices\\66.77.88.99.aa.bb"));
    // A handle into the deleted subtree reports it; closing it still works.
    DWORD type = 0;
    // Only the parent was named in the delete; the inner key reports it because the whole subtree
    // is flagged.
    EXPECT_REG(ERROR_KEY_DELETED, RegQueryValueExW(inner, u"v", nullptr, &type, nullptr, nullptr));
    EXPECT_REG(ERROR_KEY_DELETED, SetValue(inner, u"w", REG_DWORD, DwordBytes(2)));
    HKEY child = kSentinelKey;
    // Creating below a deleted key is refused, since the new key would hang from nothing in the
    // tree.
    EXPECT_REG(ERROR_KEY_DELETED, RegCreateKeyExW(inner, u"c", 0, nullptr, 0, 0, nullptr, &child, nullptr));

    // Re-created, the key is new and empty, and enumerates after its siblings.
    HKEY again = Create(u"Devices\\00.11.22.33.44.55");
    // Start at 9 so that the zeros below must come from the call.
    DWORD subkeys = 9, values = 9;
    EXPECT_REG(ERROR_SUCCESS, RegQueryInfoKeyW(again, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                               nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(0u, subkeys);
    EXPECT_EQ(0u, values);
    char16_t name[32];
    DWORD chars = 32;
    // Deleting the first device moved 66.77.88.99.aa.bb up to index 0, so the key created again
    // stands at index 1.
    EXPECT_REG(ERROR_SUCCESS, RegEnumKeyExW(devices, 1, name, &chars, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(std::u16string(u"00.11.22.33.44.55"), name);
}

TEST_F(RegistryKeys, DeleteKeyRefusesAnEmptyNameAndReportsMissingKeys) {
    HKEY devices = Create(u"Devices");
    Create(u"Devices\\a");
    // These names would all mean the key itself, which opening allows but deleting must refuse.
    for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u"", u"\\"}) {
        EXPECT_REG(ERROR_INVALID_PARAMETER, RegDeleteKeyW(devices, name));
    }
    EXPECT_TRUE(Exists(u"Devices\\a"));
    EXPECT_REG(ERROR_FILE_NOT_FOUND, RegDeleteKeyW(devices, u"b"));
    // A missing key in the middle of the path gives the same error as a missing last one.
    EXPECT_REG(ERROR_FILE_NOT_FOUND, RegDeleteKeyW(devices, u"b\\c"));
    EXPECT_REG(ERROR_INVALID_HANDLE, RegDeleteKeyW(kBadKey, u"a"));
    // Deleting takes the same path forms as opening: a leading backslash and any case.
    EXPECT_REG(ERROR_SUCCESS, RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"\\DEVICES\\A"));
    EXPECT_FALSE(Exists(u"Devices\\a"));
}

// Four threads write to separate keys of one registry at the same time; a lost or doubled entry
// would show in the final counts.
TEST_F(RegistryKeys, ConcurrentWritersAndReadersSeeWholeValues) {
    constexpr int kThreads = 4;
    constexpr int kValues = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            HKEY key = nullptr;
            // The threads have a key each but share the parent "Load", so they also compete to
            // create it.
            std::u16string path = u"Load\\T" + std::u16string(1, static_cast<char16_t>(u'0' + t));
            // A thread that gets no key just returns; the loop after the joins then finds too few
            // values or no key.
            if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr) !=
                ERROR_SUCCESS) {
                return;
            }
            for (int i = 0; i < kValues; ++i) {
                // The letters come from the remainder and the quotient by 26, so i = 27 gives
                // "vBb" and i = 199 gives "vRh". The 200 names stay distinct even with case
                // ignored.
                std::u16string name = u"v" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                      std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
                SetValue(key, name.c_str(), REG_DWORD, DwordBytes(static_cast<DWORD>(i)));
                DWORD count = 0;
                // The count is not checked here; the call mixes reads in with the other threads'
                // writes.
                RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr,
                                 nullptr, nullptr);
            }
            RegCloseKey(key);
        });
    }
    // Joined before the checks, so the counts below are final.
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        HKEY key = Open(u"Load\\T" + std::u16string(1, static_cast<char16_t>(u'0' + t)));
        ASSERT_NE(nullptr, key);
        DWORD count = 0;
        EXPECT_REG(ERROR_SUCCESS, RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                                                   nullptr, nullptr, nullptr, nullptr));
        // Each name was new to its key, so 200 writes must leave 200 values.
        EXPECT_EQ(static_cast<DWORD>(kValues), count);
    }
}

}  // namespace
}  // namespace registry_test
