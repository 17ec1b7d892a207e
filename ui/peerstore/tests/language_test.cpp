// The package's language, named by string 3 of the library's own table:
// each case swaps the library's resources for a table of one language name.
#include <filesystem>

#include "host_testing/resource_driver.h"
#include "peerstore_test_support.h"

namespace peerstore_test {
namespace {

class PeerstoreLanguage : public PeerstoreTest {
protected:
    void TearDown() override {
        host_testing::ReplaceModuleResources(module(), host_testing::ModuleFolder() / "Peerstore.res");
        PeerstoreTest::TearDown();
    }
};

TEST_F(PeerstoreLanguage, ThePackageAsBuiltIsEnglish) { EXPECT_EQ(GetCurrentLanguage(), PEERSTORE_LANG_ENGLISH); }

TEST_F(PeerstoreLanguage, OnlyTheExactNamesAreKnown) {
    struct Case {
        const char* table;  // the test table's tag (built beside the tests)
        int language;
    };
    const Case cases[] = {
        {"chinese", PEERSTORE_LANG_CHINESE},       {"english", PEERSTORE_LANG_ENGLISH},
        {"french", PEERSTORE_LANG_FRENCH},         {"german", PEERSTORE_LANG_GERMAN},
        {"italian", PEERSTORE_LANG_ITALIAN},       {"japanese", PEERSTORE_LANG_JAPANESE},
        {"portuguese", PEERSTORE_LANG_PORTUGUESE}, {"spanish", PEERSTORE_LANG_SPANISH},
        {"mixedcase", PEERSTORE_LANG_UNKNOWN},      // "English"
        {"trailingblank", PEERSTORE_LANG_UNKNOWN},  // "ENGLISH "
        {"leadingblank", PEERSTORE_LANG_UNKNOWN},   // " ENGLISH"
        {"longer", PEERSTORE_LANG_UNKNOWN},         // "ENGLISHMAN"
        {"overlong", PEERSTORE_LANG_UNKNOWN},       // "ENGLISH" and 40 more characters
        {"unknown", PEERSTORE_LANG_UNKNOWN},        // "KLINGON"
        {"missing", PEERSTORE_LANG_UNKNOWN},        // no string 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const std::filesystem::path table =
            host_testing::ModuleFolder() / (std::string("PeerstoreLanguage_") + c.table + ".res");
        ASSERT_TRUE(host_testing::ReplaceModuleResources(module(), table));
        EXPECT_EQ(GetCurrentLanguage(), c.language);
    }
}

}  // namespace
}  // namespace peerstore_test
