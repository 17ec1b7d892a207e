// The .reg text format, as the registry file and as import/export files.
//
// Reading accepts a "REGEDIT4" or "Windows Registry Editor Version 5.00"
// header, UTF-8 text (a UTF-8 or UTF-16LE byte-order mark is honoured),
// CRLF or LF line ends, ";" comments, [key] and [-key] lines, and values
//   "name"="text"   @="text"   "name"=dword:0000002a   "name"=hex:01,02
//   "name"=hex(7):61,00,00,00,00,00   "name"=multi_sz:"a","b"   "name"=-
// with "\" continuing hex and multi_sz data on the next line. Quoted text
// knows the escapes \\ and \". hex(n) data are the value's bytes as stored
// (strings are UTF-16LE on this platform).
//
// Writing produces a form that reads back to the same bytes: a REG_SZ is
// written as quoted text only when it is a terminated string of printable
// characters, a REG_DWORD as dword: only when it is 4 bytes, a REG_MULTI_SZ
// as multi_sz: only when it is a well-formed list; anything else as hex(n).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "registry/registry_tree.h"

namespace host::registry {

struct RegTextError {
    size_t line = 0;  // 1-based; 0 when the error belongs to no line
    std::string message;
};

struct RegValueEdit {
    std::u16string name;  // empty: the key's default value ("@")
    bool remove = false;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

struct RegKeyEdit {
    size_t line = 0;
    Hive hive = Hive::kLocalMachine;
    std::vector<std::u16string> path;  // below the hive's root
    bool remove = false;               // [-key]: delete the key and its subtree
    std::vector<RegValueEdit> values;
};

// A parsed .reg file: the edits in file order.
struct RegDocument {
    std::vector<RegKeyEdit> keys;
};

// Parses a whole file. Every limit the registry enforces is checked here,
// so a parsed document always applies completely.
bool ParseRegText(std::string_view text, RegDocument* doc, RegTextError* error);

void ApplyRegDocument(const RegDocument& doc, RegistryTree* tree);

// The whole registry as a .reg file.
std::string WriteRegText(const RegistryTree& tree);
// One key with its subtree; `path` is the key's full name
// ("HKEY_LOCAL_MACHINE\Software\X").
std::string WriteRegText(const RegKey& key, std::u16string_view path);

}  // namespace host::registry
