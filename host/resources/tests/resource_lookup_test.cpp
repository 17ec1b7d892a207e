// FindResource, LoadResource, LockResource and SizeofResource on the
// sample module's resources as llvm-rc compiled them, and resource-only
// libraries.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "sample_ids.h"

namespace {

// Holds one load of the sample module for the length of each test.
class HostResourcesLookup : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryW(u"\\Windows\\ResSample.dll");
        // A fatal failure here keeps the test body from running, but TearDown still runs, with
        // module_ null.
        ASSERT_NE(module_, nullptr) << GetLastError();
    }
    void TearDown() override { FreeLibrary(module_); }

    // The resource's bytes, or empty when it is missing.
    std::string Bytes(LPCWSTR type, LPCWSTR name) {
        // The API takes the name before the type, the reverse of this helper's parameters.
        HRSRC info = FindResourceW(module_, name, type);
        if (info == nullptr) return {};
        auto* data = static_cast<const char*>(LockResource(LoadResource(module_, info)));
        // The length comes from the resource, not from a terminator, so zero bytes inside the data
        // are kept. The copy also stays valid after the module is freed.
        return std::string(data, SizeofResource(module_, info));
    }
    // Copies the bytes out because an offset in a string need not be aligned for a WORD. Nothing
    // is checked here, so callers assert the size first.
    static WORD WordAt(const std::string& bytes, size_t at) {
        WORD w;
        std::memcpy(&w, bytes.data() + at, 2);
        return w;
    }
    static DWORD DwordAt(const std::string& bytes, size_t at) {
        DWORD d;
        std::memcpy(&d, bytes.data() + at, 4);
        return d;
    }

    HMODULE module_ = nullptr;
};

TEST_F(HostResourcesLookup, FindsEachKindByIdAndByName) {
    struct Case {
        LPCWSTR type;
        LPCWSTR name;
    } cases[] = {
        {RT_DIALOG, MAKEINTRESOURCEW(IDD_ABOUT)},
        {RT_DIALOG, u"IDD_PROPERTIES"},
        {RT_DIALOG, u"idd_properties"},
        {RT_DIALOG, u"#101"},
        {RT_MENU, MAKEINTRESOURCEW(IDR_MAIN)},
        {RT_ACCELERATOR, MAKEINTRESOURCEW(IDA_MAIN)},
        {RT_BITMAP, MAKEINTRESOURCEW(IDB_TOOLBAR)},
        {RT_BITMAP, u"IDB_Help"},
        {RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_APP)},
        {RT_GROUP_ICON, u"IDI_CARD1"},
        {RT_ICON, MAKEINTRESOURCEW(1)},
        {RT_VERSION, MAKEINTRESOURCEW(1)},
        {RT_RCDATA, MAKEINTRESOURCEW(IDR_MENUBAR)},
        {RT_STRING, MAKEINTRESOURCEW(1)},
    };
    for (const auto& c : cases) {
        HRSRC info = FindResourceW(module_, c.name, c.type);
        ASSERT_NE(info, nullptr) << GetLastError();
        HGLOBAL data = LoadResource(module_, info);
        ASSERT_NE(data, nullptr);
        // The handle from LoadResource is already the address of the data, and locking must return
        // it unchanged.
        EXPECT_EQ(LockResource(data), static_cast<void*>(data));
        EXPECT_GT(SizeofResource(module_, info), 0u);
    }
}

