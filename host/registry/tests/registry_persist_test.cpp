// The registry file: round trips, atomic replacement, corrupt files, boot
// with default content, device roots, import and export.
#include "registry_fixture.h"
#include "host_testing/device.h"

#include <fstream>
#include <iterator>

namespace registry_test {
namespace {

using host::registry::ReplaceStep;
using RegistryImport = RegistryFixture;

// Binary mode keeps line endings as they are on disk, so results can be compared byte for byte. A
// file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held, since an ofstream truncates on open. An empty text leaves an
// empty file, not a missing one, and the corrupt-file cases depend on that difference.
void WriteFile(const std::filesystem::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The root names between the dumps make a key that moved to a different root show up as a
// difference, so one string comparison covers the four roots.
std::string DumpAll() {
    return "HKLM\n" + Dump(HKEY_LOCAL_MACHINE) + "HKCU\n" + Dump(HKEY_CURRENT_USER) + "HKCR\n" +
           Dump(HKEY_CLASSES_ROOT) + "HKU\n" + Dump(HKEY_USERS);
}

class RegistryPersist : public RegistryFixture {
protected:
    void FillEverything();
};

// Fills the registry with every kind of value and name the file must carry.
void RegistryPersist::FillEverything() {
    HKEY a = Create(u"Software\\Norvane Labs\\Peerview\\1.0\\Devices\\00.11.22.33.44.55");
    std::vector<BYTE> link_key(16);
    // The bytes run 0x00, 0x11, 0x22 up to 15 * 17 = 255, so the cast loses nothing. Stored as
    // REG_SZ they end in 0xEE 0xFF instead of a NUL character, so the type alone does not tell
    // that a value is text.
    for (size_t i = 0; i < 16; ++i) link_key[i] = static_cast<BYTE>(i * 17);
    SetValue(a, u"DeviceName", REG_SZ, Sz(u"Norvane \"Phone\" \\ M\u00fcller \u20ac \U0001F4F1"));
    SetValue(a, u"LinkKey", REG_SZ, link_key);
    // Three bytes are one and a half UTF-16 units, so a plain conversion to text would lose or
    // invent a byte.
    SetValue(a, u"Odd", REG_SZ, {0x41, 0x00, 0x42});
    SetValue(a, u"Lines", REG_SZ, Sz(u"one\r\ntwo\ttab"));
    // An unpaired high surrogate has no valid UTF-8 form. The explicit length 3 takes in the
    // surrogate, the x and the NUL; without it the string would stop before the NUL.
    SetValue(a, u"Lone", REG_SZ, Bytes(std::u16string(u"\xD800x\0", 3)));
    // Zero bytes here and a lone two-byte NUL in the next value both read as an empty string, yet
    // each must come back with its own size, 0 and 2.
    SetValue(a, u"Empty", REG_SZ, {});
    SetValue(a, u"JustNul", REG_SZ, Sz(u""));
    SetValue(a, u"Twice", REG_SZ, Bytes(std::u16string(u"a\0b\0", 4)));
    SetValue(a, u"ClockOffset", REG_DWORD, DwordBytes(0x80000001));
    SetValue(a, u"Short", REG_DWORD, {7});
    SetValue(a, u"Bin", REG_BINARY, std::vector<BYTE>(200, 0xA5));
    SetValue(a, u"NoBytes", REG_BINARY, {});
    SetValue(a, u"IClass", REG_MULTI_SZ, Bytes(std::u16string(u"{A}\0{B}\0\0", 9)));
    // The units are a, NUL, NUL, b, NUL, NUL. The empty string in the middle ends the list for an
    // ordinary reader, so written as a plain list of strings this value would lose b.
    SetValue(a, u"BadMulti", REG_MULTI_SZ, Bytes(std::u16string(u"a\0\0b\0\0", 6)));
    SetValue(a, u"Path", REG_EXPAND_SZ, Sz(u"%windir%\\Peerview.exe"));
    SetValue(a, u"None", REG_NONE, {1});
    SetValue(a, u"Qword", 11, {1, 2, 3, 4, 5, 6, 7, 8});
    // The type number is data too: it has to survive the file unchanged, even with all 32 bits
    // set.
    SetValue(a, u"Weird", 0xFFFFFFFF, {9});
    SetValue(a, nullptr, REG_SZ, Sz(u"default"));
    // These names use the characters that delimit names, sections and comments in the text format,
    // so a parser that searches for the first quote or bracket would split them wrongly.
    SetValue(a, u"name with \"quotes\" and \\ and ] and ;", REG_DWORD, DwordBytes(1));
    SetValue(a, u"\u0434\u0430 \xDC00", REG_DWORD, DwordBytes(2));
    SetValue(a, u"=@", REG_DWORD, DwordBytes(3));
    Create(u"Software\\Empty Key With ] Bracket", HKEY_LOCAL_MACHINE);
    Create(u"Software\\\u00c9t\u00e9 [x] ;y", HKEY_LOCAL_MACHINE);
    HKEY user = Create(u"ControlPanel\\Comm", HKEY_CURRENT_USER);
    SetValue(user, u"Cnct", REG_SZ, Sz(u"`Bluetooth"));
    SetValue(HKEY_LOCAL_MACHINE, u"RootValue", REG_DWORD, DwordBytes(4));
    // Deleted and re-created: comes back empty and after its siblings.
    HKEY gone = Create(u"Software\\Gone\\Child", HKEY_LOCAL_MACHINE);
    // Gives the old subtree something to lose: if the file kept any of it, Child or v would
    // reappear under the new Gone after a reload.
    SetValue(gone, u"v", REG_DWORD, DwordBytes(5));
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Gone");
    Create(u"Software\\Gone", HKEY_LOCAL_MACHINE);
}

TEST_F(RegistryPersist, EveryValueSurvivesFlushAndReload) {
    FillEverything();
    // Taken before the flush, so it describes the registry in memory and not what the file made of
    // it.
    const std::string before = DumpAll();
    EXPECT_REG(ERROR_SUCCESS, RegFlushKey(HKEY_LOCAL_MACHINE));
    const std::string file = ReadFile(host::registry::RegistryFilePath());
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(0u, file.rfind("REGEDIT4\n", 0));

    host::registry::UnloadRegistry();  // forget it all; the next call loads the file
    EXPECT_EQ(before, DumpAll());

    // Writing what was read gives the same file.
    ASSERT_TRUE(host::registry::ResetRegistry());
    ASSERT_TRUE(host::registry::ImportRegText(file));
    std::string again;
    ASSERT_TRUE(host::registry::ExportRegText(&again));
    EXPECT_EQ(file, again);
}

// Pins the exact text of the file. Each key on the path gets its own section even when it has no
// values, 42 appears as eight hex digits (0000002a), backslashes are doubled, and the NULs that
// end the strings are not shown.
TEST_F(RegistryPersist, ReadableValuesAreWrittenReadably) {
    HKEY key = Create(u"Software\\Norvane Labs\\Bluetooth\\OBEX");
    SetValue(key, u"ObexInbox", REG_SZ, Sz(u"\\My Documents\\Bluetooth Shared Folder"));
    SetValue(key, u"Port", REG_DWORD, DwordBytes(42));
    SetValue(key, u"IClass", REG_MULTI_SZ, Bytes(std::u16string(u"a\0b\0\0", 5)));
    SetValue(key, u"Nrvn", REG_BINARY, {0x01, 0x02});
    ASSERT_EQ(ERROR_SUCCESS, RegFlushKey(key));
    EXPECT_EQ(
        "REGEDIT4\n\n"
        "[HKEY_LOCAL_MACHINE\\Software]\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Norvane Labs]\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Norvane Labs\\Bluetooth]\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Norvane Labs\\Bluetooth\\OBEX]\n"
        "\"ObexInbox\"=\"\\\\My Documents\\\\Bluetooth Shared Folder\"\n"
        "\"Port\"=dword:0000002a\n"
        "\"IClass\"=multi_sz:\"a\",\"b\"\n"
        "\"Nrvn\"=hex:01,02\n\n",
        ReadFile(host::registry::RegistryFilePath()));
}

// Fails a save at one step per case, then boots from what is on disk. The value must be wholly the
// old or wholly the new one, depending on whether the rename had been done.
TEST_F(RegistryPersist, AnInterruptedSaveLeavesThePreviousRegistry) {
    struct Case {
        ReplaceStep step;
        bool new_content_kept;  // the rename happened before the interruption
    };
    constexpr Case kCases[] = {
        {ReplaceStep::kWriteTemp, false},
        {ReplaceStep::kSyncTemp, false},
        {ReplaceStep::kRename, false},
        {ReplaceStep::kSyncFolder, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "interrupted at step " << static_cast<int>(c.step));
        // Each case starts from an empty registry, so what the previous interruption left behind
        // cannot influence it.
        ASSERT_TRUE(host::registry::ResetRegistry());
        HKEY key = Create(u"K");
        SetValue(key, u"v", REG_SZ, Sz(u"previous"));
        // This flush runs without a hook and puts the "previous" content on disk, which is what
        // the failed save must preserve.
        ASSERT_EQ(ERROR_SUCCESS, RegFlushKey(key));
        const std::string previous = ReadFile(host::registry::RegistryFilePath());

        SetValue(key, u"v", REG_SZ, Sz(u"next, a somewhat longer value to make the write span more bytes"));
        // The hook returns true to let a step proceed and false to fail it. With kRename as the
        // case, writing and syncing the temporary file go ahead and the rename does not, so the
        // old file stays in place.
        host::registry::SetReplaceFaultHook([&](ReplaceStep step) { return step != c.step; });
        // The flush reports failure even for kSyncFolder, where the new content is already in
        // place. An I/O error therefore does not prove that the old content is still there.
        EXPECT_REG(ERROR_REGISTRY_IO_FAILED, RegFlushKey(key));
        // Cleared before the boot below, so that the boot runs without injected faults; the lambda
        // also refers to this iteration's c.
        host::registry::SetReplaceFaultHook(nullptr);
        if (!c.new_content_kept) {
            EXPECT_EQ(previous, ReadFile(host::registry::RegistryFilePath()));
        }

        // The "process" dies: what the next boot sees is whole.
        host::registry::UnloadRegistry();
        ASSERT_TRUE(host::registry::BootRegistry());
        // The boot must leave no temporary file behind, whichever step was interrupted.
        EXPECT_FALSE(std::filesystem::exists(host::registry::TempPathFor(host::registry::RegistryFilePath())));
        HKEY reopened = Open(u"K");
        ASSERT_NE(nullptr, reopened);
        EXPECT_EQ(c.new_content_kept ? Sz(u"next, a somewhat longer value to make the write span more bytes")
                                     : Sz(u"previous"),
                  GetValue(reopened, u"v"));
        RegCloseKey(reopened);
        Forget(reopened);
        RegCloseKey(key);
        Forget(key);
    }
}

// Boots from damaged files and checks that the error names the right line, that every call tried
// is refused, and that the file keeps its bytes so that it can still be repaired by hand.
TEST_F(RegistryPersist, ACorruptFileIsNeverHalfLoaded) {
    struct Case {
        const char* text;
        size_t line;
        const char* message_part;
    };
    // The empty file counts as corrupt, not as a first boot. The third case has a valid value
    // ahead of the bad one, which would become visible if lines were applied as they are read.
    const Case kCases[] = {
        {"", 1, "no REGEDIT4 header"},
        {"Windows Registry Editor Version 4\n", 1, "does not start with REGEDIT4"},
        {"REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n\"good\"=dword:1\n\"bad\"=dword:xyz\n", 5, "dword:"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=hex:01,02,\\\n", 3, "ends inside a continued value"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\n", 2, "must end with ']'"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"unterminated\n", 3, "missing closing quote"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Unloading first makes the boot read the text written next instead of keeping what the
        // previous case had in memory.
        host::registry::UnloadRegistry();
        WriteFile(host::registry::RegistryFilePath(), c.text);
        host::registry::RegStatus status = host::registry::BootRegistry();
        EXPECT_FALSE(status.ok);
        EXPECT_EQ(c.line, status.line);
        EXPECT_NE(std::string::npos, status.message.find(c.message_part)) << status.message;
        EXPECT_NE(std::string::npos, status.message.find("registry.reg line " + std::to_string(c.line)))
            << status.message;

        // Nothing of it is visible, and nothing is written over it.
        HKEY key = nullptr;
        // The error must be the corrupt one, not "file not found": a caller that took A for absent
        // might go on to create it with defaults.
        EXPECT_REG(ERROR_REGISTRY_CORRUPT, RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"A", 0, 0, &key));
        EXPECT_REG(ERROR_REGISTRY_CORRUPT,
                   RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"B", 0, nullptr, 0, 0, nullptr, &key, nullptr));
        EXPECT_REG(ERROR_REGISTRY_CORRUPT, RegFlushKey(HKEY_LOCAL_MACHINE));
        EXPECT_FALSE(host::registry::SaveRegistry().ok);
        EXPECT_FALSE(host::registry::ImportRegText("REGEDIT4\n[HKEY_LOCAL_MACHINE\\C]\n").ok);
        // Comes after the create, flush, save and import attempts, so it shows that none of them
        // replaced the damaged file.
        EXPECT_EQ(c.text, ReadFile(host::registry::RegistryFilePath()));
    }
    // A reset is the way out.
    ASSERT_TRUE(host::registry::ResetRegistry());
    EXPECT_NE(nullptr, Create(u"B"));
}

TEST_F(RegistryPersist, FirstBootWritesTheDefaultContentOnce) {
    int runs = 0;
    // The writer runs during the boot and itself calls ImportRegText, so importing has to work
    // while the boot is still in progress.
    host::registry::SetDefaultContent("test defaults", [&runs] {
        ++runs;
        return host::registry::ImportRegText(
            "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\Portweave]\n\"Prefix\"=\"COM\"\n", "test defaults");
    });
    ASSERT_TRUE(host::registry::BootRegistry());
    EXPECT_EQ(1, runs);
    // No flush was called: the boot itself must save the default content.
    EXPECT_NE(std::string::npos, ReadFile(host::registry::RegistryFilePath()).find("\"Prefix\"=\"COM\""));
    host::registry::UnloadRegistry();
    ASSERT_TRUE(host::registry::BootRegistry());
    EXPECT_EQ(1, runs);  // the file exists now
    HKEY key = Open(u"Drivers\\BuiltIn\\Portweave");
    EXPECT_EQ(Sz(u"COM"), GetValue(key, u"Prefix"));

    // A failing writer stops the boot with its name in the message.
    host::registry::SetDefaultContent("test defaults", [] { return host::registry::RegStatus::Error("disk on fire"); });
    // A reset runs the default writers as well, so their failure comes back as the result of the
    // reset.
    host::registry::RegStatus status = host::registry::ResetRegistry();
    EXPECT_FALSE(status.ok);
    EXPECT_NE(std::string::npos, status.message.find("'test defaults': disk on fire")) << status.message;
    // The registration is not tied to this scope, so the failing writer is taken out by name
    // before the test ends.
    host::registry::RemoveDefaultContent("test defaults");
}

// There is no flush for K, so it can reach the disk only through ShutdownRegistry.
TEST_F(RegistryPersist, ShutdownSavesAndEachDeviceRootHasItsOwnRegistry) {
    HKEY key = Create(u"K");
    SetValue(key, u"v", REG_DWORD, DwordBytes(1));
    RegCloseKey(key);
    Forget(key);
    ASSERT_TRUE(host::registry::ShutdownRegistry());
    const std::filesystem::path first = root_.path();
    {
        host_testing::TempDeviceRoot other;  // another device
        // Entering the scope has already switched roots; K must not be carried over from memory.
        EXPECT_FALSE(Exists(u"K"));
        Create(u"OnlyHere");
        EXPECT_REG(ERROR_SUCCESS, RegFlushKey(HKEY_LOCAL_MACHINE));
    }
    // Going back to the first root takes an explicit call. K is then read from the file saved at
    // shutdown, and OnlyHere stays with the other device.
    host_testing::UseDeviceRoot(first);
    EXPECT_TRUE(Exists(u"K"));
    EXPECT_FALSE(Exists(u"OnlyHere"));
}

TEST_F(RegistryPersist, KeysOpenedOnAnotherRootAreInvalid) {
    HKEY key = Create(u"K");
    const std::filesystem::path first = root_.path();
    {
        host_testing::TempDeviceRoot other;
        // The handle is still open but belongs to the first root. Refusing it keeps a late write
        // from landing in another device's registry.
        EXPECT_REG(ERROR_INVALID_HANDLE, SetValue(key, u"v", REG_DWORD, DwordBytes(1)));
    }
    host_testing::UseDeviceRoot(first);
}

TEST_F(RegistryImport, ImportAppliesAllOrNothing) {
    ASSERT_TRUE(
        host::registry::ImportRegText("REGEDIT4\n"
                                      "[HKEY_LOCAL_MACHINE\\Keep]\n\"a\"=dword:1\n\"b\"=dword:2\n"
                                      "[HKEY_LOCAL_MACHINE\\Drop\\Inner]\n"));
    host::registry::RegStatus status = host::registry::ImportRegText(
        "REGEDIT4\n"
        "[HKEY_LOCAL_MACHINE\\New]\n"
        "\"x\"=dword:1\n"
        "\"y\"=bogus\n",
        "fixture.reg");
    EXPECT_FALSE(status.ok);
    EXPECT_EQ("fixture.reg line 4: unknown value type; expected \"text\", dword:, hex:, hex(n):, multi_sz: or -",
              status.message);
    EXPECT_FALSE(Exists(u"New"));

    // Deletions: [-key] and "name"=-.
    ASSERT_TRUE(
        host::registry::ImportRegText("REGEDIT4\n"
                                      "[-HKEY_LOCAL_MACHINE\\Drop]\n"
                                      "[HKEY_LOCAL_MACHINE\\Keep]\n\"a\"=-\n"
                                      "[-HKEY_LOCAL_MACHINE\\NeverExisted]\n"));
    EXPECT_FALSE(Exists(u"Drop"));
    EXPECT_EQ("\"b\" type 4: 02 00 00 00\n", Dump(Open(u"Keep")));
}

TEST_F(RegistryImport, ExportOfOneKeyAndFiles) {
    HKEY key = Create(u"Software\\Norvane Labs\\Nodeward\\1.0");
    SetValue(key, u"HciProtocol", REG_DWORD, DwordBytes(2));
    Create(u"Software\\Norvane Labs\\Nodeward\\1.0\\Sub");
    Create(u"Software\\Other");
    std::string text;
    // The key is found through the short root name and in any case, while the output uses the full
    // root name and the spelling given at creation. Parents of the exported key get no section,
    // and neither does the sibling Other.
    ASSERT_TRUE(host::registry::ExportRegText(&text, u"hklm\\software\\NORVANE LABS\\Nodeward"));
    EXPECT_EQ(
        "REGEDIT4\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Norvane Labs\\Nodeward]\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Norvane Labs\\Nodeward\\1.0]\n"
        "\"HciProtocol\"=dword:00000002\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Norvane Labs\\Nodeward\\1.0\\Sub]\n\n",
        text);
    EXPECT_FALSE(host::registry::ExportRegText(&text, u"HKEY_LOCAL_MACHINE\\Missing").ok);
    EXPECT_FALSE(host::registry::ExportRegText(&text, u"HKEY_NOWHERE\\Software").ok);

    const std::filesystem::path file = root_.path() / "export.reg";
    ASSERT_TRUE(host::registry::ExportRegFile(file, u"HKEY_LOCAL_MACHINE\\Software\\Norvane Labs"));
    // Deleting the exported tree first means that the value read at the end can only come from the
    // file.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs");
    RegCloseKey(key);
    Forget(key);
    ASSERT_TRUE(host::registry::ImportRegFile(file));
    EXPECT_EQ(DwordBytes(2), GetValue(Open(u"Software\\Norvane Labs\\Nodeward\\1.0"), u"HciProtocol"));

    // A missing file must be an error that names it, not an import of nothing that succeeds.
    host::registry::RegStatus missing = host::registry::ImportRegFile(root_.path() / "absent.reg");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(std::string::npos, missing.message.find("absent.reg")) << missing.message;
}

}  // namespace
}  // namespace registry_test
