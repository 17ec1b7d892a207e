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

#include <cstdint>
#include <filesystem>
#include <map>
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

// A value of the air's settings key ("Enabled", "Address", "Name", ...),
// and of one of its subkeys ("Expose", "TcpPeers").
bool WriteAirSetting(const std::u16string& name, DWORD value);
bool WriteAirSetting(const std::u16string& name, const std::u16string& value);
bool WriteAirSetting(const std::u16string& subkey, const std::u16string& name, DWORD value);
bool WriteAirSetting(const std::u16string& subkey, const std::u16string& name, const std::u16string& value);

// A handheld's address in its three parts, as the OBEX and stack calls take it.
struct AirAddress {
    DWORD lap = 0;
    BYTE uap = 0;
    WORD nap = 0;
};
// "00:AE:48:00:B0:02" ('.' and '-' also separate, or the twelve digits alone).
bool ParseAirAddress(const std::string& text, AirAddress* address);
std::string FormatAirAddress(const AirAddress& address);

// Puts the air the settings now say in place (the stand-in stack moves onto
// it); true when this process is on it.
bool InstallConfiguredAir();
// Stops the air this process is on, if any (the stack itself lives on).
void StopAir();
// The TCP port of each exposed server channel of the air this process is
// on (empty when it is on none).
std::map<BYTE, uint16_t> ExposedAirPorts();

}  // namespace host_testing
