// Program initialisation: the resource library beside the program, the
// fallback to the program's own resources, strings read in place, strings of
// another module's library and the KVR revision.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "fixture_ids.h"
#include "host_testing/device.h"
#include "host_testing/window_driver.h"
#include "nrvnapp.h"
#include "resource_library_name.h"

namespace {

// Starts and ends the framework against small resource-only modules and checks which module then
// serves the strings, what stays loaded and which message boxes appear. Building the library name,
// reading another module's string and reading the registry value are tested without the fixture.
// Loaded modules belong to the whole process, so the tests give back what they load; otherwise a
// later check that a library is gone would fail. IsLoaded looks a module up without adding a
// reference, so asking does not keep a library alive.
bool IsLoaded(const char16_t* name) { return GetModuleHandleW(name) != nullptr; }

// Null becomes a visible word because building a std::u16string from a null pointer is undefined;
// a missing string then fails as an ordinary mismatch.
std::u16string Text(LPCWSTR text) { return text != nullptr ? std::u16string(text) : u"(null)"; }

TEST(FrameworkLibraryName, IsTheModulePathWithoutItsExtensionAndResDll) {
    struct Case {
        const char16_t* path;
        const char16_t* library;
    };
    // Only a dot after the last backslash starts an extension: Tools.old\Peerview keeps its whole
    // name, while My.App.v3.exe loses just .exe. A file called .exe leaves nothing in front of
    // Res.dll.
    const Case cases[] = {
        {u"\\Windows\\Peerview.exe", u"\\Windows\\PeerviewRes.dll"},
        {u"\\Windows\\Catchbox.dll", u"\\Windows\\CatchboxRes.dll"},
        {u"\\Program Files\\v1.2\\My.App.v3.exe", u"\\Program Files\\v1.2\\My.App.v3Res.dll"},
        {u"\\Storage Card\\Tools.old\\Peerview", u"\\Storage Card\\Tools.old\\PeerviewRes.dll"},
        {u"Peerview", u"PeerviewRes.dll"},
        {u"\\Windows\\.exe", u"\\Windows\\Res.dll"},
    };
    for (const Case& c : cases) {
        WCHAR out[256];
        ASSERT_TRUE(nrvn::ResourceLibraryName(c.path, out, 256)) << Text(c.path).size();
        EXPECT_EQ(std::u16string(out), c.library);
    }
}

TEST(FrameworkLibraryName, ANameThatDoesNotFitIsRefused) {
    std::u16string path = u"\\Windows\\" + std::u16string(240, u'a') + u".exe";  // 253 characters
    // The buffer starts with a letter in it, so the empty string found after the refusal was
    // written by the call.
    WCHAR out[256] = u"x";
    // Without .exe the path has 9 + 240 = 249 characters; Res.dll adds 7, which makes 256 and
    // leaves no place for the terminator. One letter less gives 255 and fills the buffer exactly.
    EXPECT_FALSE(nrvn::ResourceLibraryName(path.c_str(), out, 256));
    EXPECT_EQ(out[0], 0);
    path = u"\\Windows\\" + std::u16string(239, u'a') + u".exe";  // 248 + "Res.dll" = 255
    ASSERT_TRUE(nrvn::ResourceLibraryName(path.c_str(), out, 256));
    EXPECT_EQ(std::u16string(out).size(), 255u);
}

// A resource-only module stands in for the program the framework serves.
class FrameworkInit : public ::testing::Test {
protected:
    void Load(const char16_t* name) {
        module_ = LoadLibraryW(name);
        ASSERT_NE(module_, nullptr) << GetLastError();
    }
    // The framework lets go of its library before the module it serves is unloaded. Tests that
    // already called Nrvn_ExitApp come through here too, so a second call has to be harmless.
    void TearDown() override {
        Nrvn_ExitApp();
        if (module_ != nullptr) FreeLibrary(module_);
    }
    HMODULE module_ = nullptr;
};

TEST_F(FrameworkInit, TheProgramsResourceLibraryServesItsStrings) {
    Load(u"\\Windows\\FrameworkApp.dll");
    HINSTANCE resources = nullptr;
    EXPECT_EQ(Nrvn_InitApp(module_, &resources, nullptr, 0), 1);
    ASSERT_NE(resources, nullptr);
    EXPECT_NE(resources, module_);
    // The bare name finds the library only if it is loaded, and equal handles show that the output
    // is that very module.
    EXPECT_EQ(resources, GetModuleHandleW(u"FrameworkAppRes.dll"));
    EXPECT_EQ(Text(ResStr(IDS_GREETING)), u"Hello from the library");
    EXPECT_EQ(ResStr(IDS_ONLY_OWN), nullptr) << "the library alone serves once it is there";
    // Exit gives up the library but not the module: module_ stays loaded until TearDown, so ResStr
    // can still read the module's own table.
    Nrvn_ExitApp();
    EXPECT_FALSE(IsLoaded(u"FrameworkAppRes.dll"));
    EXPECT_EQ(Text(ResStr(IDS_GREETING)), u"Hello from the module") << "never the freed library";
}

TEST_F(FrameworkInit, WithoutALibraryTheModulesOwnResourcesServe) {
    // Created before the start, so a box shown at any point of the run would be recorded.
    host_testing::MessageBoxScript boxes;
    Load(u"FrameworkLone.dll");
    HINSTANCE resources = nullptr;
    EXPECT_EQ(Nrvn_InitApp(module_, &resources, u"", 0), 1);
    EXPECT_EQ(resources, module_);
    EXPECT_EQ(Text(ResStr(IDS_GREETING)), u"Hello from the lone module");
    Nrvn_ExitApp();
    // Here the resource handle is the module itself. Load took the one reference this test holds,
    // so an exit that freed its resource handle would unload the module.
    EXPECT_TRUE(IsLoaded(u"FrameworkLone.dll")) << "nothing freed";
    EXPECT_TRUE(boxes.boxes().empty()) << "a missing library is no error";
}

TEST_F(FrameworkInit, WithoutAnOutputNoLibraryIsLoaded) {
    Load(u"FrameworkApp.dll");
    // The library exists, as the first test of this fixture shows; the null output alone keeps it
    // from being loaded.
    EXPECT_EQ(Nrvn_InitApp(module_, nullptr, nullptr, 0), 1);
    EXPECT_FALSE(IsLoaded(u"FrameworkAppRes.dll"));
    EXPECT_EQ(Text(ResStr(IDS_GREETING)), u"Hello from the module");
}

TEST_F(FrameworkInit, AModuleNameWithSeveralDotsIsCutAtTheLastOne) {
    Load(u"\\Windows\\Framework.v2.Dotted.dll");
    HINSTANCE resources = nullptr;
    Nrvn_InitApp(module_, &resources, nullptr, 0);
    // Cutting at the first dot would ask for FrameworkRes.dll; cutting at the last removes only
    // .dll.
    EXPECT_EQ(resources, GetModuleHandleW(u"Framework.v2.DottedRes.dll"));
    EXPECT_EQ(Text(ResStr(IDS_GREETING)), u"Hello from the dotted library");
}

TEST_F(FrameworkInit, AMissingStringIsNullAndShowsNothing) {
    host_testing::MessageBoxScript boxes;
    Load(u"FrameworkApp.dll");
    HINSTANCE resources = nullptr;
    Nrvn_InitApp(module_, &resources, nullptr, 0);
    EXPECT_EQ(ResStr(IDS_MISSING), nullptr);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(FrameworkStrings, ResStrBeforeInitialisationWarnsAndGivesNull) {
    host_testing::MessageBoxScript boxes;
    HMODULE early = LoadLibraryW(u"FrameworkEarly.dll");
    ASSERT_NE(early, nullptr);
    // The function is fetched from another module because the fixture's tests, in this same
    // program, do call Nrvn_InitApp, and this check needs a ResStr that has not been through it.
    auto early_res_str = reinterpret_cast<LPCWSTR (*)(UINT)>(GetProcAddressA(early, "EarlyResStr"));
    ASSERT_NE(early_res_str, nullptr);
    EXPECT_EQ(early_res_str(IDS_GREETING), nullptr);
    auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].owner, nullptr);
    EXPECT_EQ(shown[0].text,
              u"ResStr was called before calling Nrvn_InitApp() - this will not work and will lead to a crash.");
    EXPECT_EQ(shown[0].caption, u"NrvnApp");
    EXPECT_EQ(shown[0].type, static_cast<UINT>(MB_ICONSTOP | MB_TOPMOST));
    FreeLibrary(early);
}

