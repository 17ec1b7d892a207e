// The host's serial driver "serial.dll" (prefix COM): one COM port per
// activation, configured from its device key:
//   Backend  REG_SZ    "pipe" (default), "pty" or "tty"
//   Pipe     REG_SZ    pipe name (default: the port name without ':', e.g. "COM1")
//   Link     REG_SZ    pty: a symbolic link made to the slave tty (optional)
//   Path     REG_SZ    tty: the tty device to open
//   PaceLine REG_DWORD nonzero: the transmitter keeps to the baud rate
// A pty port writes its slave's path to the active key as TtyPath.
#include <map>
#include <mutex>

#include "core/win_result.h"
#include "devices/device_manager.h"
#include "registry/registry_values.h"
#include "modules/module_table.h"
#include "serial/serial_driver.h"
#include "serial/serial_port.h"

namespace host::serial {
namespace {

// by_name does not own its ports: COM_Init enters them and COM_Deinit removes and deletes them.
// Faults are kept by name apart from the ports, so they can be set before a port is loaded and
// outlast its unloading.
struct Ports {
    std::mutex lock;
    std::map<std::u16string, SerialPort*> by_name;
    std::map<std::u16string, PortFaults> faults;
};

Ports& ThePorts() {
    static Ports* ports = new Ports;  // used by driver threads until the process ends
    return *ports;
}

// Writes UTF-8, using one, two or three bytes by the size of the unit: U+00E9 becomes C3 A9 and
// U+20AC becomes E2 82 AC.
std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A missing value gives its default, but a value that is present and empty is kept as it is. The
// default pipe name comes from the port name without its colon, "COM1:" giving "COM1". An empty
// Path passes here and is refused by MakePortLine when the backend is tty.
PortLineConfig ReadConfig(const std::u16string& device_key, const std::u16string& port_name) {
    PortLineConfig c;
    c.backend = RegistryString(HKEY_LOCAL_MACHINE, device_key, u"Backend").value_or(u"pipe");
    std::u16string base = port_name;
    if (!base.empty() && base.back() == u':') base.pop_back();
    c.pipe = Narrow(RegistryString(HKEY_LOCAL_MACHINE, device_key, u"Pipe").value_or(base));
    c.link = Narrow(RegistryString(HKEY_LOCAL_MACHINE, device_key, u"Link").value_or(u""));
    c.path = Narrow(RegistryString(HKEY_LOCAL_MACHINE, device_key, u"Path").value_or(u""));
    c.pace = RegistryDword(HKEY_LOCAL_MACHINE, device_key, u"PaceLine").value_or(0) != 0;
    return c;
}

// The active key only names the device: it leads to the device key, where the settings are, and
// gives the port name. The result is the SerialPort itself, which comes back as the context of
// COM_Open and COM_Deinit; 0 means failure, and then no port has been entered in the table.
DWORD_PTR COM_Init(LPCWSTR active_key, LPCVOID) {
    if (active_key == nullptr) return Fail(ERROR_INVALID_PARAMETER, DWORD_PTR{0});
    auto device_key = RegistryString(HKEY_LOCAL_MACHINE, active_key, DEVLOAD_DEVKEY_VALNAME);
    auto name = RegistryString(HKEY_LOCAL_MACHINE, active_key, DEVLOAD_DEVNAME_VALNAME);
    if (!device_key || !name) return Fail(ERROR_INVALID_PARAMETER, DWORD_PTR{0});
    std::string error;
    PortLineConfig config = ReadConfig(*device_key, *name);
    auto line = MakePortLine(config, &error);
    if (!line) {
        OutputDebugStringW((u"serial: " + *name + u" has no line\n").c_str());
        std::string port = Narrow(*name);
        if (!port.empty() && port.back() == ':') port.pop_back();
        // Keeps the reason from MakePortLine, which the caller of COM_Init would otherwise lose,
        // as it sees just ERROR_OPEN_FAILED.
        NoteDriverFailure(port + " has no line: " + error);
        return Fail(ERROR_OPEN_FAILED, DWORD_PTR{0});
    }
    auto* port = new SerialPort(*name, std::move(line));
    // A pipe has no device path to publish; pty and tty ports both write theirs.
    if (config.backend != u"pipe") {
        std::string tty = port->Record().line;
        SetRegistryString(HKEY_LOCAL_MACHINE, active_key, u"TtyPath", std::u16string(tty.begin(), tty.end()));
    }
    Ports& ports = ThePorts();
    // Taken only now, so that no lock is held while the line is made and the registry is written.
    // From here on RecordOf can find the port.
    std::lock_guard<std::mutex> guard(ports.lock);
    ports.by_name[*name] = port;
    return reinterpret_cast<DWORD_PTR>(port);
}

BOOL COM_Deinit(DWORD_PTR context) {
    auto* port = reinterpret_cast<SerialPort*>(context);
    if (port == nullptr) return Fail(ERROR_INVALID_HANDLE);
    {
        Ports& ports = ThePorts();
        std::lock_guard<std::mutex> guard(ports.lock);
        // Removed before the delete and under the lock: RecordOf uses a port only while holding
        // that lock, so it cannot reach one that is being destroyed. The delete itself runs
        // unlocked, since a port that called FaultsOf while shutting down would block on the same
        // mutex.
        ports.by_name.erase(port->name());
    }
    delete port;
    return TRUE;
}

// Two kinds of context pass through these entry points. COM_Open and COM_Deinit get the SerialPort
// from COM_Init; PreClose, Close, Read, Write and IOControl get the SerialOpen from COM_Open,
// whose port field leads back to the port. Nothing checks the value here, so it must come from a
// COM_Open that succeeded.
SerialOpen* OpenOf(DWORD_PTR context) { return reinterpret_cast<SerialOpen*>(context); }

DWORD_PTR COM_Open(DWORD_PTR context, DWORD access, DWORD share) {
    auto* port = reinterpret_cast<SerialPort*>(context);
    if (port == nullptr) return Fail(ERROR_INVALID_HANDLE, DWORD_PTR{0});
    // A null open turns into 0, which is how the caller learns that the open failed.
    return reinterpret_cast<DWORD_PTR>(port->Open(access, share));
}

void COM_PreClose(DWORD_PTR open) { OpenOf(open)->port->PreClose(OpenOf(open)); }
BOOL COM_Close(DWORD_PTR open) { return OpenOf(open)->port->Close(OpenOf(open)); }

DWORD COM_Read(DWORD_PTR open, LPVOID buffer, DWORD count) {
    return OpenOf(open)->port->Read(OpenOf(open), buffer, count);
}

DWORD COM_Write(DWORD_PTR open, LPCVOID data, DWORD count) {
    return OpenOf(open)->port->Write(OpenOf(open), data, count);
}

// A serial stream has no position to move; failure is all bits set, as 0 would be a valid
// position.
DWORD COM_Seek(DWORD_PTR, LONG, WORD) { return Fail(ERROR_NOT_SUPPORTED, static_cast<DWORD>(-1)); }

BOOL COM_IOControl(DWORD_PTR open, DWORD code, PBYTE in, DWORD in_size, PBYTE out, DWORD out_size, PDWORD returned) {
    return OpenOf(open)->port->IoControl(OpenOf(open), code, in, in_size, out, out_size, returned);
}

void COM_PowerUp(DWORD_PTR) {}
void COM_PowerDown(DWORD_PTR) {}

}  // namespace

// Entry points are found by their text names, whose COM part matches the Prefix value in the
// device key. The casts to void* drop the signatures, so the compiler will not notice a parameter
// list that differs from what the device manager calls.
void RegisterSerialDriver() {
    RegisterBuiltinModule(kSerialDriverModule, {
                                                   {"COM_Init", reinterpret_cast<void*>(&COM_Init)},
                                                   {"COM_Deinit", reinterpret_cast<void*>(&COM_Deinit)},
                                                   {"COM_Open", reinterpret_cast<void*>(&COM_Open)},
                                                   {"COM_PreClose", reinterpret_cast<void*>(&COM_PreClose)},
                                                   {"COM_Close", reinterpret_cast<void*>(&COM_Close)},
                                                   {"COM_Read", reinterpret_cast<void*>(&COM_Read)},
                                                   {"COM_Write", reinterpret_cast<void*>(&COM_Write)},
                                                   {"COM_Seek", reinterpret_cast<void*>(&COM_Seek)},
                                                   {"COM_IOControl", reinterpret_cast<void*>(&COM_IOControl)},
                                                   {"COM_PowerUp", reinterpret_cast<void*>(&COM_PowerUp)},
                                                   {"COM_PowerDown", reinterpret_cast<void*>(&COM_PowerDown)},
                                               });
}

// Replaces the whole set for that port: faults from an earlier call that are not repeated are
// switched off.
void SetPortFaults(const std::u16string& name, const PortFaults& faults) {
    Ports& ports = ThePorts();
    std::lock_guard<std::mutex> guard(ports.lock);
    ports.faults[name] = faults;
}

void ClearPortFaults() {
    Ports& ports = ThePorts();
    std::lock_guard<std::mutex> guard(ports.lock);
    ports.faults.clear();
}

// Returns a copy, so the caller can use it without the lock; a name with no entry gives the
// defaults, which inject nothing.
PortFaults FaultsOf(const std::u16string& name) {
    Ports& ports = ThePorts();
    std::lock_guard<std::mutex> guard(ports.lock);
    auto it = ports.faults.find(name);
    return it == ports.faults.end() ? PortFaults{} : it->second;
}

// The lock is held through Record() to keep COM_Deinit from deleting the port meanwhile. Record()
// must therefore not call back into FaultsOf or the other functions that take this lock.
std::optional<PortRecord> RecordOf(const std::u16string& name) {
    Ports& ports = ThePorts();
    std::lock_guard<std::mutex> guard(ports.lock);
    auto it = ports.by_name.find(name);
    if (it == ports.by_name.end()) return std::nullopt;
    return it->second->Record();
}

// The driver is there from the host's start, as the platform's own serial
// driver is part of the device image.
namespace {
// Runs during static initialization, before main, so RegisterBuiltinModule has to work that early.
// The comma expression only gives the constant a value; the call is what counts.
[[maybe_unused]] const bool kRegistered = (RegisterSerialDriver(), true);
}

}  // namespace host::serial
