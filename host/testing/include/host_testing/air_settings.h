// The air settings of this process's handheld (its device root's registry),
// the air they describe put in place or stopped, and private folders for a
// rendezvous or a far handheld's device root.
//
//   host_testing::TempFolder rendezvous;
//   ::setenv("HANDHELD_AIR_DIR", rendezvous.path().c_str(), 1);
//   host_testing::WriteAirSetting(u"Enabled", 1);
//   ASSERT_TRUE(host_testing::InstallConfiguredAir());  // the stack moves onto it
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace host_testing {

// A private folder, removed with what it holds afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A value of the air's settings key ("Enabled", "Address", "Name", ...).
bool WriteAirSetting(const std::u16string& name, DWORD value);
bool WriteAirSetting(const std::u16string& name, const std::u16string& value);

// Puts the air the settings now say in place (the stand-in stack moves onto
// it); true when this process is on it.
bool InstallConfiguredAir();
// Stops the air this process is on, if any (the stack itself lives on).
void StopAir();

}  // namespace host_testing
