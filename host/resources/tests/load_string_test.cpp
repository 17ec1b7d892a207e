// LoadStringW in its copy form and both pointer forms.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "host_testing/resource_driver.h"
#include "sample_ids.h"

namespace {

// Loads ResSample.dll afresh for each test. The assertion in SetUp keeps a test body from running
// without a module.
class HostResourcesLoadString : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = LoadLibraryW(u"ResSample.dll");
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override { FreeLibrary(module_); }
    HMODULE module_ = nullptr;
};

// The capacity counts the terminator but the result does not: "One" fits in 4, while 3 leaves room
// for "On" and a result of 2. A capacity of 1 holds the terminator alone and gives 0.
TEST_F(HostResourcesLoadString, CopiesCutToTheBuffer) {
    struct Case {
        UINT id;
        int capacity;
        const char16_t* expected;
        INT_PTR result;
    } cases[] = {
        {IDS_ONE, 16, u"One", 3},
        {IDS_ONE, 4, u"One", 3},
        {IDS_ONE, 3, u"On", 2},
        {IDS_ONE, 1, u"", 0},
        {IDS_SEVENTEEN, 32, u"Seventeen", 9},  // second block of the table
        {IDS_LONG, 9, u"A string", 8},
    };
    for (const auto& c : cases) {
        WCHAR buffer[40];
        // The filler makes a stray write visible. The largest capacity is 32, so the element
        // checked just past it is still inside the 40.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(LoadStringW(module_, c.id, buffer, c.capacity), c.result) << c.id << "/" << c.capacity;
        EXPECT_EQ(std::u16string(buffer), c.expected);
        EXPECT_EQ(buffer[c.capacity], u'#');  // nothing written past the buffer
    }
}

// An empty string is reported just like an absent one: 0, with the name-not-found error.
TEST_F(HostResourcesLoadString, MissingOrEmptyStringsGiveZero) {
    for (UINT id : {UINT{IDS_EMPTY}, UINT{3}, UINT{999}, UINT{65535}}) {
        // Starts non-empty to show that a failed load still leaves an empty string behind.
        WCHAR buffer[8] = u"junk";
        // Cleared on each pass, so an error left by the previous id cannot satisfy the check
        // below.
        SetLastError(0);
        EXPECT_EQ(LoadStringW(module_, id, buffer, 8), 0) << id;
        EXPECT_EQ(buffer[0], 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
        EXPECT_EQ(LoadStringW(module_, id, nullptr, 0), 0);
    }
}

TEST_F(HostResourcesLoadString, PointerFormsPointIntoTheTable) {
    // The device's form: the result is the string's address.
    auto text = reinterpret_cast<LPCWSTR>(LoadStringW(module_, IDS_TWO, nullptr, 0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"Two");  // terminated: compiled with /N
    // The word before the string holds its stored length.
    EXPECT_GE(text[-1], 3);
    // The other form: the address stored in the buffer, the length returned.
    LPCWSTR pointer = nullptr;
    // With size 0 the buffer argument is really the address of a pointer variable, hence the cast.
    EXPECT_EQ(LoadStringW(module_, IDS_TWO, reinterpret_cast<LPWSTR>(&pointer), 0), 3);
    EXPECT_EQ(pointer, text);
    // The same string again is the same place.
    EXPECT_EQ(reinterpret_cast<LPCWSTR>(LoadStringW(module_, IDS_TWO, nullptr, 0)), text);
}

// The text is compared only after FreeLibrary, so its storage must not depend on the library
// staying loaded.
TEST_F(HostResourcesLoadString, PointersOutliveTheLibrary) {
    HMODULE library = LoadLibraryW(u"ResSampleRes.dll");
    ASSERT_NE(library, nullptr);
    auto text = reinterpret_cast<LPCWSTR>(LoadStringW(library, IDS_ONE, nullptr, 0));
    ASSERT_NE(text, nullptr);
    FreeLibrary(library);
    EXPECT_EQ(std::u16string(text), u"One from the library");
}

TEST_F(HostResourcesLoadString, ATestCanSwapAModulesResources) {
    auto folder = host_testing::ModuleFolder();
    ASSERT_TRUE(host_testing::ReplaceModuleResources(module_, folder / "ResSampleRes.res"));
    WCHAR buffer[32];
    // "One from the library" has 20 characters, so the length alone already tells the two files
    // apart.
    EXPECT_EQ(LoadStringW(module_, IDS_ONE, buffer, 32), 20);
    EXPECT_EQ(std::u16string(buffer), u"One from the library");
    EXPECT_FALSE(host_testing::ReplaceModuleResources(module_, folder / "NoSuch.res"));
    // Puts the module's own resources back, so that later tests in the same process find the
    // strings they expect.
    ASSERT_TRUE(host_testing::ReplaceModuleResources(module_, folder / "ResSample.res"));
    EXPECT_EQ(LoadStringW(module_, IDS_ONE, buffer, 32), 3);
}

// A negative size is an error of its own, not treated like the size 0 that selects the pointer
// forms.
TEST_F(HostResourcesLoadString, RefusesANegativeSize) {
    WCHAR buffer[4];
    EXPECT_EQ(LoadStringW(module_, IDS_ONE, buffer, -1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