TEST(FrameworkStrings, AnotherModulesLibraryIsReadAndFreedAgain) {
    HMODULE app = LoadLibraryW(u"FrameworkApp.dll");
    HMODULE lone = LoadLibraryW(u"FrameworkLone.dll");
    ASSERT_NE(app, nullptr);
    ASSERT_NE(lone, nullptr);
    WCHAR text[64] = u"stale";
    // No Nrvn_InitApp comes first: the call finds, loads and frees the other module's library by
    // itself.
    EXPECT_EQ(Nrvn_LoadModuleString(app, IDS_GREETING, text, 64), 1);
    EXPECT_EQ(std::u16string(text), u"Hello from the library");
    EXPECT_FALSE(IsLoaded(u"FrameworkAppRes.dll")) << "freed again";
    WCHAR cut[6];
    // Six places hold five letters and the terminator, so the text is cut to fit and still counts
    // as a success.
    EXPECT_EQ(Nrvn_LoadModuleString(app, IDS_GREETING, cut, 6), 1);
    EXPECT_EQ(std::u16string(cut), u"Hello");

    // The buffer is filled again before each failing call; finding it empty shows that a failure
    // clears it.
    wcscpy(text, u"stale");
    EXPECT_EQ(Nrvn_LoadModuleString(app, IDS_MISSING, text, 64), 0);
    EXPECT_EQ(text[0], 0);
    wcscpy(text, u"stale");
    EXPECT_EQ(Nrvn_LoadModuleString(lone, IDS_GREETING, text, 64), 0) << "the module's own table is not read";
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(Nrvn_LoadModuleString(app, IDS_GREETING, nullptr, 64), 0);
    FreeLibrary(lone);
    FreeLibrary(app);
}

// Opens the key or creates it, then replaces the value, so successive calls work on one value. The
// size is in bytes.
void SetKvrValue(DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\KVR", 0, nullptr, 0, 0, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"KVRRev", 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
}

TEST(FrameworkKvrRev, IsTheStoredDwordOrZero) {
    host_testing::TempDeviceRoot root;
    EXPECT_EQ(Nrvn_GetKvrRev(), 0u) << "no key";
    // One digit and its terminator take 4 bytes, the size of a DWORD, so only the type can rule
    // this value out.
    SetKvrValue(REG_SZ, u"7", 4);
    EXPECT_EQ(Nrvn_GetKvrRev(), 0u) << "not a number";
    // The type is right this time but two bytes are missing; the 7 that is there must not come
    // back as a revision.
    const BYTE two[2] = {7, 0};
    SetKvrValue(REG_DWORD, two, 2);
    EXPECT_EQ(Nrvn_GetKvrRev(), 0u) << "too short";
    DWORD revision = 0x00030105;
    SetKvrValue(REG_DWORD, &revision, sizeof(revision));
    EXPECT_EQ(Nrvn_GetKvrRev(), 0x00030105u);
}

}  // namespace
