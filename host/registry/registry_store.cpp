/*
 * Holds the process's single in-memory registry, fills it from the device root's text file on
 * first use and writes it back whole. A LiveRegistry object locks the shared State for its
 * lifetime and loads the tree for the current root if needed; the platform calls and the import,
 * export and save functions work through one. Open keys are table entries that map a 32-bit handle
 * to a key. Changes raise a counter, which a save compares with the count the file already holds.
 * Code that needs both mutexes takes save_mutex first.
 */
#include "registry/registry_store.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/device_root.h"
#include "registry/key_names.h"
#include "registry/live_registry.h"
#include "registry/reg_text.h"
#include "text/utf8.h"

namespace host::registry {

using hosttext::ToWtf8;

namespace {

constexpr char kRegistryFileName[] = "registry.reg";

// Opened keys get handle values from their own range, apart from the
// predefined keys (0x80000000..) and from kernel handles, and fitting 32 bits.
constexpr uint32_t kFirstKeyHandle = 0x40000000;
// Steps of 4 from kFirstKeyHandle land exactly on this value, so the equality tests in OpenHandle
// catch the wrap. The range holds 0x10000000 values, far more than kMaxOpenKeys, so a free one
// exists.
constexpr uint32_t kLastKeyHandle = 0x7FFFFFFC;
constexpr size_t kMaxOpenKeys = 1u << 20;
constexpr uint32_t kPredefinedBase = 0x80000000;

// kCorrupt is kept apart from kUnloaded so that a file that failed to load is not parsed again on
// every call. The tree is null in both.
enum class Phase { kUnloaded, kLoaded, kCorrupt };

struct State {
    std::mutex mutex;  // guards everything below
    Phase phase = Phase::kUnloaded;
    std::filesystem::path root;  // the device root the loaded registry belongs to
    std::unique_ptr<RegistryTree> tree;
    std::string load_error;  // why the file did not load (kCorrupt)
    std::unordered_map<uint32_t, KeyRef> handles;
    // Not reset when a registry is dropped, so a handle from the old one is unlikely to match a
    // newly opened key.
    uint32_t next_handle = kFirstKeyHandle;
    uint64_t changes = 0;  // counts changes (never reset); the file holds those up to `saved`
    uint64_t saved = 0;
    bool read_only = false;  // a snapshot of a root another process holds: never saved
    ReplaceFaultHook fault_hook;
    std::vector<std::pair<std::string, DefaultContentWriter>> defaults;

