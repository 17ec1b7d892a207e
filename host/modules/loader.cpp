/*
 * Keeps one process-wide table of loaded modules behind the Win32 loader calls and gives out
 * handles that encode a slot in it. A load strips the path, looks for a loaded entry, then for a
 * built-in, then for files on the search path; new entries join the table before their DllMain
 * runs. Modules with code first load the device modules they link, which leads back into the same
 * load routine, so the shared lock is recursive. References are counted per entry, and the last
 * release runs DllMain again, releases the linked modules and empties the slot.
 */
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "core/threads.h"
#include "core/win_result.h"
#include "modules/module_table.h"
#include "posix/shared_object.h"
#include "resources/resource_files.h"

namespace host {
namespace {

// Module handles are small values apart from kernel handles.
constexpr UINT_PTR kModuleBase = 0x40000000;

// One table entry. Its code comes from the shared object or from the built-in exports, and a
// data-only entry answers no symbol look-ups at all.
struct Module {
    std::u16string device_name;  // as the device names it, e.g. "Stackgate.dll"
    posix::SharedObject code;    // empty for a built-in or data-only module
    // Points into Loader::builtins; std::map nodes stay put, so later registrations do not move
    // it.
    const BuiltinExports* builtin = nullptr;
    bool data_only = false;  // loaded for its resources: no code, no DllMain
    std::shared_ptr<const resources::ResourceSet> resources;
    // Successful loads not yet matched by a FreeLibrary; at zero the entry leaves the table.
    int references = 0;
    HMODULE handle = nullptr;
    std::vector<HMODULE> linked;  // device modules its code links directly, loaded before it
};

struct Loader {
    std::recursive_mutex lock;                          // DllMain may load further modules
    // Slots are emptied but not erased, because erasing one would shift the modules behind it and
    // change what their handles mean.
    std::vector<std::unique_ptr<Module>> modules;       // index = handle slot
    std::map<std::u16string, BuiltinExports> builtins;  // by lower-case name
    // Program module by process id. These are plain handles and add nothing to a module's
    // reference count.
    std::map<DWORD, HMODULE> process_modules;
};

Loader& TheLoader() {
    // Allocated once and not deleted, so the table is still there for code that runs during static
    // destruction at exit.
    static Loader* loader = new Loader;
    return *loader;
}

// Folds ASCII letters only; other characters pass unchanged, so names differing in the case of a
// non-ASCII letter stay different.
std::u16string Lower(std::u16string s) {
    for (auto& c : s)
        if (c < 0x80) c = static_cast<char16_t>(std::tolower(static_cast<int>(c)));
    return s;
}

// Each UTF-16 unit outside ASCII becomes one '?', so different non-ASCII names can narrow to the
// same string.
std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Cuts at the last dot only: "a.b.dll" gives "a.b", and a name without a dot comes back whole.
std::u16string StemOf(const std::u16string& name) {
    auto dot = name.find_last_of(u'.');
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}

// Expects a name without a path. Full names are tried across the whole table before stems, so an
// exact match in a late slot beats a stem match in an early one. The key keeps its extension:
// "Stackgate.cpl" does not find "Stackgate.dll".
Module* FindLoaded(Loader& l, const std::u16string& base) {
    std::u16string key = Lower(base);
    for (auto& m : l.modules)
        if (m && Lower(m->device_name) == key) return m.get();
    // "Stackgate" finds "Stackgate.dll".
    for (auto& m : l.modules)
        if (m && Lower(StemOf(m->device_name)) == key) return m.get();
    return nullptr;
}

// Undoes AddModule's encoding: 0x40000008 is 8 above the base, so slot 2. Null and other values
// below the base, values off the 4-byte step, slots past the end and emptied slots all give null.
// Callers hold the lock, since the pointer lasts only as long as the entry.
Module* FromHandle(Loader& l, HMODULE h) {
    auto value = reinterpret_cast<UINT_PTR>(h);
    if (value < kModuleBase || (value - kModuleBase) % 4 != 0) return nullptr;
    size_t slot = (value - kModuleBase) / 4;
    if (slot >= l.modules.size()) return nullptr;
    return l.modules[slot].get();
}

// Takes the first empty slot, or appends one. Slot 2 gives 0x40000000 + 2 * 4 = 0x40000008. As
// slots are reused, a handle stops standing for its module once that module is removed.
HMODULE AddModule(Loader& l, std::unique_ptr<Module> m) {
    size_t slot = l.modules.size();
    for (size_t i = 0; i < l.modules.size(); ++i) {
        if (!l.modules[i]) {
            slot = i;
            break;
        }
    }
    if (slot == l.modules.size()) l.modules.emplace_back();
    m->handle = reinterpret_cast<HMODULE>(kModuleBase + slot * 4);
    HMODULE h = m->handle;
    l.modules[slot] = std::move(m);
    return h;
}

// The data-only test comes first because such an entry has no code mapped to search. Built-ins
// answer from their export map, others from the shared object.
void* Symbol(const Module& m, const std::string& name) {
    if (m.data_only) return nullptr;
    if (m.builtin) {
        auto it = m.builtin->find(name);
        return it == m.builtin->end() ? nullptr : it->second;
    }
    // An export must be the module's own (a program linking a library does
    // not export its DllMain or its calls), and a miss must leave no error
    // state behind on the calling thread.
    return m.code.OwnExport(name.c_str());
}

// Win32 passes an ordinal in the pointer itself, with the high bits zero: 0xFFFF is still an
// ordinal, 0x10000 is already an address.
bool IsOrdinal(const void* name) { return (reinterpret_cast<UINT_PTR>(name) >> 16) == 0; }

// Destroys the Module, so the caller's pointer dangles afterwards. The emptied slot waits for
// AddModule to reuse it.
void RemoveModule(Loader& l, Module* m) {
    for (auto& slot : l.modules)
        if (slot.get() == m) slot.reset();
}

}  // namespace

std::u16string ModuleBaseName(const std::u16string& path) {
    auto slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Registering a name again replaces the exports in place, so a module already loaded from that
// name sees the new ones.
void RegisterBuiltinModule(const std::u16string& name, BuiltinExports exports) {
    Loader& l = TheLoader();
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    l.builtins[Lower(name)] = std::move(exports);
}

// Reads the environment anew on each call. Order is priority, as the searches stop at the first
// match; "/a::/b" gives "/a" and "/b", the empty item being dropped.
std::vector<std::filesystem::path> ModuleSearchPath() {
    std::vector<std::filesystem::path> path;
    if (const char* env = std::getenv("HANDHELD_MODULE_PATH")) {
        std::stringstream ss(env);
        std::string item;
        while (std::getline(ss, item, ':'))
            if (!item.empty()) path.emplace_back(item);
    }
    // The address of a function in this library tells which file holds it, and so the folder to
    // search last.
    const std::filesystem::path host_library = posix::FileHolding(reinterpret_cast<const void*>(&ModuleSearchPath));
    if (!host_library.empty()) path.push_back(host_library.parent_path());
    return path;
}

std::filesystem::path FindModuleFile(const std::u16string& device_name) {
    return FindModuleFileWithExtension(device_name, ".so");
}

std::filesystem::path FindModuleFileWithExtension(const std::u16string& device_name, const std::string& extension) {
    // "\Windows\Stackgate.dll" with ".so" becomes "stackgate.so". The device extension is dropped,
    // so "X.exe" and "X.dll" lead to the same file. The given extension is not lowered and has to
    // be lower case already to match.
    std::string wanted = Narrow(Lower(StemOf(ModuleBaseName(device_name)))) + extension;
    for (const auto& dir : ModuleSearchPath()) {
        std::error_code ec;
        // With the error code overload a folder that cannot be opened yields no entries instead of
        // throwing, and the search goes on to the next.
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            std::string name = entry.path().filename().string();
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            // Returns the path in its spelling on disk, which LoadLinked compares with the linked
            // name.
            if (lower == wanted) return entry.path();
        }
    }
    return {};
}

std::u16string ModuleDeviceName(HMODULE module) {
    Loader& l = TheLoader();
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    Module* m = FromHandle(l, module);
    return m ? m->device_name : std::u16string();
}

// The caller shares ownership, so the set outlives an unload or a SetModuleResources that happens
// while it is in use.
std::shared_ptr<const resources::ResourceSet> ModuleResources(HMODULE module) {
    Loader& l = TheLoader();
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    Module* m = FromHandle(l, module);
    return m ? m->resources : nullptr;
}

bool IsLoadedModule(HMODULE module) {
    Loader& l = TheLoader();
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    return FromHandle(l, module) != nullptr;
}

bool SetModuleResources(HMODULE module, std::shared_ptr<const resources::ResourceSet> resources) {
    Loader& l = TheLoader();
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    Module* m = FromHandle(l, module);
    if (m == nullptr) return false;
    m->resources = std::move(resources);
    return true;
}

void SetProcessModule(DWORD process_id, HMODULE module) {
    Loader& l = TheLoader();
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    if (module == nullptr) {
        l.process_modules.erase(process_id);
    } else {
        l.process_modules[process_id] = module;
    }
}

}  // namespace host