TEST_F(HostResourcesLookup, ReportsWhatIsMissing) {
    // A module expected to have no resources at all. Its checks are skipped when it does not load
    // here.
    HMODULE no_resources = LoadLibraryW(u"lgx.dll");
    // The error names the first step that fails: no resources for the module, then no such type,
    // then no such name. Id 101 exists as a dialog, so asking for it as a cursor reports the type.
    struct Case {
        HMODULE module;
        LPCWSTR type;
        LPCWSTR name;
        DWORD error;
    } cases[] = {
        {module_, RT_DIALOG, MAKEINTRESOURCEW(999), ERROR_RESOURCE_NAME_NOT_FOUND},
        {module_, RT_DIALOG, u"IDD_NOWHERE", ERROR_RESOURCE_NAME_NOT_FOUND},
        {module_, RT_CURSOR, MAKEINTRESOURCEW(IDD_ABOUT), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {module_, u"PNG", MAKEINTRESOURCEW(IDD_ABOUT), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD_ABOUT), ERROR_RESOURCE_DATA_NOT_FOUND},  // no program here
        {reinterpret_cast<HMODULE>(0x12345678), RT_DIALOG, MAKEINTRESOURCEW(IDD_ABOUT), ERROR_RESOURCE_DATA_NOT_FOUND},
        {module_, nullptr, MAKEINTRESOURCEW(IDD_ABOUT), ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        // Clears the code left by the row before, which could otherwise pass for this row's
        // result.
        SetLastError(0);
        EXPECT_EQ(FindResourceW(c.module, c.name, c.type), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    if (no_resources) {
        EXPECT_EQ(FindResourceW(no_resources, MAKEINTRESOURCEW(1), RT_DIALOG), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
        FreeLibrary(no_resources);
    }
}

TEST_F(HostResourcesLookup, RefusesAResourceHandleOfAnotherModule) {
    HMODULE library = LoadLibraryW(u"ResSampleRes.dll");
    ASSERT_NE(library, nullptr);
    // A valid handle, but found in the other library. Name 1 of RT_STRING is the block that holds
    // strings 0 to 15.
    HRSRC theirs = FindResourceW(library, MAKEINTRESOURCEW(1), RT_STRING);
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(LoadResource(module_, theirs), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(SizeofResource(module_, theirs), 0u);
    // The address of a local was never handed out as a resource handle, so it must be refused too.
    int not_a_resource = 0;
    EXPECT_EQ(LoadResource(module_, reinterpret_cast<HRSRC>(&not_a_resource)), nullptr);
    FreeLibrary(library);
}

TEST_F(HostResourcesLookup, DataIsWhatTheCompilerWrote) {
    std::string dialog = Bytes(RT_DIALOG, MAKEINTRESOURCEW(IDD_ABOUT));
    // 18 bytes is the fixed part of a DLGTEMPLATE: style at 0, the control count at 8, cx at 14.
    ASSERT_GE(dialog.size(), 18u);
    // WS_CAPTION is made of two bits, so the masked value is compared with the whole constant. A
    // test for non-zero would accept just one of them.
    EXPECT_EQ(DwordAt(dialog, 0) & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));  // DLGTEMPLATE.style
    EXPECT_EQ(WordAt(dialog, 8), 1);                                             // one control
    EXPECT_EQ(WordAt(dialog, 14), 120);                                          // cx
    EXPECT_EQ(reinterpret_cast<uintptr_t>(FindResourceW(module_, MAKEINTRESOURCEW(IDD_ABOUT), RT_DIALOG)) % 4, 0u);

    std::string version = Bytes(RT_VERSION, MAKEINTRESOURCEW(1));
    // Three header words take 6 bytes, and the key's 15 characters with their NUL take 32.
    ASSERT_GE(version.size(), 6u + 32u);
    // The first word of the block is its total length, which must agree with the size of the
    // resource.
    EXPECT_EQ(WordAt(version, 0), version.size());
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(version.data() + 6), 15), u"VS_VERSION_INFO");

    std::string bitmap = Bytes(RT_BITMAP, u"IDB_HELP");
    ASSERT_GE(bitmap.size(), 40u);
    EXPECT_EQ(DwordAt(bitmap, 0), 40u);  // BITMAPINFOHEADER, without the file header
    EXPECT_EQ(DwordAt(bitmap, 4), 2u);

    std::string group = Bytes(RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_APP));
    // A 6-byte directory header and one 14-byte entry. The last word of that entry, at 6 + 12 =
    // 18, is the id of the RT_ICON that holds the image.
    ASSERT_EQ(group.size(), 6u + 14u);
    EXPECT_EQ(WordAt(group, 2), 1);  // icons
    EXPECT_EQ(WordAt(group, 4), 1);  // one image
    WORD icon_id = WordAt(group, 6 + 12);
    // Following the id must lead to image data that starts with a 40-byte BITMAPINFOHEADER.
    EXPECT_EQ(DwordAt(Bytes(RT_ICON, MAKEINTRESOURCEW(icon_id)), 0), 40u);

    std::string bar = Bytes(RT_RCDATA, MAKEINTRESOURCEW(IDR_MENUBAR));
    // Two header words and two buttons of seven words each, 32 bytes in all. The first button
    // fills offsets 4 to 17, so offset 16 is its last word.
    ASSERT_EQ(bar.size(), 2u * (2 + 2 * 7));
    EXPECT_EQ(WordAt(bar, 0), IDR_MAIN);
    EXPECT_EQ(WordAt(bar, 2), 2);
    EXPECT_EQ(static_cast<SHORT>(WordAt(bar, 4)), -2);  // I_IMAGENONE
    EXPECT_EQ(WordAt(bar, 6), IDM_MB_NEW);
    EXPECT_EQ(WordAt(bar, 16), 0xFFFF);  // NOMENU
}

TEST(HostResourcesLibrary, AResourceOnlyLibraryLoadsAndUnloads) {
    HMODULE library = LoadLibraryW(u"\\Windows\\ResSampleRes.dll");
    ASSERT_NE(library, nullptr) << GetLastError();
    // A bare name in another case must find the module already loaded by its path. This is the
    // second load.
    EXPECT_EQ(LoadLibraryW(u"RESSAMPLERES.DLL"), library);  // counted, same handle
    EXPECT_EQ(GetModuleHandleW(u"ResSampleRes.dll"), library);
    EXPECT_EQ(GetProcAddressW(library, u"DllMain"), nullptr);
    EXPECT_NE(FindResourceW(library, u"IDD_WIZ_STD", RT_DIALOG), nullptr);
    // Two loads need two frees. The third must fail, and the old handle must then find no
    // resources.
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_FALSE(FreeLibrary(library));
    EXPECT_EQ(FindResourceW(library, u"IDD_WIZ_STD", RT_DIALOG), nullptr);
    EXPECT_EQ(LoadLibraryW(u"NoSuchRes.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(HostResourcesLibrary, DataFileLoadRunsNoCodeUntilLoadedToRun) {
    // Loaded as data, the module offers its resources but no exports.
    HMODULE data = LoadLibraryExW(u"ResSample.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(GetProcAddressW(data, u"ResSampleAttachCount"), nullptr);
    EXPECT_NE(FindResourceW(data, MAKEINTRESOURCEW(IDR_MAIN), RT_MENU), nullptr);
    HMODULE code = LoadLibraryW(u"ResSample.dll");
    // Loading the same module to run keeps the handle and makes its exports available.
    ASSERT_EQ(code, data);
    auto count = reinterpret_cast<int (*)()>(GetProcAddressW(code, u"ResSampleAttachCount"));
    ASSERT_NE(count, nullptr);
    int attached = count();
    // Only a lower bound: DllMain must have run by now.
    EXPECT_GE(attached, 1);
    // One free for each of the two loads.
    FreeLibrary(code);
    FreeLibrary(data);
}

TEST(HostResourcesLibrary, AProgramFindsItsOwnResources) {
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(
        CreateProcessW(u"\\Windows\\ResSample.exe", u"", nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &pi));
    // The exit code is final only once the process has ended, so the wait of up to ten seconds
    // comes first.
    ASSERT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    // WinMain returns -1 or -2 when a lookup fails, which would show here as a very large DWORD.
    EXPECT_EQ(code, 9u);  // "Seventeen"
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

TEST(HostResourcesLibrary, FindResourceExChoosesTheLanguage) {
    HMODULE library = LoadLibraryW(u"ResSampleRes.dll");
    ASSERT_NE(library, nullptr);
    // Returns the dialog's caption in the chosen language, or "(none)" when the lookup fails.
    auto caption = [&](WORD language) -> std::u16string {
        HRSRC info = FindResourceExW(library, RT_DIALOG, u"IDD_WIZ_STD", language);
        if (info == nullptr) return u"(none)";
        auto* bytes = static_cast<const char16_t*>(LockResource(LoadResource(library, info)));
        // DLGTEMPLATE (18 bytes), then menu 0 and class 0: the caption follows.
        return std::u16string(bytes + 11);
    };
    EXPECT_EQ(caption(0x0407), u"Assistent");
    EXPECT_EQ(caption(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), u"Wizard");
    EXPECT_EQ(caption(0), u"Wizard");
    EXPECT_EQ(caption(0x040C), u"(none)");
    // Reads the error left by the caption call just above, so no other API call may come between
    // them.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
    FreeLibrary(library);
}

}  // namespace
