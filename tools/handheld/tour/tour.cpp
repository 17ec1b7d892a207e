// The tour: this process is the first handheld; a child `handheld` process
// on a root of its own is the second, a phone on the air that later serves
// Object Push. Each
// step says what it shows, acts, checks what came of it and leaves
// pictures; the tour stops at the first step that fails.
#include "tour.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "arguments.h"
#include "registry/registry_store.h"
#include "tour_state.h"

namespace handheld {
namespace {

using namespace tour;

struct Step {
    const char* name;
    const char* shows;
    const char16_t* module;  // the program the step needs (null: always there)
    bool (*run)(TourState&);
};

constexpr Step kSteps[] = {
    {"boot",
     "Boot with every driver; COM1 on a pseudo-terminal with the radio model on its far end (or on the line "
     "its settings name); the BCSP link and the radio's first HCI commands",
     nullptr, BootWithRadioOnAPty},
    {"air", "A second handheld comes on the air as a phone offering dial-up networking; this handheld finds it",
     nullptr, FarHandheldOnTheAir},
    {"peerview",
     "The device window's new-device wizard finds the other handheld by its name and class, adds it and browses its "
     "services",
     u"Peerview.exe", AddTheFarHandheldInPeerview},
    {"pairguide", "Pairing through Pairguide: the wizard finds the other handheld and bonds with it by PIN",
     u"Pairguide.exe", PairThroughPairguide},
    {"pair", "Bonding with the second handheld by PIN", nullptr, PairWithPin},
    {"phoneguide",
     "A favourite phone set with Phoneguide, its virtual COM port reaching the other handheld's dial-up networking",
     u"Phoneguide.exe", UseThePhoneThroughPhoneguide},
    {"lobcast", "Business cards exchanged with Lobcast.exe, the peer picked in the device picker", u"Lobcast.exe",
     ExchangeCardsWithLobcast},
    {"pitchbox", "A contact sent with the send add-in Pitchbox from the contacts program", u"Pitchbox.dll",
     SendContactWithPitchbox},
    {"contacts", "The received card imported into the second handheld's contacts", nullptr, ImportOnTheFarHandheld},
    {"catchbox", "A business card pushed from the other handheld, received and imported by the inbox server Catchbox",
     u"Catchbox.dll", ReceiveACardWithCatchbox},
    {"farshelf", "The other handheld's shared folder browsed and a file fetched with Farshelf", u"Farshelf.exe",
     FetchAFileWithFarshelf},
    {"beampanel", "The infrared ports applet: the infrared ports switched off to free their COM port", u"Beampanel.cpl",
     SwitchInfraredOffInBeampanel},
    {"installhook", "The package installed and removed through its setup library Installhook", u"Installhook.dll",
     InstallAndRemoveWithInstallhook},
};

// A step that hangs (a window nobody answers) ends the tour with its
// reason instead of leaving it waiting.
class StepWatch {
public:
    explicit StepWatch(TourState& t) : tour_(t), thread_([this] { Watch(); }) {}
    ~StepWatch() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void Begin(int step) {
        std::lock_guard<std::mutex> guard(lock_);
        step_ = step;
        changed_.notify_all();
    }
    void End() { Begin(0); }

private:
    void Watch() {
        std::unique_lock<std::mutex> guard(lock_);
        while (!done_) {
            if (step_ == 0) {
                changed_.wait(guard);
                continue;
            }
            int step = step_;
            if (changed_.wait_for(guard, kStepLimit, [&] { return done_ || step_ != step; })) continue;
            std::printf("  FAILED: the step did not end within %lld seconds\n",
                        static_cast<long long>(kStepLimit.count()));
            std::fflush(stdout);
            tour_.far.Stop();
            // The step is stuck, not the registry: what the tour changed still goes back.
            if (tour_.booted && tour_.PutBack()) (void)host::registry::SaveRegistry();
            std::fprintf(stderr, "handheld: the tour stopped at step %d\n", step);
            std::_Exit(1);
        }
    }

    static constexpr std::chrono::seconds kStepLimit{120};
    TourState& tour_;
    std::mutex lock_;
    std::condition_variable changed_;
    int step_ = 0;
    bool done_ = false;
    std::thread thread_;
};

// The tour's account of its steps, one line per step, for a person or a
// program to read: the step, its result ("passed", "failed", "absent": its
// program is not in this build, "not run": an earlier step failed) and the
// pictures it took, by file name, separated by spaces.
class StepSummary {
public:
    explicit StepSummary(std::filesystem::path file) : file_(std::move(file)) {}
    void Add(const char* step, const char* result, const std::vector<std::string>& pictures = {}) {
        std::string line = std::string(step) + "\t" + result + "\t";
        for (size_t i = 0; i < pictures.size(); ++i) line += (i ? " " : "") + pictures[i];
        lines_ += line + "\n";
        // Written whole after each step: a tour that stops leaves what it did.
        std::ofstream(file_, std::ios::binary | std::ios::trunc) << "step\tresult\tpictures\n" << lines_;
    }

private:
    std::filesystem::path file_;
    std::string lines_;
};

// Whether the build holds the device module (<name>.so beside the tool).
bool InThisBuild(const char16_t* module) {
    std::string name = Narrow(module);
    name = name.substr(0, name.find_last_of('.')) + ".so";
    return std::filesystem::exists(host::posix::ThisProgram().parent_path() / name);
}

}  // namespace

int Tour(const Options& options) {
    TourState t(options);
    std::error_code ec;
    std::filesystem::remove_all(t.folder, ec);
    std::filesystem::create_directories(t.pictures, ec);
    if (ec) return Fail("cannot make " + t.pictures.string() + ": " + ec.message());
    // The two handhelds meet on an air of their own.
    std::filesystem::create_directories(t.folder / "air");
    ::setenv("HANDHELD_AIR_DIR", (t.folder / "air").c_str(), 1);
    std::printf("The tour: two handhelds, %s and %s\n", options.root.c_str(), t.farRoot.c_str());
    int number = 0, failed = 0;
    StepWatch watch(t);
    StepSummary summary(t.folder / kSummaryFile);
    for (const Step& step : kSteps) {
        ++number;
        if (failed) {
            summary.Add(step.name, "not run");
            continue;
        }
        std::printf("\n== %d. %s\n", number, step.shows);
        std::fflush(stdout);
        if (step.module && !InThisBuild(step.module)) {
            std::printf("  %s: not in this build\n", Narrow(step.module).c_str());
            summary.Add(step.name, "absent");
            continue;
        }
        size_t before = t.user.Pictures().size();
        watch.Begin(number);
        bool passed = step.run(t);
        watch.End();
        std::vector<std::string> pictures = t.user.Pictures();
        pictures.erase(pictures.begin(), pictures.begin() + static_cast<std::ptrdiff_t>(before));
        summary.Add(step.name, passed ? "passed" : "failed", pictures);
        if (!passed) {
            std::printf("  FAILED: %s\n", t.why.c_str());
            failed = number;
            continue;
        }
        std::printf("  ok\n");
    }
    int shutdown = t.Finish();
    std::printf("\nPictures of each step are in %s; the steps' results and pictures in %s\n", t.pictures.c_str(),
                (t.folder / kSummaryFile).c_str());
    std::fflush(stdout);
    if (failed) return Fail("the tour stopped at step " + std::to_string(failed));
    return shutdown;
}

}  // namespace handheld
