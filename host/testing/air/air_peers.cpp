/*
 * Runs extra peers as child processes of the "handheld" tool, beside an air installed in this
 * process. The constructor makes one folder for the rendezvous and one for the peers' roots, then
 * writes the local settings and installs the air. Each Start sets up a fresh root with short runs
 * of the tool, then leaves a listener running on it. The listeners stay in listeners_ until the
 * destructor stops them and removes both folders.
 */
#include "host_testing/air_peers.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "air/configured_air.h"
#include "air/settings.h"
#include "host_testing/device.h"

namespace host_testing {
namespace fs = std::filesystem;
namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// mkdtemp replaces the X characters in place, so the pattern has to be a writable string. An empty
// path reports failure, and Start checks for it.
fs::path MakeFolder(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / stem).string() + "-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
}

}  // namespace

AirPeers::AirPeers(const std::u16string& address, const std::u16string& name)
    : rendezvous_(MakeFolder("air-rendezvous")), roots_(MakeFolder("air-peers")) {
    ::setenv("HANDHELD_AIR_DIR", rendezvous_.c_str(), 1);
    host::air::WriteAirDword(u"Enabled", 1);
    host::air::WriteAirString(u"Address", address);
    host::air::WriteAirString(u"Name", name);
    host::air::InstallConfiguredAir();
}

AirPeers::~AirPeers() {
    // The children go first, since their roots and output files lie in the folders removed below.
    for (auto& listener : listeners_) listener->Stop();
    listeners_.clear();
    std::error_code ec;
    fs::remove_all(rendezvous_, ec);
    fs::remove_all(roots_, ec);
}

bool AirPeers::Start(const std::string& address, const std::string& name, const std::string& classOfDevice,
                     const std::vector<std::string>& listenArgs, const std::string& pin) {
    if (rendezvous_.empty() || roots_.empty()) return false;
    const fs::path tool = ExecutableFolder() / "handheld";
    // Numbered by the listeners held so far: peer1, then peer2. A Start that fails during setup
    // adds no listener, so the next one reuses its number.
    const fs::path root = roots_ / ("peer" + std::to_string(listeners_.size() + 1));
    auto run = [&](std::vector<std::string> args) {
        std::vector<std::string> all = {"--root", root.string()};
        all.insert(all.end(), args.begin(), args.end());
        return ChildProcess(tool, all, root.string() + ".log").Wait();
    };
    if (run({"air", "on"}) != 0 || run({"air", "set", "address", address}) != 0 ||
        run({"air", "set", "name", name}) != 0 || run({"air", "set", "class", classOfDevice}) != 0)
        return false;
    std::vector<std::string> listen = {"--root", root.string(), "air", "listen"};
    listen.insert(listen.end(), listenArgs.begin(), listenArgs.end());
    // The pin itself travels as the child's input text, ended by a newline; the argument list
    // carries only a dash.
    if (!pin.empty()) listen.insert(listen.end(), {"--pin", "-"});
    const fs::path output = root.string() + ".out";
    listeners_.push_back(std::make_unique<ChildProcess>(tool, listen, output, pin.empty() ? "" : pin + "\n"));
    // Polls the listener's output file for its ready line. A file that cannot be read yet counts
    // as empty text, and a listener that misses the 20 seconds still stays in listeners_.
    return WaitUntil([&] { return ReadText(output).find("listening on channel") != std::string::npos; },
                     std::chrono::seconds(20));
}

}  // namespace host_testing
