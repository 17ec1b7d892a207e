// The device's modules as its Start menu lists them: programs, applet
// libraries and command add-ins by the exports each file defines, a file of
// the search path's first folder hiding one of the same name further on,
// and files that are not device modules left out.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "host_testing/child_process.h"
#include "host_testing/device.h"
#include "modules/module_catalog.h"

namespace {

namespace fs = std::filesystem;

class HostModuleCatalog : public ::testing::Test {
protected:
    void SetUp() override {
        // The first folder of the search path: a program's name given to a
        // library without entries, a text file posing as a library, and a
        // host library.
        fs::path bin = host_testing::ExecutableFolder();
        fs::create_directories(first());
        fs::copy_file(bin / "HostTestBare.so", first() / "HostTestProgram.so");
        std::ofstream(first() / "Broken.so") << "not a library";
        fs::copy_file(bin / "HostTestAddin.so", first() / "libHostTestShadow.so");
        ::setenv("HANDHELD_MODULE_PATH", first().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("HANDHELD_MODULE_PATH"); }
    fs::path first() const { return root.path() / "first"; }
    bool Listed(const std::u16string& name, host::ModuleKind kind) const {
        return std::any_of(listed.begin(), listed.end(),
                           [&](const host::DeviceModule& m) { return m.name == name && m.kind == kind; });
    }
    bool ListedByStem(const std::u16string& stem) const {
        return std::any_of(listed.begin(), listed.end(),
                           [&](const host::DeviceModule& m) { return m.name.rfind(stem + u".", 0) == 0; });
    }

    host_testing::TempDeviceRoot root;
    std::vector<host::DeviceModule> listed;
};

TEST_F(HostModuleCatalog, ListsEachModuleByTheEntriesItDefines) {
    listed = host::ListDeviceModules();
    EXPECT_TRUE(Listed(u"HostTestAddin.cpl", host::ModuleKind::kApplets));
    EXPECT_TRUE(Listed(u"HostTestAddin.dll", host::ModuleKind::kAddin));
    // The first folder's HostTestProgram.so has no entries and hides the program.
    EXPECT_FALSE(ListedByStem(u"HostTestProgram"));
    for (const char16_t* stem : {u"HostTestBare", u"Broken", u"libHostTestShadow", u"libhandheld_host"})
        EXPECT_FALSE(ListedByStem(stem)) << std::string(stem, stem + std::char_traits<char16_t>::length(stem));
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end(), [](const auto& a, const auto& b) {
        return a.kind != b.kind ? a.kind < b.kind : a.name < b.name;
    }));
}

}  // namespace
