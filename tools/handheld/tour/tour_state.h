// What the tour's steps share: the two handhelds, the person at this one,
// the far handheld's commands and the step's reason for failing.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands.h"
#include "corvex.h"
#include "modules/programs.h"
#include "pim/contact_store.h"
#include "posix/child_program.h"
#include "tour_user.h"

namespace handheld::tour {

// The far handheld, as the tour sets it up.
extern const CBdAddress kFarAddress;
inline constexpr char kFarAddressText[] = "00:0A:3B:00:B0:02";
inline constexpr char16_t kFarPickText[] = u"00.0A.3B.00.B0.02";    // as the picker shows it
inline constexpr char16_t kFarDeviceText[] = u"00.0a.3b.00.b0.02";  // as the device window keeps it
inline constexpr char kPin[] = "2468";
// The far handheld is a phone: its class, and the channel of its dial-up
// networking, which echoes what arrives.
inline constexpr char kFarClassText[] = "0x500204";
inline constexpr BYTE kFarPhoneChannel = 3;
// Where Object Push puts what it receives.
inline constexpr char kInboxFolder[] = "My Documents/Bluetooth Shared Folder";

std::string ReadText(const std::filesystem::path& path);
// Writes `text` as the device's file `path` (replacing it); false when it cannot.
bool WriteDeviceFile(const char16_t* path, const std::string& text);

// The device records library as the device's programs load it, for the
// tour's checks of what the programs recorded.
class PeerstoreModule {
public:
    PeerstoreModule() : module_(LoadLibraryW(u"Peerstore.dll")) {}
    ~PeerstoreModule() {
        if (module_) FreeLibrary(module_);
    }
    PeerstoreModule(const PeerstoreModule&) = delete;
    PeerstoreModule& operator=(const PeerstoreModule&) = delete;
    // The export of that name and type (null when it is missing).
    template <typename Function>
    Function* Export(const char* name) const {
        return module_ ? reinterpret_cast<Function*>(GetProcAddress(module_, name)) : nullptr;
    }

private:
    HMODULE module_;
};

// The address of the role's favourite device as the records keep it (empty: none).
std::u16string FavouriteDevice(DWORD role);

// A started program asked to close (and its handles closed) however the
// step ends.
class ProgramGuard {
public:
    explicit ProgramGuard(host::StartedProgram& program) : program_(program) {}
    ~ProgramGuard();
    ProgramGuard(const ProgramGuard&) = delete;
    ProgramGuard& operator=(const ProgramGuard&) = delete;
    // Asks its windows to close and waits up to `ms`: whether it ended.
    bool Close(DWORD ms);
    // Waits up to `ms` for a program already told to exit to end by itself
    // (its windows left alone to finish what it does on its way out).
    bool WaitEnded(DWORD ms) { return WaitForSingleObject(program_.process, ms) == WAIT_OBJECT_0; }

private:
    host::StartedProgram& program_;
};

// The visible top-level window of this class (and title, when given), waited
// for up to ten seconds; null when none shows.
HWND WaitForWindow(const char16_t* window_class, const char16_t* title = nullptr);

// Sends a message that may run a modal window (a picker, a PIN prompt) the
// person at the handheld answers; false when it was not answered within a
// minute (a box nobody answers), the send then left behind.
bool SendAnswered(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Whether two device address texts name the same device ("00.0a.3b..." and
// "00.0A.3B..." do: the picker and the device window write them in different cases).
bool SameAddress(const std::u16string& a, const std::u16string& b);

// Waits up to ten seconds for the handheld of this address to be on the
// air serving `channel`; its name in `name`.
bool FindOnTheAir(const CBdAddress& address, BYTE channel, std::u16string* name = nullptr);

// Registry values a step changes for the tour and the tour puts back at its
// end (a value that was not there is deleted again, and its key too when the
// tour made it and left it empty).
class KeptValues {
public:
    // Remembers the value as it is now (once: the first state is the one put back).
    void Keep(const std::u16string& key, const std::u16string& name);
    // Puts every remembered value back; false when one could not be.
    bool PutBack();

private:
    struct Value {
        std::u16string key, name;
        bool keyPresent = false;  // a key the tour made goes again when it is left empty
        bool present = false;
        DWORD type = 0;
        std::vector<BYTE> data;
    };
    std::vector<Value> values_;
};

struct TourState {
    std::filesystem::path folder, pictures, farRoot, farLog;
    host::posix::ChildProgram far;
    TourUser user;
    IRfc* rfc = nullptr;
    std::string why;  // the failing step's reason
    bool booted = false;
    bool farPushes = false;  // the far handheld serves Object Push (not the phone's channel)
    Options options;
    KeptValues kept;                    // HKLM values the steps changed
    std::vector<CEOID> contactsBefore;  // the contacts this handheld had before the tour
    bool contactsRead = false;

    explicit TourState(const Options& o);
    ~TourState() { Finish(); }
    // Ends the far handheld, leaves the air, puts back what the tour changed
    // (the kept values, the contacts it added) and switches this handheld
    // off: 0, or 1 when its registry was not saved or something was not put back.
    int Finish();
    // Notes the contacts there are now, for Finish to remove those the tour adds.
    bool ReadContactsBefore();
    // Puts back what the tour changed (the kept values, the contacts it
    // added), saying what it could not; false then.
    bool PutBack();
    // Says why the step failed; false.
    bool Failed(const std::string& reason);
    // Runs the tool on the far handheld's root and waits: its exit code,
    // its output in `output`.
    int RunFar(const std::vector<std::string>& args, std::string* output = nullptr);
    // Starts the far handheld serving (Object Push, or with `flags`
    // "--folders" File Transfer) and waits until it serves.
    bool StartFar(const std::vector<std::string>& flags);
    // Starts the far handheld as a phone: dial-up networking on
    // kFarPhoneChannel, offered to searches, echoing what arrives.
    bool StartFarPhone();
    // Has the far handheld serve Object Push unless it does already.
    bool FarServesObjectPush();
    // Waits for the far handheld to print `words` within a line.
    bool FarSays(const std::string& words, int seconds = 20);
    // Runs one of the tool's commands on this (running) handheld.
    int Command(int (*command)(const Options&), std::vector<std::string> args);

private:
    // Starts the far handheld with `args` and waits for it to print `ready`.
    bool StartFarWith(const std::vector<std::string>& args, const std::string& ready);
};

// The steps: each acts, checks what came of it, and says why not (Failed).
bool BootWithRadioOnAPty(TourState& t);
bool FarHandheldOnTheAir(TourState& t);
bool PairThroughPairguide(TourState& t);
bool PairWithPin(TourState& t);
bool ExchangeCardsWithLobcast(TourState& t);
bool SendContactWithPitchbox(TourState& t);
bool ImportOnTheFarHandheld(TourState& t);
bool AddTheFarHandheldInPeerview(TourState& t);
bool UseThePhoneThroughPhoneguide(TourState& t);
bool ReceiveACardWithCatchbox(TourState& t);
bool FetchAFileWithFarshelf(TourState& t);
bool SwitchInfraredOffInBeampanel(TourState& t);
bool InstallAndRemoveWithInstallhook(TourState& t);

}  // namespace handheld::tour
