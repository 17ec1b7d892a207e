/*
 * Starts, checks and stops the far handheld as a child program, and undoes what the tour's steps
 * did to this one. Steps share one TourState: they start the far handheld through it, read the far
 * log to learn how far it has come, and leave a reason in `why` when something fails. Values and
 * contacts are noted before a step changes them, and Finish uses those notes while this handheld
 * is still running, then shuts it down. The free functions are polling waits, file helpers and
 * lookups in the device records.
 */
#include "tour_state.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <thread>

#include "air/rendezvous.h"
#include "air/settings.h"
#include "air/tcp_air.h"
#include "arguments.h"
#include "host_testing/window_driver.h"
#include "peerstore.h"
#include "pim/contact_store.h"

namespace handheld::tour {

// The parts run from the low end of the address to the high end: 0x00B002 is the last three bytes
// of kFarAddressText, 0x3B the one before, 0x000A the first two. Both must change together.
const CBdAddress kFarAddress(0x00B002, 0x3B, 0x000A);

std::string ReadText(const std::filesystem::path& path) {
    // A file that cannot be opened reads as empty text, so callers can poll a log that is not
    // there yet.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteDeviceFile(const char16_t* path, const std::string& text) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // A short write counts as a failure too.
    bool wrote =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
    CloseHandle(file);
    return wrote;
}

std::u16string FavouriteDevice(DWORD role) {
    PeerstoreModule records;
    auto get = records.Export<int(DWORD, LPWSTR, LPWSTR)>("GetFavoriteDevice");
    WCHAR address[PEERSTORE_ADDRESS_CHARS] = {}, name[PEERSTORE_NAME_CHARS] = {};
    return get != nullptr && get(role, address, name) == 1 ? std::u16string(address) : std::u16string();
}

// The process handle must stay open for Close to wait on. After five seconds the handles are
// closed even if the program still runs.
ProgramGuard::~ProgramGuard() {
    Close(5000);
    CloseHandle(program_.process);
    CloseHandle(program_.thread);
}

bool ProgramGuard::Close(DWORD ms) {
    if (WaitForSingleObject(program_.process, 0) == WAIT_OBJECT_0) return true;
    // Posted, not sent, so that a window busy in its own code cannot hold up the caller before the
    // timed wait.
    for (HWND window : host_testing::TopLevelWindowsOf(program_.process_id)) PostMessageW(window, WM_CLOSE, 0, 0);
    return WaitForSingleObject(program_.process, ms) == WAIT_OBJECT_0;
}

HWND WaitForWindow(const char16_t* window_class, const char16_t* title) {
    for (int i = 0; i < 500; ++i) {
        if (HWND found = FindWindowW(window_class, title); found && IsWindowVisible(found)) return found;
        Sleep(20);
    }
    return nullptr;
}

bool SendAnswered(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Shared with the detached thread, which may outlive this call after a timeout; a promise on
    // this stack would be gone when the thread sets it. For the same reason, anything `lParam`
    // points to must outlive the send.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> sent = done->get_future();
    std::thread([=] {
        SendMessageW(window, message, wParam, lParam);
        done->set_value();
    }).detach();
    return sent.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
}

bool SameAddress(const std::u16string& a, const std::u16string& b) {
    // Only case is ignored, so separators must agree: "00.0a.3b.00.b0.02" matches
    // "00.0A.3B.00.B0.02" but not the form with colons.
    return a.size() == b.size() && _wcsicmp(a.c_str(), b.c_str()) == 0;
}

bool FindOnTheAir(const CBdAddress& address, BYTE channel, std::u16string* name) {
    auto settings = host::air::ReadAirSettings();
    host::air::Rendezvous rendezvous(settings.rendezvous.empty() ? host::air::Rendezvous::DefaultFolder()
                                                                 : settings.rendezvous);
    for (int tries = 0; tries < 500; ++tries, Sleep(20)) {
        for (const host::air::PeerEntry& entry : rendezvous.List()) {
            if (entry.address != address || !entry.channels.count(channel)) continue;
            if (name) *name = entry.name;
            return true;
        }
    }
    return false;
}

// Members are initialized in the order the header declares them, so `folder` must stay ahead of
// the paths built from it, and `pictures` ahead of `user`.
TourState::TourState(const Options& o)
    : folder(o.root / "tour"),
      pictures(folder / "pictures"),
      farRoot(folder / "far-handheld"),
      farLog(folder / "far-handheld.log"),
      user(pictures),
      options(o) {}

// Call this before changing the value, since what it finds is what PutBack restores.
void KeptValues::Keep(const std::u16string& key, const std::u16string& name) {
    for (const Value& v : values_)
        if (v.key == key && v.name == name) return;
    Value value{key, name};
    HKEY handle = nullptr;
    DWORD size = 0;
    value.keyPresent = RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) == ERROR_SUCCESS;
    // The first query, without a buffer, gives the type and size; the second fills the data.
    if (value.keyPresent &&
        RegQueryValueExW(handle, name.c_str(), nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        value.data.resize(size);
        value.present =
            RegQueryValueExW(handle, name.c_str(), nullptr, &value.type, value.data.data(), &size) == ERROR_SUCCESS;
        value.data.resize(size);
    }
    if (handle) RegCloseKey(handle);
    values_.push_back(std::move(value));
}

namespace {

// Whether the key holds neither values nor subkeys.
bool EmptyKey(HKEY key) {
    DWORD subkeys = 0, values = 0;
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS &&
           subkeys == 0 && values == 0;
}

}  // namespace

// Of two values kept before their key existed, the first is deleted while the second still holds
// the key open to keep; deleting the second leaves it empty, and the key goes.
bool KeptValues::PutBack() {
    bool all = true;
    for (const Value& v : values_) {
        HKEY handle = nullptr;
        LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, v.key.c_str(), 0, nullptr, 0, 0, nullptr, &handle, nullptr);
        if (result == ERROR_SUCCESS && v.present)
            result =
                RegSetValueExW(handle, v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
        else if (result == ERROR_SUCCESS)
            result = RegDeleteValueW(handle, v.name.c_str());
        bool drop_key = handle != nullptr && !v.keyPresent && EmptyKey(handle);
        if (handle) RegCloseKey(handle);
        if (drop_key) RegDeleteKeyW(HKEY_LOCAL_MACHINE, v.key.c_str());
        // A value already gone is as good as deleted.
        all = all && (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND);
    }
    values_.clear();
    return all;
}

namespace {

// Deletes the contacts that are not among `before`; false when one stays.
bool DeleteContactsSince(const std::vector<CEOID>& before) {
    auto store = host::pim::ContactStore::Open();
    auto oids = store ? store->Oids() : std::nullopt;
    // A store that cannot be read is a failure, unlike one that holds no contacts.
    if (!oids) return false;
    bool all = true;
    // Delete stands before `&& all` so that one failure does not keep the remaining contacts from
    // being tried.
    for (CEOID oid : *oids)
        if (std::find(before.begin(), before.end(), oid) == before.end())
            all = store->Delete(oid) == host::pim::StoreResult::kOk && all;
    return all;
}

}  // namespace

bool TourState::ReadContactsBefore() {
    auto store = host::pim::ContactStore::Open();
    auto oids = store ? store->Oids() : std::nullopt;
    if (!oids) return false;
    contactsBefore = std::move(*oids);
    // Tells an empty list from one never read; without it, Finish would take every contact for one
    // the tour added.
    contactsRead = true;
    return true;
}

// The destructor calls this again after an explicit call; the cleared `rfc` and `booted` keep the
// release and the shutdown from happening twice.
int TourState::Finish() {
    user.Stop();
    far.Stop();
    if (rfc != nullptr) ReleaseRfcInterface(rfc);
    rfc = nullptr;
    if (host::air::TcpAir* air = host::air::CurrentAir()) air->Stop();
    ShareRunningDevice(false);
    if (!booted) return 0;
    booted = false;
    // What the tour changed goes back before the registry is saved.
    int code = PutBack() ? 0 : 1;
    int shutdown = Shutdown();
    return code != 0 ? code : shutdown;
}

bool TourState::PutBack() {
    bool all = true;
    if (!kept.PutBack()) {
        Fail("the tour could not put back the settings it changed");
        all = false;
    }
    if (contactsRead && !DeleteContactsSince(contactsBefore)) {
        Fail("the tour could not remove the contacts it added");
        all = false;
    }
    contactsRead = false;
    return all;
}

bool TourState::Failed(const std::string& reason) {
    why = reason;
    return false;
}

// `args` must name a command, as its first word goes into the failure's reason. -1 means the tool
// did not start.
int TourState::RunFar(const std::vector<std::string>& args, std::string* output) {
    std::vector<std::string> all = {"--root", farRoot.string()};
    all.insert(all.end(), args.begin(), args.end());
    host::posix::ChildProgram child;
    std::string error;
    std::filesystem::path log = folder / "far-command.log";
    if (!child.Start(host::posix::ThisProgram(), all, log, "", &error)) {
        why = "the tool does not start for the far handheld: " + error;
        return -1;
    }
    int code = child.Wait();
    std::string text = ReadText(log);
    if (output) *output = text;
    if (code != 0) why = "handheld " + args[0] + " on the far handheld: " + text;
    return code;
}

bool TourState::StartFar(const std::vector<std::string>& flags) {
    // A far handheld left behind by a tour that was killed ends by itself.
    std::vector<std::string> args = {"--root", farRoot.string(), "air", "inbox", "--pin", "-", "--seconds", "600"};
    args.insert(args.end(), flags.begin(), flags.end());
    // Set before the start is known to succeed, so FarServesObjectPush also asks whether the
    // program runs.
    farPushes = flags.empty();
    return StartFarWith(args, "ready");
}

bool TourState::StartFarPhone() {
    farPushes = false;
    return StartFarWith({"--root", farRoot.string(), "air", "listen", std::to_string(kFarPhoneChannel), "--echo",
                         "--pin", "-", "--service", "0x1103", "--seconds", "600"},
                        "listening on channel");
}

bool TourState::FarServesObjectPush() {
    if (farPushes && far.Running()) return true;
    far.Stop();
    if (!StartFar({})) return false;
    if (!FindOnTheAir(kFarAddress, 1)) return Failed("the far handheld is not on the air with Object Push");
    std::printf("  on the air: %s \"Far handheld\" with Object Push on channel 1\n", kFarAddressText);
    return true;
}

bool TourState::StartFarWith(const std::vector<std::string>& args, const std::string& ready) {
    std::string error;
    if (!far.Start(host::posix::ThisProgram(), args, farLog, std::string(kPin) + "\n", &error))
        return Failed("the far handheld does not start: " + error);
    if (!FarSays(ready)) return Failed("the far handheld did not come up: " + ReadText(farLog));
    return true;
}

bool TourState::FarSays(const std::string& words, int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        // The whole log is searched on each pass, so words printed before this call count as well.
        if (ReadText(farLog).find(words) != std::string::npos) return true;
        if (!far.Running()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

int TourState::Command(int (*command)(const Options&), std::vector<std::string> args) {
    // The command gets a copy, leaving the shared options without its arguments.
    Options o = options;
    o.args = std::move(args);
    std::fflush(stdout);
    int code = command(o);
    std::fflush(stdout);
    return code;
}

}  // namespace handheld::tour