    std::mutex save_mutex;  // orders whole saves (taken before `mutex`)
};

State& S() {
    static State* state = new State;  // never destroyed: used until the process ends
    return *state;
}

std::filesystem::path FileIn(const std::filesystem::path& root) { return root / kRegistryFileName; }

// The caller holds s.mutex. Handles go together with the tree, so old ones are then refused as
// invalid; the root, read_only and the change counters keep their values.
void DropLocked(State& s) {
    if (s.tree) s.tree->Abandon();
    s.tree.reset();
    s.handles.clear();
    s.load_error.clear();
    s.phase = Phase::kUnloaded;
}

void MakeEmptyLocked(State& s, const std::filesystem::path& root) {
    DropLocked(s);
    s.root = root;
    s.tree = std::make_unique<RegistryTree>();
    s.phase = Phase::kLoaded;
}

RegStatus ReadWholeFile(const std::filesystem::path& file, std::string* content) {
    std::string error;
    if (!ReadRegularFile(file, content, &error)) return RegStatus::Error(error);
    return RegStatus::Ok();
}

RegStatus ParseError(std::string_view source, const RegTextError& error) {
    return RegStatus::Error(std::string(source) + " line " + std::to_string(error.line) + ": " + error.message,
                            error.line);
}

// Loads the registry file of `root`; the registry is either wholly loaded
// or marked corrupt.
RegStatus LoadLocked(State& s, const std::filesystem::path& root) {
    MakeEmptyLocked(s, root);
    const std::filesystem::path file = FileIn(root);
    std::error_code ec;
    // Left by a save that was cut short (a snapshot leaves it: its owner may be writing it now).
    if (!s.read_only) std::filesystem::remove(TempPathFor(file), ec);
    // The fresh tree counts as unchanged. With no file the empty registry stays loaded, and
    // SaveRegistry can still write it because it also tests whether the file exists.
    s.saved = s.changes;
    if (!std::filesystem::exists(file, ec)) return RegStatus::Ok();

    std::string content;
    RegDocument doc;
    RegTextError error;
    RegStatus status;
    if (status = ReadWholeFile(file, &content); !status) {
        status = RegStatus::Error("cannot read the registry file: " + status.message);
    } else if (!ParseRegText(content, &doc, &error)) {
        status = ParseError("registry file " + file.string(), error);
    } else {
        // The whole text has parsed before the first edit is applied, so a bad line cannot leave a
        // partly filled tree.
        ApplyRegDocument(doc, s.tree.get());
        return RegStatus::Ok();
    }
    // DropLocked clears load_error and resets the phase, so both must be set after it.
    DropLocked(s);
    s.root = root;
    s.phase = Phase::kCorrupt;
    s.load_error = status.message;
    return status;
}

// Brings the state to the current device root, loading it on first use.
// `root` is read before taking the lock (the device root has its own).
void EnsureLoadedLocked(State& s, const std::filesystem::path& root) {
    if (s.phase != Phase::kUnloaded && s.root == root) return;
    (void)LoadLocked(s, root);
}

RegStatus NotLoadedError(const State& s) { return RegStatus::Error("the registry is not loaded: " + s.load_error); }

// Walks a full key name ("HKEY_LOCAL_MACHINE\A\B") to its key and its
// name as stored.
KeyRef FindByFullName(const RegistryTree& tree, std::u16string_view full, std::u16string* stored) {
    // For HKEY_LOCAL_MACHINE\A the cut is 18 and the path starts at 19. Without a backslash the
    // cut is npos, so the whole text is the hive name and the path stays empty.
    size_t cut = full.find(u'\\');
    Hive hive;
    std::vector<std::u16string_view> path;
    if (!HiveFromName(full.substr(0, cut), &hive)) return nullptr;
    if (cut != full.npos && !SplitKeyPath(full.substr(cut + 1), &path)) return nullptr;
    KeyRef key = tree.RootRef(hive);
    *stored = HiveName(hive);
    for (std::u16string_view element : path) {
        KeyRef* sub = key->subkeys.Find(FoldName(element));
        if (sub == nullptr) return nullptr;
        key = *sub;
        stored->append(u"\\").append(key->name);
    }
    return key;
}

}  // namespace

// ---- LiveRegistry -----------------------------------------------------------

LiveRegistry::LiveRegistry() {
    std::filesystem::path root = host::DeviceRoot();
    State& s = S();
    // The lock lives in a member, so it is held until this object is destroyed, and the methods
    // below rely on it without locking.
    lock_ = std::unique_lock<std::mutex>(s.mutex);
    EnsureLoadedLocked(s, root);
    if (s.phase != Phase::kLoaded) status_ = ERROR_REGISTRY_CORRUPT;
}

LONG LiveRegistry::Resolve(HKEY handle, KeyRef* key) const {
    const State& s = S();
    auto value = reinterpret_cast<uintptr_t>(handle);
    // A predefined key stored in a 32-bit field may come back sign-extended.
    uintptr_t high = value >> 16 >> 16;
    // Shifting twice by 16 stays defined where uintptr_t has 32 bits, as one shift by 32 would
    // not. 0xFFFFFFFF80000002 passes and becomes id 0x80000002; other high bits than all zeros or
    // all ones are refused.
    if (high != 0 && high != 0xFFFFFFFFu) return ERROR_INVALID_HANDLE;
    auto id = static_cast<uint32_t>(value);
    if (id >= kPredefinedBase && id < kPredefinedBase + kHiveCount) {
        *key = s.tree->RootRef(static_cast<Hive>(id - kPredefinedBase));
        return ERROR_SUCCESS;
    }
    auto it = s.handles.find(id);
    if (it == s.handles.end()) return ERROR_INVALID_HANDLE;
    // A handle stays in the table after its key is deleted, so the caller learns that the key is
    // gone rather than that the handle is wrong.
    if (it->second->deleted) return ERROR_KEY_DELETED;
    *key = it->second;
    return ERROR_SUCCESS;
}

HKEY LiveRegistry::OpenHandle(KeyRef key) {
    State& s = S();
    if (s.handles.size() >= kMaxOpenKeys) return nullptr;
    while (s.handles.count(s.next_handle) != 0) {
        s.next_handle = s.next_handle == kLastKeyHandle ? kFirstKeyHandle : s.next_handle + 4;
    }
    uint32_t id = s.next_handle;
    // Moving on after each issue delays reuse: 0x40000000 is followed by 0x40000004, even if the
    // first is closed at once.
    s.next_handle = id == kLastKeyHandle ? kFirstKeyHandle : id + 4;
    s.handles.emplace(id, std::move(key));
    return reinterpret_cast<HKEY>(static_cast<uintptr_t>(id));
}

bool LiveRegistry::CloseHandle(HKEY handle) {
    return S().handles.erase(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle))) != 0;
}

