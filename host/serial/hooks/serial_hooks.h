// Test hooks of the host's COM ports: failures to inject by port name and
// the record of what a port was asked to do. Never used by the system.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace host::serial {

struct PortFaults {
    bool fail_open = false;        // CreateFileW fails (ERROR_ACCESS_DENIED)
    bool fail_queue_size = false;  // SetupComm fails
    bool fail_set_dcb = false;     // SetCommState fails
    bool fail_write = false;       // WriteFile fails (ERROR_WRITE_FAULT)
    DWORD write_limit = 0;         // nonzero: a write takes at most this many bytes
    bool fail_read = false;        // ReadFile fails (ERROR_READ_FAULT)
};

struct PortRecord {
    DCB dcb{};                // the settings now
    COMMTIMEOUTS timeouts{};  // the time-outs now
    SERIAL_QUEUE_SIZES queues{};
    DWORD set_dcb_count = 0;
    DWORD purge_flags = 0;     // every PURGE_* flag asked for, or-ed
    std::vector<DWORD> codes;  // every control code received, in order
    DWORD opens = 0;           // opens so far
    DWORD bytes_written = 0;
    DWORD bytes_read = 0;
    std::string line;  // the host-side name of the line (pipe name, tty path)
};

// Faults for the port named `name` ("COM3:"), from now on; they last until
// cleared, also across driver reloads.
void SetPortFaults(const std::u16string& name, const PortFaults& faults);
void ClearPortFaults();
PortFaults FaultsOf(const std::u16string& name);

// The record of a loaded port, or nothing.
std::optional<PortRecord> RecordOf(const std::u16string& name);

}  // namespace host::serial