using host::Fail;

namespace host {
namespace {

// Null when no ".res" file is found, which Load takes as a module without resources.
std::shared_ptr<const resources::ResourceSet> ResourcesOf(const std::u16string& base) {
    std::filesystem::path file = FindModuleFileWithExtension(base, ".res");
    return file.empty() ? nullptr : resources::ReadResourceFile(file);
}

// Declared ahead because the calls form a circle: Load calls MapCode, which calls LoadLinked,
// which calls Load.
HMODULE Load(LPCWSTR file_name, bool as_data);

void FreeLinked(Module* m) {
    // Releases in reverse load order, so a module goes before those loaded ahead of it. Clearing
    // the list keeps a second call from releasing the same references again.
    for (auto it = m->linked.rbegin(); it != m->linked.rend(); ++it) FreeLibrary(*it);
    m->linked.clear();
}

// A device module that links other device modules directly (as a program
// links Peerstore) gets them loaded first, as the device's loader does, so
// their DllMain runs and they have an instance before the module's own code
// starts. Host and system libraries ("lib*.so") are not device modules.
BOOL LoadLinked(Module* m) {
    for (const std::string& file : m->code.NeededFiles()) {
        // The size test guards the suffix comparison from starting before the string and demands
        // at least one character before ".so".
        if (file.rfind("lib", 0) == 0 || file.size() < 4 || file.compare(file.size() - 3, 3, ".so") != 0) continue;
        // "Peerstore.so" is loaded under the device name "Peerstore.dll".
        std::u16string device_name = Widen(file.substr(0, file.size() - 3)) + u".dll";
        std::filesystem::path found = FindModuleFile(device_name);
        // The search ignores case, but the link names one exact file, so a hit in another spelling
        // is passed over.
        if (found.empty() || found.filename() != file) continue;
        HMODULE linked = Load(device_name.c_str(), false);
        if (linked == nullptr) {
            // Gives back the linked modules already loaded, so a failed load leaves no extra
            // references on them.
            FreeLinked(m);
            return Fail(ERROR_DLL_INIT_FAILED);
        }
        m->linked.push_back(linked);
    }
    return TRUE;
}

// Maps the module's code and runs DllMain, after the device modules it
// links. FALSE with the last error set.
BOOL MapCode(Loader& l, Module* m, const std::filesystem::path& file) {
    std::string error;
    m->code = posix::SharedObject::Open(file, &error);
    if (!m->code.Valid()) {
        OutputDebugStringW((u"LoadLibrary: " + Widen(error) + u"\n").c_str());
        return Fail(ERROR_MOD_NOT_FOUND);
    }
    // Cleared before anything else runs: Symbol would hide DllMain otherwise, and a linked module
    // that links back here would find a data-only entry and map it a second time instead of just
    // adding a reference.
    m->data_only = false;
    BOOL ok = LoadLinked(m);
    if (ok) {
        if (auto dll_main = reinterpret_cast<PDLLMAIN>(Symbol(*m, "DllMain"))) {
            // Runs with the loader lock held: this thread may load more modules, while other
            // threads wait at the table until it returns.
            if (!dll_main(m->handle, DLL_PROCESS_ATTACH, nullptr)) {
                FreeLinked(m);
                ok = Fail(ERROR_DLL_INIT_FAILED);
            }
        }
    }
    if (!ok) {
        // Puts the entry back as it was. This matters when it had been loaded for its resources,
        // since it then stays in the table for its earlier holders.
        m->code = posix::SharedObject();
        m->data_only = true;
    }
    (void)l;
    return ok;
}

// Returns the handle with one reference added, or null with the last error set. Loading by a new
// path does not make a new entry, as only the base name is compared.
HMODULE Load(LPCWSTR file_name, bool as_data) {
    if (file_name == nullptr || *file_name == 0) return Fail(ERROR_INVALID_PARAMETER, HMODULE{nullptr});
    Loader& l = TheLoader();
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    std::u16string base = ModuleBaseName(file_name);
    if (Module* loaded = FindLoaded(l, base)) {
        // A module first loaded for its resources gets its code when loaded to run.
        if (!as_data && loaded->data_only && !loaded->builtin) {
            std::filesystem::path code = FindModuleFile(base);
            // On failure the count is untouched and the data-only holders keep their module. When
            // no code file exists the load still succeeds, as for a resource-only library.
            if (!code.empty() && !MapCode(l, loaded, code)) return nullptr;
        }
        ++loaded->references;
        return loaded->handle;
    }
    auto module = std::make_unique<Module>();
    module->device_name = base;
    module->references = 1;
    auto builtin = l.builtins.find(Lower(base));
    std::filesystem::path code;
    // A built-in wins over a file of the same name, and the disk is not searched for it.
    if (builtin != l.builtins.end()) {
        module->builtin = &builtin->second;
    } else {
        code = FindModuleFile(base);
        module->resources = ResourcesOf(base);
        // A resource-only library ("PeerviewRes.dll") is its resources alone.
        if (code.empty() && !module->resources) return Fail(ERROR_MOD_NOT_FOUND, HMODULE{nullptr});
        // Starts without code; MapCode clears this once the library is open.
        module->data_only = true;
    }
    // Taken before the move. The Module stays at the same heap address when the table takes
    // ownership of it.
    Module* m = module.get();
    // Entered before DllMain runs, so that DllMain can use its own handle in calls that look up
    // the table.
    HMODULE h = AddModule(l, std::move(module));
    if (m->builtin) {
        if (auto dll_main = reinterpret_cast<PDLLMAIN>(Symbol(*m, "DllMain"))) {
            if (!dll_main(h, DLL_PROCESS_ATTACH, nullptr)) {
                RemoveModule(l, m);
                return Fail(ERROR_DLL_INIT_FAILED, HMODULE{nullptr});
            }
        }
    } else if (!as_data && !code.empty() && !MapCode(l, m, code)) {
        RemoveModule(l, m);
        return nullptr;
    }
    return h;
}

}  // namespace
}  // namespace host

