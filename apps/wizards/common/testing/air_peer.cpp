/*
 * Puts the test process on the air through an environment variable and registry values, then runs
 * a second handheld as a child process with its own root folder. The constructor writes the
 * settings before it installs the air. Start configures the peer with short tool runs and leaves
 * one listening process behind, which the destructor stops before it deletes the folders.
 */
#include "air_peer.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "air/configured_air.h"
#include "host_testing/device.h"

namespace wizards_test {
namespace fs = std::filesystem;
namespace {

// A key that can't be created is passed over silently, so a test would notice only through later
// behaviour.
void WriteAir(const char16_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Corvex\\Air", 0, nullptr, 0, 0, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegFlushKey(key);
    RegCloseKey(key);
}

void WriteAirText(const char16_t* name, const std::u16string& text) {
    // The size is in bytes and includes the terminator: a five-character name is stored as 12
    // bytes.
    WriteAir(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path MakeFolder(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / stem).string() + "-XXXXXX";
    // mkdtemp replaces the six X characters inside pattern itself, so pattern holds the real
    // folder name afterwards. Failure gives an empty path, which Start checks for.
    return mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
}

}  // namespace

AirPeer::AirPeer(const std::u16string& address, const std::u16string& name)
    : rendezvous_(MakeFolder("wizard-air")), root_(MakeFolder("wizard-peer")) {
    ::setenv("HANDHELD_AIR_DIR", rendezvous_.c_str(), 1);
    DWORD on = 1;
    WriteAir(u"Enabled", REG_DWORD, &on, sizeof(on));
    WriteAirText(u"Address", address);
    WriteAirText(u"Name", name);
    host::air::InstallConfiguredAir();
}

AirPeer::~AirPeer() {
    if (listener_) listener_->Stop();
    // Removal errors go into ec and are ignored, since a destructor must not throw.
    std::error_code ec;
    fs::remove_all(rendezvous_, ec);
    fs::remove_all(root_, ec);
    // These two files lie beside the root folder, not in it, so remove_all doesn't reach them.
    for (const char* suffix : {".log", ".out"}) fs::remove(root_.string() + suffix, ec);
}

bool AirPeer::Start(const std::string& address, const std::string& name, const std::string& classOfDevice,
                    const std::vector<std::string>& listenArgs) {
    if (rendezvous_.empty() || root_.empty()) return false;
    const fs::path tool = host_testing::ExecutableFolder() / "handheld";
    // Each run waits for the tool to exit, so the settings are applied one after another and the
    // first failure stops the chain.
    auto run = [&](std::vector<std::string> args) {
        std::vector<std::string> all = {"--root", root_.string()};
        all.insert(all.end(), args.begin(), args.end());
        return host_testing::ChildProcess(tool, all, root_.string() + ".log").Wait();
    };
    if (run({"air", "on"}) != 0 || run({"air", "set", "address", address}) != 0 ||
        run({"air", "set", "name", name}) != 0 || run({"air", "set", "class", classOfDevice}) != 0)
        return false;
    std::vector<std::string> listen = {"--root", root_.string(), "air", "listen"};
    listen.insert(listen.end(), listenArgs.begin(), listenArgs.end());
    const fs::path output = root_.string() + ".out";
    listener_ = std::make_unique<host_testing::ChildProcess>(tool, listen, output);
    // A started process isn't yet a listening one, so its output file is polled for the tool's own
    // message, for up to 20 seconds.
    return host_testing::WaitUntil([&] { return ReadText(output).find("listening on channel") != std::string::npos; },
                                   std::chrono::seconds(20));
}

}  // namespace wizards_test
