/*
 * Turns peer entries into small text files and back, and uses a folder of them as the directory of
 * handhelds on this machine. Publish formats an entry and renames it into place. Find and List go
 * through Read, which takes the address from the file name, parses the text and deletes the file
 * when the process it names has ended. Publish and Withdraw use the same Read to see whether a
 * live process already holds the address. The object itself holds just the folder path, and that
 * folder must exist before Publish can write to it.
 */
#include "air/rendezvous.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "air/address_text.h"
#include "air/socket.h"
#include "files/ce_name.h"
#include "posix/private_files.h"
#include "posix/process.h"

namespace host::air {
namespace {

constexpr char kSuffix[] = ".peer";
constexpr char kHeader[] = "handheld-air 1";
constexpr size_t kMaxNameUnits = 248;  // the HCI name field

bool ParseNumber(const std::string& text, uint32_t max, uint32_t* value) {
    // Ten digits are enough for the largest uint32_t, 4294967295, and cannot overflow the 64-bit
    // sum, so the range check can wait until after the loop.
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > max) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

// Whether the entry's owner still runs: a process that has ended, even one
// not yet reaped (a zombie), has left the air.
bool OwnerRuns(int pid) {
    if (!ProcessAlive(pid)) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;  // no /proc to ask: it answered the signal
    // The program's name stands in brackets and may itself contain spaces and brackets, so its end
    // is searched from the right. In "4242 (a) b) S 1" the state is the S two characters after the
    // last bracket.
    size_t name_end = text.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= text.size()) return true;
    char state = text[name_end + 2];
    return state != 'Z' && state != 'X';
}

}  // namespace

std::string ToUtf8(const std::u16string& text) { return files::Utf16ToUtf8Lossy(text); }

// Text that is not UTF-8 gives no name rather than a guess.
std::u16string FromUtf8(const std::string& text) { return files::Utf8ToUtf16(text).value_or(u""); }

std::string FormatEntry(const PeerEntry& entry) {
    std::string name;
    // A line break left in the name would start a new line that ParseEntry takes for a key of its
    // own, such as a second port.
    for (char c : ToUtf8(entry.name.substr(0, kMaxNameUnits)))
        name += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;  // one line, no controls
    std::ostringstream out;
    out << kHeader << "\npid " << entry.pid << "\nport " << entry.airPort << "\nclass " << entry.classOfDevice
        << "\nname " << name << "\n";
    // BYTE is a character type, so without the cast the stream would write the channel as a raw
    // byte instead of a number.
    for (auto [channel, port] : entry.channels) out << "channel " << unsigned(channel) << " " << port << "\n";
    if (entry.scan != kScanBoth) out << "scan " << unsigned(entry.scan) << "\n";
    return out.str();
}

// Fills *entry only when the whole text is accepted; on failure it stays as it was. An unknown key
// rejects the text, an empty line is skipped, and a repeated key overwrites the earlier value.
bool ParseEntry(const std::string& text, PeerEntry* entry) {
    if (text.size() > kMaxEntryBytes) return false;
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return false;
    PeerEntry parsed;
    // The caller has already set the address from the file name. It is carried over because the
    // move at the end replaces the whole entry.
    parsed.address = entry->address;
    bool havePid = false, havePort = false;
    while (std::getline(in, line)) {
        size_t space = line.find(' ');
        std::string key = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
        uint32_t n = 0;
        if (key == "pid") {
            if (!ParseNumber(value, 0x7FFFFFFF, &n) || n == 0) return false;
            parsed.pid = static_cast<int>(n);
            havePid = true;
        } else if (key == "port") {
            if (!ParseNumber(value, 65535, &n) || n == 0) return false;
            parsed.airPort = static_cast<uint16_t>(n);
            havePort = true;
        } else if (key == "class") {
            if (!ParseNumber(value, 0xFFFFFF, &n)) return false;
            parsed.classOfDevice = n;
        } else if (key == "name") {
            // A name that is not valid UTF-8 becomes empty, and the entry still counts.
            parsed.name = FromUtf8(value).substr(0, kMaxNameUnits);
        } else if (key == "channel") {
            size_t gap = value.find(' ');
            uint32_t channel = 0, port = 0;
            // For "3 40124" the gap is at 1, giving channel 3 and port 40124. RFCOMM server
            // channels run from 1 to 30, and port 0 cannot be connected to.
            if (gap == std::string::npos || !ParseNumber(value.substr(0, gap), 30, &channel) || channel == 0 ||
                !ParseNumber(value.substr(gap + 1), 65535, &port) || port == 0)
                return false;
            parsed.channels[static_cast<BYTE>(channel)] = static_cast<uint16_t>(port);
        } else if (key == "scan") {
            if (!ParseNumber(value, kScanBoth, &n)) return false;
            parsed.scan = static_cast<BYTE>(n);
        } else if (!key.empty()) {
            return false;
        }
    }
    // Without a pid the owner cannot be checked, and without a port it cannot be reached. The
    // other keys have defaults.
    if (!havePid || !havePort) return false;
    *entry = std::move(parsed);
    return true;
}