HMODULE LoadLibraryW(LPCWSTR lpLibFileName) { return host::Load(lpLibFileName, false); }

// LOAD_LIBRARY_AS_DATAFILE maps the module for its resources only: no code
// runs and GetProcAddress finds nothing. Other flags are ignored.
HMODULE LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE, DWORD dwFlags) {
    return host::Load(lpLibFileName, (dwFlags & LOAD_LIBRARY_AS_DATAFILE) != 0);
}

// Earlier releases only count down. At the last one DllMain is told to detach while the linked
// modules are still loaded, as it may call into them, and the entry goes last so the handle works
// until then.
BOOL FreeLibrary(HMODULE hLibModule) {
    host::Loader& l = host::TheLoader();
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    host::Module* m = host::FromHandle(l, hLibModule);
    if (m == nullptr) return Fail(ERROR_INVALID_HANDLE);
    if (--m->references > 0) return TRUE;
    if (auto dll_main = reinterpret_cast<PDLLMAIN>(host::Symbol(*m, "DllMain"))) {
        dll_main(hLibModule, DLL_PROCESS_DETACH, nullptr);
    }
    host::FreeLinked(m);
    // Libraries stay mapped: a thread the module started may still be
    // returning through its code, and re-loading must see fresh DllMain
    // calls, not fresh globals (as a device keeps a module's image cached).
    m->code.KeepMapped();
    host::RemoveModule(l, m);
    return TRUE;
}

