/*
 * Runs system libraries inside a hosted process on a freshly booted device and turns what they
 * answer into printed lines and an exit code. Each command checks its word count, fills a run
 * record from its arguments and hands RunHosted a lambda that writes the library's error and
 * result into the command's own locals. RunHosted returns after the process has ended and the
 * device is shut down, so those locals can then be read without a lock. The error variable tells
 * why a library failed, while the exit code also covers boot, start and shutdown.
 */
#include "host_commands.h"

#include <windows.h>

#include <cstdio>
#include <functional>

#include "arguments.h"
#include "boot/boot.h"
#include "modules/program_hosts.h"

namespace handheld {
namespace {

const char kPimUsage[] = "pim ADDIN [contact|calendar|tasks] [OID...]";
const char kAppletUsage[] = "applet LIBRARY [INDEX]";
const char kInstallUsage[] = "install SETUP [APPLICATION [FOLDER]]";
const char kUninstallUsage[] = "uninstall SETUP [APPLICATION]";

// Boots the device, runs `body` in a process of its own named `process`
// (as the device's own program would), waits for it and shuts down. The
// body's answer, or kFailed when the device does not boot.
int RunHosted(const char16_t* process, std::function<DWORD()> body) {
    host::BootResult boot;
    // A failed boot returns before the body runs, so a caller's error variable still says
    // ERROR_SUCCESS and the code alone carries the failure.
    if (!BootOrReport(&boot)) return kFailed;
    host::StartedProgram started;
    if (!host::StartHostedProcess(process, std::move(body), &started)) {
        // The message is made before Shutdown, whose own calls could replace the last error.
        Fail("cannot start " + Narrow(process) + ": " + ErrorWords(GetLastError()));
        Shutdown();
        return kFailed;
    }
    DWORD code = WaitForExit(&started);
    int shutdown = Shutdown();
    // A failed shutdown outranks the body's code, so 0 means that both went well.
    return shutdown != 0 ? shutdown : static_cast<int>(code);
}

// "cannot load X: ..." for a host's failure to reach the library's entries.
int LibraryFailure(const std::string& library, DWORD error) {
    if (error == ERROR_MOD_NOT_FOUND) return Fail("there is no library " + library);
    if (error == ERROR_PROC_NOT_FOUND) return Fail(library + " lacks the entries this needs");
    return Fail(library + ": " + ErrorWords(error));
}

// The counts include the command word itself: with 2 and 3, a bare "applet" is one word and lacks
// an argument, while a fourth word is quoted as options.args[3]. That index is read only when
// there are more than `most` words, so it exists.
bool WordCount(const Options& options, size_t least, size_t most, const char* usage) {
    size_t n = options.args.size();
    if (n >= least && n <= most) return true;
    Misuse(n < least ? "missing argument" : "too many arguments (from '" + options.args[most] + "')", usage);
    return false;
}

// The application's name when none is given: the setup library's stem.
std::u16string StemOf(const std::string& library) {
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name. "\Windows\notes.dll" becomes "notes", and a name without a dot stays whole.
    std::string name = library.substr(library.find_last_of("\\/") + 1);
    return Widen(name.substr(0, name.find_last_of('.')));
}

}  // namespace

int Pim(const Options& options) {
    if (!WordCount(options, 2, SIZE_MAX, kPimUsage)) return kMisuse;
    host::PimCommandRun run;
    run.addin = Widen(options.args[1]);
    size_t next = 2;
    struct Kind {
        const char* word;
        PIMTYPE type;
    };
    static constexpr Kind kKinds[] = {{"contact", PT_CONTACT}, {"calendar", PT_CALENDAR}, {"tasks", PT_TASKS}};
    if (options.args.size() > 2)
        for (const Kind& kind : kKinds)
            if (options.args[2] == kind.word) {
                // A matching kind word is consumed by moving `next` past it. Any other word stays
                // at index 2 and is read as an object identifier, so a misspelt kind is reported
                // as a bad identifier.
                run.type = kind.type;
                next = 3;
            }
    for (size_t i = next; i < options.args.size(); ++i) {
        uint64_t oid = 0;
        // The range shuts out 0 and keeps the cast to DWORD below from losing bits.
        if (!ParseNumber(options.args[i], 1, 0xFFFFFFFF, &oid, true))
            return BadArgument("object identifier", options.args[i], "a number from 1 to 0xFFFFFFFF", kPimUsage);
        run.items.push_back(static_cast<DWORD>(oid));
    }
    DWORD error = ERROR_SUCCESS;
    int answer = 0;
    int code = RunHosted(u"poutlook.exe", [&] {
        error = host::RunPimCommand(run, &answer);
        return error == ERROR_SUCCESS ? 0u : 1u;
    });
    // The error is looked at before the code, because the body reduces every failure to 1 and only
    // the error can say which one it was.
    if (error != ERROR_SUCCESS) return LibraryFailure(options.args[1], error);
    if (code == 0) std::fprintf(Out(), "%s answered %d\n", options.args[1].c_str(), answer);
    return code;
}

int Applet(const Options& options) {
    if (!WordCount(options, 2, 3, kAppletUsage)) return kMisuse;
    host::ControlPanelRun run;
    run.library = Widen(options.args[1]);
    if (options.args.size() > 2) {
        uint64_t index = 0;
        if (!ParseNumber(options.args[2], 0, 1000, &index))
            return BadArgument("applet index", options.args[2], "a number from 0 to 1000", kAppletUsage);
        run.open = static_cast<int>(index);
    }
    host::ControlPanelReport report;
    DWORD error = ERROR_SUCCESS;
    int code = RunHosted(u"ctlpnl.exe", [&] {
        error = host::RunControlPanel(run, &report);
        return error == ERROR_SUCCESS ? 0u : 1u;
    });
    // These two errors mean the library's entries were not reached. Others go on, since the report
    // may already hold applets worth listing.
    if (error == ERROR_MOD_NOT_FOUND || error == ERROR_PROC_NOT_FOUND) return LibraryFailure(options.args[1], error);
    // A code without an error comes from booting, starting or shutting down, not from the library.
    if (code != 0 && error == ERROR_SUCCESS) return code;
    if (!report.initialized) return Fail(options.args[1] + " refused to start (CPL_INIT)");
    for (size_t i = 0; i < report.applets.size(); ++i)
        std::fprintf(Out(), "%zu  %s  %s\n", i, Narrow(report.applets[i].name).c_str(),
                     Narrow(report.applets[i].info).c_str());
    // This comes after the listing, so a person who gave a wrong index sees the reported applets
    // first.
    if (error == ERROR_INVALID_PARAMETER) return Fail("the library has no applet " + options.args[2]);
    if (report.opened) std::fprintf(Out(), "applet %d answered %ld\n", run.open, static_cast<long>(report.openAnswer));
    return 0;
}

int Install(const Options& options) {
    if (!WordCount(options, 2, 4, kInstallUsage)) return kMisuse;
    host::SetupRun run;
    run.library = Widen(options.args[1]);
    run.application = options.args.size() > 2 ? Widen(options.args[2]) : StemOf(options.args[1]);
    if (options.args.size() > 3) run.installDir = Widen(options.args[3]);
    host::SetupOutcome outcome{};
    DWORD error = ERROR_SUCCESS;
    int code = RunHosted(u"wceload.exe", [&] {
        error = host::RunInstall(run, &outcome);
        return error == ERROR_SUCCESS ? 0u : 1u;
    });
    // The outcome means something only once both the error and the code are clear; until then it
    // may still be the zero it was initialized with.
    if (error != ERROR_SUCCESS) return LibraryFailure(options.args[1], error);
    if (code != 0) return code;
    std::string app = Narrow(run.application);
    switch (outcome) {
        case host::SetupOutcome::kInstalled:
            std::fprintf(Out(), "%s installed\n", app.c_str());
            return 0;
        case host::SetupOutcome::kUndone:
            return Fail(app + " was removed again, as its setup library asked");
        default:
            return Fail("the setup library cancelled the installation of " + app);
    }
}

int Uninstall(const Options& options) {
    if (!WordCount(options, 2, 3, kUninstallUsage)) return kMisuse;
    host::SetupRun run;
    run.library = Widen(options.args[1]);
    // The default name must equal the one used at installation. A library setup.dll installed as
    // "Notes" is looked up as "setup" here unless "Notes" is given again.
    run.application = options.args.size() > 2 ? Widen(options.args[2]) : StemOf(options.args[1]);
    host::SetupOutcome outcome{};
    DWORD error = ERROR_SUCCESS;
    int code = RunHosted(u"wceload.exe", [&] {
        error = host::RunUninstall(run, &outcome);
        return error == ERROR_SUCCESS ? 0u : 1u;
    });
    if (error != ERROR_SUCCESS) return LibraryFailure(options.args[1], error);
    if (code != 0) return code;
    std::string app = Narrow(run.application);
    if (outcome == host::SetupOutcome::kNotInstalled)
        return Fail("nothing removed: " + app + " is not installed on this device (HKLM\\Software\\Apps\\" + app +
                    " does not record it); give the APPLICATION name it was installed under, or install it first with "
                    "'handheld install " +
                    options.args[1] + " \"" + app + "\"'");
    if (outcome != host::SetupOutcome::kRemoved) return Fail("the setup library kept " + app);
    std::fprintf(Out(), "%s removed\n", app.c_str());
    return 0;
}

}  // namespace handheld
