// The rendezvous: how handhelds on one machine find each other without a
// server. Each running air writes one small file named for its address
// (mode 0600) into a private folder (mode 0700); others list the folder.
// Files of processes that no longer run (ended, or zombies not yet reaped)
// are removed by whoever lists them. An entry belongs to the process it
// names: another process neither replaces nor withdraws it.
//
// An entry is UTF-8 text, one "key value" per line:
//   handheld-air 1
//   pid 4242
//   port 40123          (the air port: links, SDP queries, pairing)
//   class 1053972       (class of device)
//   name Kitchen PDA
//   channel 3 40124     (a registered RFCOMM server channel and its TCP port)
//   scan 2              (scan enable: bit 0 found by inquiry, bit 1 reachable;
//                        absent means 3, both)
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "parlex.h"

namespace host::air {

inline constexpr BYTE kScanInquiry = 0x01;  // found by inquiry (discoverable)
inline constexpr BYTE kScanPage = 0x02;     // reached by links, SDP and pairing (connectable)
inline constexpr BYTE kScanBoth = kScanInquiry | kScanPage;

struct PeerEntry {
    CBdAddress address;
    int pid = 0;
    uint16_t airPort = 0;
    DWORD classOfDevice = 0;
    std::u16string name;
    std::map<BYTE, uint16_t> channels;  // server channel -> TCP port
    BYTE scan = kScanBoth;              // kScanInquiry | kScanPage
};

constexpr size_t kMaxEntryBytes = 4096;

std::string FormatEntry(const PeerEntry& entry);
// Parses an entry's text; the address comes from the file name.
bool ParseEntry(const std::string& text, PeerEntry* entry);

class Rendezvous {
public:
    explicit Rendezvous(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // $HANDHELD_AIR_DIR when set (tests give each test its own), else
    // $XDG_RUNTIME_DIR/handheld-air, else $XDG_CACHE_HOME/handheld/air,
    // else ~/.cache/handheld/air: never a shared folder such as /tmp, where
    // another user could make it first. Empty when there is no such folder.
    static std::filesystem::path DefaultFolder();

    const std::filesystem::path& Folder() const { return folder_; }
    // Creates the folder (mode 0700) and checks that it is this user's own.
    bool Prepare(std::string* error) const;
    // Without changing anything: whether the folder is this user's and
    // private (or absent: nobody is on the air), before it is listed.
    bool CheckPrivate(std::string* error) const;
    // Writes (atomically replaces) the entry of its address; false when it
    // cannot, or when another running process has that address.
    bool Publish(const PeerEntry& entry) const;
    // Removes the entry of the address if it is this process's own.
    void Withdraw(const CBdAddress& address) const;
    // Entries of running processes, in address order; removes the others.
    std::vector<PeerEntry> List() const;
    std::optional<PeerEntry> Find(const CBdAddress& address) const;

private:
    std::optional<PeerEntry> Read(const std::filesystem::path& file) const;
    std::filesystem::path folder_;
};

// UTF-8 and UTF-16 for names.
std::string ToUtf8(const std::u16string& text);
std::u16string FromUtf8(const std::string& text);

}  // namespace host::air