// The ordinal test has to come before Symbol, which would read a small value as the address of a
// string.
FARPROC GetProcAddressA(HMODULE hModule, LPCSTR lpProcName) {
    if (lpProcName == nullptr) return Fail(ERROR_INVALID_PARAMETER, FARPROC{nullptr});
    host::Loader& l = host::TheLoader();
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    host::Module* m = host::FromHandle(l, hModule);
    if (m == nullptr) return Fail(ERROR_INVALID_HANDLE, FARPROC{nullptr});
    // A value below 64K is an ordinal, not a name; modules here export by name only.
    if (host::IsOrdinal(lpProcName)) return Fail(ERROR_PROC_NOT_FOUND, FARPROC{nullptr});
    void* symbol = host::Symbol(*m, lpProcName);
    if (symbol == nullptr) return Fail(ERROR_PROC_NOT_FOUND, FARPROC{nullptr});
    return reinterpret_cast<FARPROC>(symbol);
}

FARPROC GetProcAddressW(HMODULE hModule, LPCWSTR lpProcName) {
    if (lpProcName == nullptr) return Fail(ERROR_INVALID_PARAMETER, FARPROC{nullptr});
    // An ordinal is passed on unconverted, because Narrow would read from it as a pointer.
    if (host::IsOrdinal(lpProcName)) return GetProcAddressA(hModule, reinterpret_cast<LPCSTR>(lpProcName));
    return GetProcAddressA(hModule, host::Narrow(lpProcName).c_str());
}