void LiveRegistry::Changed() { ++S().changes; }

LONG FlushLiveRegistry() { return SaveRegistry() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED; }

// ---- Store ------------------------------------------------------------------

std::filesystem::path RegistryFilePath() { return FileIn(host::DeviceRoot()); }

namespace {

RegStatus Load(bool read_only) {
    std::filesystem::path root = host::DeviceRoot();
    State& s = S();
    // Waiting for a running save keeps LoadLocked from removing the temporary file that the save
    // is writing.
    std::lock_guard<std::mutex> save_lock(s.save_mutex);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.read_only = read_only;
    return LoadLocked(s, root);
}

}  // namespace

RegStatus LoadRegistry() { return Load(/*read_only=*/false); }

RegStatus LoadRegistrySnapshot() { return Load(/*read_only=*/true); }

RegStatus BootRegistry() {
    std::error_code ec;
    if (!std::filesystem::exists(RegistryFilePath(), ec)) return ResetRegistry();
    return LoadRegistry();
}

RegStatus SaveRegistry() {
    State& s = S();
    std::lock_guard<std::mutex> save_lock(s.save_mutex);
    std::filesystem::path root;
    std::string text;
    uint64_t changes;
    ReplaceFaultHook hook;
    {
        // Creating this loads the registry if it was unloaded. Its scope ends before the write, so
        // other calls can go on during the disk work, while text and changes still come from the
        // same moment.
        LiveRegistry live;
        if (live.status() != ERROR_SUCCESS) return NotLoadedError(s);
        root = s.root;
        if (s.read_only)
            return RegStatus::Error("the registry of " + root.string() + " is a read-only snapshot; nothing is saved");
        std::error_code ec;
        if (s.changes == s.saved && std::filesystem::exists(FileIn(root), ec)) return RegStatus::Ok();
        text = WriteRegText(*s.tree);
        changes = s.changes;
        hook = s.fault_hook;
    }
    std::string error;
    if (!ReplaceFileAtomically(FileIn(root), text, hook, &error)) return RegStatus::Error(error);
    std::lock_guard<std::mutex> lock(s.mutex);
    // Changes made during the write stay unsaved: with 7 at the snapshot and 9 now, saved becomes
    // 7. If the root has changed, the mark belongs to another file. std::max keeps a higher mark
    // set by a reload in between.
    if (s.root == root) s.saved = std::max(s.saved, changes);
    return RegStatus::Ok();
}