std::filesystem::path Rendezvous::DefaultFolder() {
    // A variable that is set but empty counts as unset, here and in the steps below.
    if (const char* dir = std::getenv("HANDHELD_AIR_DIR"); dir && *dir) return dir;
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run)
        return std::filesystem::path(run) / "handheld-air";
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
        return std::filesystem::path(cache) / "handheld" / "air";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".cache" / "handheld" / "air";
    return {};
}

namespace {

// Why a folder cannot hold the rendezvous; null when it can.
const char* Unfit(posix::PrivateFolder state) {
    switch (state) {
        case posix::PrivateFolder::kReady:
            return nullptr;
        // A missing folder is unfit here, which suits Prepare; CheckPrivate accepts that state
        // before it asks.
        case posix::PrivateFolder::kNotAFolder:
        case posix::PrivateFolder::kMissing:
            return ": not a folder";
        case posix::PrivateFolder::kNotOurs:
            return ": not this user's private folder";
        case posix::PrivateFolder::kCannotRestrict:
            return ": cannot make it private (mode 0700)";
        case posix::PrivateFolder::kOpenToOthers:
            return ": other users may reach it (it must have mode 0700)";
    }
    return ": not a folder";
}

}  // namespace

bool Rendezvous::Prepare(std::string* error) const {
    if (folder_.empty()) {
        if (error) *error = "no folder for the rendezvous (set XDG_RUNTIME_DIR or HOME, or the air's Rendezvous)";
        return false;
    }
    std::error_code ec;
    // Only the parents are made here. The last folder is left to PreparePrivateFolder, whose
    // answer decides whether it is fit.
    if (folder_.has_parent_path()) std::filesystem::create_directories(folder_.parent_path(), ec);
    // Another user's folder could feed us entries; one that others can read
    // or enter shows who is on the air.
    const char* why = Unfit(posix::PreparePrivateFolder(folder_));
    if (why == nullptr) return true;
    if (error) *error = folder_.string() + why;
    return false;
}

bool Rendezvous::CheckPrivate(std::string* error) const {
    posix::PrivateFolder state = posix::CheckPrivateFolder(folder_);
    if (folder_.empty() || state == posix::PrivateFolder::kMissing) return true;  // nobody is there
    const char* why = Unfit(state);
    if (why == nullptr) return true;
    if (error) *error = folder_.string() + why;
    return false;
}

bool Rendezvous::Publish(const PeerEntry& entry) const {
    std::filesystem::path file = folder_ / (AddressKey(entry.address) + kSuffix);
    // Another running handheld's entry of this address stays its own.
    if (auto present = Read(file); present && present->pid != entry.pid) return false;
    // The text is written beside its target and then renamed, so a reader sees the old entry or
    // the new one, not half of one. The process id keeps two processes from sharing a temporary
    // file, and its extension, such as ".tmp4242", makes Read pass over it.
    std::filesystem::path temp = file;
    temp += ".tmp" + std::to_string(posix::ProcessId());
    bool written = posix::WritePrivateFile(temp, FormatEntry(entry));
    std::error_code ec;
    if (written) std::filesystem::rename(temp, file, ec);
    if (!written || ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

void Rendezvous::Withdraw(const CBdAddress& address) const {
    // Only this process's own entry: another handheld may have the address.
    std::filesystem::path file = folder_ / (AddressKey(address) + kSuffix);
    // For an ended owner Read returns nothing and has already tried to delete the file. The
    // removal below may then find none, which the error code absorbs.
    if (auto present = Read(file); present && present->pid != posix::ProcessId()) return;
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

std::optional<PeerEntry> Rendezvous::Read(const std::filesystem::path& file) const {
    std::string stem = file.stem().string();
    PeerEntry entry;
    // The extension check skips temporary files and strangers in the folder. The address set here
    // is the one ParseEntry keeps.
    if (file.extension() != kSuffix || !ParseAddressKey(stem, &entry.address)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // One byte more than the limit is requested, so an oversized file arrives as 4097 bytes and
    // ParseEntry rejects it, instead of accepting a text cut off at the limit.
    std::string text(kMaxEntryBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (!ParseEntry(text, &entry)) return std::nullopt;
    if (!OwnerRuns(entry.pid)) {
        std::error_code ec;
        std::filesystem::remove(file, ec);  // its handheld has stopped
        return std::nullopt;
    }
    return entry;
}

std::vector<PeerEntry> Rendezvous::List() const {
    // Keyed by the numeric address, the map yields the address order the header promises, whatever
    // order the folder is walked in.
    std::map<ULONGLONG, PeerEntry> found;
    std::error_code ec;
    // With an error code, a folder that cannot be opened gives an end iterator, and so an empty
    // list rather than an exception.
    for (const auto& item : std::filesystem::directory_iterator(folder_, ec)) {
        if (auto entry = Read(item.path())) found[AddressValue(entry->address)] = std::move(*entry);
    }
    std::vector<PeerEntry> entries;
    for (auto& [key, entry] : found) entries.push_back(std::move(entry));
    return entries;
}

std::optional<PeerEntry> Rendezvous::Find(const CBdAddress& address) const {
    return Read(folder_ / (AddressKey(address) + kSuffix));
}

}  // namespace host::air