// Builds a device path, not the host file's. "\Windows\Stackgate.dll" has 22 characters and needs
// a buffer of 23.
DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    std::u16string name;
    if (hModule == nullptr) {
        hModule = GetModuleHandleW(nullptr);
        // Before a program module is recorded for the process, its own name stands in.
        name = hModule ? host::ModuleDeviceName(hModule) : host::CurrentThread()->process->name();
    } else {
        name = host::ModuleDeviceName(hModule);
        if (name.empty()) return Fail(ERROR_INVALID_HANDLE, DWORD{0});
    }
    std::u16string path = u"\\Windows\\" + name;
    if (lpFilename == nullptr || nSize == 0) return Fail(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
    // Cuts the path but still terminates it: with nSize 10 it stores the 9 characters "\Windows\"
    // and a null, sets the error and returns 10.
    if (path.size() + 1 > nSize) {
        std::copy_n(path.begin(), nSize - 1, lpFilename);
        lpFilename[nSize - 1] = 0;
        return Fail(ERROR_INSUFFICIENT_BUFFER, nSize);
    }
    std::copy(path.begin(), path.end(), lpFilename);
    lpFilename[path.size()] = 0;
    return static_cast<DWORD>(path.size());
}

// Adds no reference, so the handle lasts only as long as somebody else's load. A null name gives
// the calling process's program module, or null with no error set here.
HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
    host::Loader& l = host::TheLoader();
    std::lock_guard<std::recursive_mutex> guard(l.lock);
    if (lpModuleName == nullptr) {
        auto it = l.process_modules.find(host::CurrentThread()->process->id());
        return it == l.process_modules.end() ? nullptr : it->second;
    }
    host::Module* m = host::FindLoaded(l, host::ModuleBaseName(lpModuleName));
    if (m == nullptr) return Fail(ERROR_MOD_NOT_FOUND, HMODULE{nullptr});
    return m->handle;
}
