/*
 * Runs Lobcast as a separate program and writes the registry state that it reads at its start.
 * RunLobcast joins StartLobcast and WaitExit, so it gives the exit code, -1 when time runs out or
 * -2 when the start fails. The cache and name helpers write under HKEY_LOCAL_MACHINE and have to
 * be called before the program starts.
 */
#include "lobcast_test_support.h"

#include <host_testing/device.h>

namespace lobcast_test {
namespace {

bool SetString(HKEY key, const WCHAR* name, const std::u16string& value) {
    // The size is in bytes and includes the terminator: "Ada" is stored as (3 + 1) * 2 = 8 bytes.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
}

}  // namespace

bool StartLobcast(const std::u16string& arguments, host_testing::StartedProgram* program) {
    return host_testing::StartProgram(u"Lobcast.exe", arguments, program) != FALSE;
}

long WaitExit(host_testing::StartedProgram& program, std::chrono::milliseconds timeout) {
    HANDLE process = program.process;
    // Polls with a zero wait. On a timeout the handles stay open and `program` is unchanged, so
    // the caller can still wait again.
    if (!host_testing::WaitUntil([process] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, timeout))
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(program.process, &code);
    CloseHandle(program.process);
    CloseHandle(program.thread);
    // Clears the closed handles, so that a later Running call finds a null process and answers
    // false.
    program = host_testing::StartedProgram{};
    return static_cast<long>(code);
}

bool Running(const host_testing::StartedProgram& program) {
    return program.process != nullptr && WaitForSingleObject(program.process, 0) == WAIT_TIMEOUT;
}

long RunLobcast(const std::u16string& arguments, std::chrono::milliseconds timeout) {
    host_testing::StartedProgram program;
    if (!StartLobcast(arguments, &program)) return -2;
    return WaitExit(program, timeout);
}

bool CacheObjectPush(const std::u16string& address, std::initializer_list<DWORD> channels) {
    // 1105 is the Bluetooth class number of Object Push, in hexadecimal.
    const std::u16string path = u"Software\\Norvane Labs\\Peerview\\1.0\\Devices\\" + address + u"\\Services\\1105";
    HKEY services = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, 0, nullptr, &services, nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool ok = true;
    int index = 0;
    for (DWORD channel : channels) {
        // Names count up from "0" one character at a time, so they remain digits for at most ten
        // records.
        const std::u16string name(1, static_cast<char16_t>(u'0' + index++));
        HKEY record = nullptr;
        // After a failure `ok` stops further keys from being created; `record` stays null and the
        // loop skips on.
        ok =
            ok && RegCreateKeyExW(services, name.c_str(), 0, nullptr, 0, 0, nullptr, &record, nullptr) == ERROR_SUCCESS;
        if (record == nullptr) continue;
        if (channel != 0)
            ok = ok && RegSetValueExW(record, u"RFCOMM Channel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&channel),
                                      sizeof(channel)) == ERROR_SUCCESS;
        else
            ok = ok && SetString(record, u"Name", u"OBEX Object Push");
        RegCloseKey(record);
    }
    RegCloseKey(services);
    return ok;
}

bool SetOwnerNames(const std::u16string& first, const std::u16string& middle, const std::u16string& last) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Norvane Labs\\Bluetooth\\OBEX", 0, nullptr, 0, 0, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = true;
    // An empty name is skipped, not cleared, so a value written earlier stays.
    if (!first.empty()) ok = ok && SetString(key, u"FirstName", first);
    if (!middle.empty()) ok = ok && SetString(key, u"MiddleName", middle);
    if (!last.empty()) ok = ok && SetString(key, u"LastName", last);
    RegCloseKey(key);
    return ok;
}

}  // namespace lobcast_test