RegStatus ShutdownRegistry() {
    RegStatus status = SaveRegistry();
    if (status) UnloadRegistry();
    return status;
}

void UnloadRegistry() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    DropLocked(s);
}

RegStatus ResetRegistry() {
    std::filesystem::path root = host::DeviceRoot();
    State& s = S();
    {
        std::lock_guard<std::mutex> save_lock(s.save_mutex);
        std::lock_guard<std::mutex> lock(s.mutex);
        s.read_only = false;
        MakeEmptyLocked(s, root);
        // Without this step, a reset whose writers change nothing could match saved, and
        // SaveRegistry would keep the old file.
        ++s.changes;
    }
    // The locks are released first because writers lock the registry themselves. If one fails,
    // this function returns without saving, and memory keeps what was written so far.
    RegStatus status = WriteDefaultRegistry();
    if (!status) return status;
    return SaveRegistry();
}

void SetDefaultContent(const std::string& name, DefaultContentWriter writer) {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto& [known, known_writer] : s.defaults) {
        if (known == name) {
            known_writer = std::move(writer);
            return;
        }
    }
    s.defaults.emplace_back(name, std::move(writer));
}

void RemoveDefaultContent(const std::string& name) {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::erase_if(s.defaults, [&](const auto& entry) { return entry.first == name; });
}

RegStatus WriteDefaultRegistry() {
    std::vector<std::pair<std::string, DefaultContentWriter>> writers;
    {
        State& s = S();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Running a copy leaves the mutex free for the writers, and registering or removing
        // content meanwhile does not disturb the loop.
        writers = s.defaults;
    }
    for (const auto& [name, writer] : writers) {
        RegStatus status = writer();
        if (!status) return RegStatus::Error("default registry content '" + name + "': " + status.message, status.line);
    }
    return RegStatus::Ok();
}

RegStatus ImportRegText(std::string_view text, std::string_view source) {
    RegDocument doc;
    RegTextError error;
    // Parsing comes before the lock, so bad text changes nothing and a long parse does not hold up
    // other calls.
    if (!ParseRegText(text, &doc, &error)) return ParseError(source, error);
    LiveRegistry live;
    if (live.status() != ERROR_SUCCESS) return NotLoadedError(S());
    ApplyRegDocument(doc, S().tree.get());
    live.Changed();
    return RegStatus::Ok();
}

RegStatus ImportRegFile(const std::filesystem::path& file) {
    std::string content;
    if (RegStatus status = ReadWholeFile(file, &content); !status) return status;
    return ImportRegText(content, file.string());
}

RegStatus ExportRegText(std::string* text, std::u16string_view key) {
    LiveRegistry live;
    const State& s = S();
    if (live.status() != ERROR_SUCCESS) return NotLoadedError(s);
    if (key.empty()) {
        *text = WriteRegText(*s.tree);
        return RegStatus::Ok();
    }
    std::u16string stored;
    KeyRef found = FindByFullName(*s.tree, key, &stored);
    if (!found) return RegStatus::Error("no such key: " + ToWtf8(key));
    *text = WriteRegText(*found, stored);
    return RegStatus::Ok();
}

RegStatus ExportRegFile(const std::filesystem::path& file, std::u16string_view key) {
    std::string text;
    // The registry lock is released when this returns, so the file is written from a finished copy
    // of the text.
    RegStatus status = ExportRegText(&text, key);
    if (!status) return status;
    std::string error;
    if (!ReplaceRegularFile(file, text, &error)) return RegStatus::Error(error);
    return RegStatus::Ok();
}

size_t OpenKeyCount() {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Handles to deleted keys count until they are closed.
    return s.handles.size();
}

void SetReplaceFaultHook(ReplaceFaultHook hook) {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.fault_hook = std::move(hook);
}

}  // namespace host::registry
