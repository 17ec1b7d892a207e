// The handheld tool as a user meets it: every misuse named with a nonzero
// exit, one process per device root, a new root given the device's defaults
// by any command, and exports that never write through links or FIFOs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/device_root.h"
#include "host_testing/air_process.h"
#include "host_testing/child_process.h"
#include "host_testing/device.h"

namespace {

struct Result {
    int code = -1;
    std::string output;  // stdout and stderr together
};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

std::string KeyFile(int n) {
    return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Tool\\K" + std::to_string(n) + "]\n\"v\"=dword:00000001\n";
}

class HandheldTool : public ::testing::Test {
protected:
    host_testing::TempDeviceRoot folder_;  // a fresh folder; roots and files go below it
    int outputs_ = 0;

    std::filesystem::path Root(const std::string& name = "device") const { return folder_.path() / name; }

    // Starts the tool; its output goes to a file of its own.
    std::unique_ptr<host_testing::ChildProcess> Start(const std::vector<std::string>& args,
                                                      std::filesystem::path* output) {
        *output = folder_.path() / ("output" + std::to_string(outputs_++));
        return std::make_unique<host_testing::ChildProcess>(HANDHELD_TOOL, args, *output);
    }

    Result Run(const std::vector<std::string>& args) {
        std::filesystem::path output;
        auto process = Start(args, &output);
        Result result;
        result.code = process->Wait();
        result.output = ReadFile(output);
        return result;
    }

    Result RunOn(const std::filesystem::path& root, std::vector<std::string> args) {
        args.insert(args.begin(), {"--root", root.string()});
        return Run(args);
    }
};

// ---- Misuse -----------------------------------------------------------------------

struct Misuse {
    std::vector<std::string> args;  // after --root ROOT (unless the first is "-")
    int code;
    std::vector<std::string> words;  // each must appear in the output
};

TEST_F(HandheldTool, EveryMisuseIsNamedAndFails) {
    const std::filesystem::path folder = folder_.path();
    const Misuse cases[] = {
        {{"-", "--root"}, 2, {"--root needs a folder"}},
        {{"-", "--frob"}, 2, {"unknown option --frob"}},
        {{"-"}, 2, {"no command given", "usage:"}},
        {{"frobnicate"}, 2, {"unknown command 'frobnicate'"}},
        {{"reg"}, 2, {"reg needs a command", "reg export"}},
        {{"reg", "frob"}, 2, {"unknown reg command 'frob'"}},
        {{"reg", "import"}, 2, {"missing argument", "reg import FILE"}},
        {{"reg", "import", folder.string()}, 1, {folder.string(), "is a folder"}},
        {{"reg", "import", (folder / "absent.reg").string()}, 1, {"absent.reg", "No such file"}},
        {{"reg", "export", "-", "HKEY_LOCAL_MACHINE\\Nowhere"}, 1, {"no such key"}},
        {{"ls"}, 2, {"missing argument", "ls PATH"}},
        {{"ls", "\\nope"}, 1, {"cannot list \\nope", "the path does not exist"}},
        {{"run", "nope.exe"}, 1, {"cannot start nope.exe", "no such program"}},
        {{"boot", "now"}, 2, {"too many arguments", "'now'"}},
        {{"air"}, 2, {"air needs a command"}},
        {{"air", "frob"}, 2, {"unknown air command 'frob'"}},
        {{"air", "expose", "99", "7000"}, 2, {"channel '99'", "from 1 to 30"}},
        {{"air", "expose", "3", "70000"}, 2, {"port '70000'", "from 1 to 65535"}},
        {{"air", "expose", "3", "+80"}, 2, {"port '+80'"}},
        {{"air", "peer", "zz", "127.0.0.1:650"}, 2, {"address 'zz'", "device address"}},
        {{"air", "peer", "00:00:00:00:06:50", "127.0.0.1:x"}, 2, {"endpoint '127.0.0.1:x'"}},
        {{"air", "send", "00:11", "3", "hi"}, 2, {"address '00:11'"}},
        {{"air", "send", "00:00:00:00:06:50", "3", "hi", "--wait", "1e3"}, 2, {"--wait '1e3'"}},
        {{"air", "listen", "3", "--seconds", "abc"}, 2, {"--seconds 'abc'"}},
        {{"air", "listen", "3", "--loud"}, 2, {"unexpected argument '--loud'"}},
        {{"air", "listen", "3", "--service", "0x10000"}, 2, {"--service '0x10000'", "16-bit service class"}},
        {{"air", "listen", "3", "--service", "0x1105", "--service", "x"}, 2, {"--service 'x'"}},
        {{"air", "set", "class", "0x1000000"}, 2, {"class '0x1000000'"}},
        {{"air", "set", "colour", "red"}, 2, {"setting 'colour'", "name, class or address"}},
        {{"air", "unpeer", "00:00:00:00:06:50"}, 1, {"00:00:00:00:06:50 is not a TCP peer"}},
        {{"air", "unexpose", "4"}, 1, {"channel 4 is not exposed"}},
        {{"air", "unexpose", "x"}, 2, {"channel 'x'"}},
        {{"air", "unpair", "00:00:00:00:06:50"}, 1, {"not bonded with 00:00:00:00:06:50"}},
        {{"radio"}, 2, {"--tty PATH is required"}},
        {{"radio", "--tty"}, 2, {"--tty needs a value"}},
        {{"radio", "--tty", "/dev/null", "--seconds", "abc"}, 2, {"--seconds 'abc'"}},
        {{"radio", "--tty", "/dev/null", "--seconds", "-1"}, 2, {"--seconds '-1'"}},
        {{"radio", "--tty", "/dev/null", "--loss", "x"}, 2, {"--loss 'x'"}},
        {{"radio", "--tty", "/dev/null", "--loss", "5x"}, 2, {"--loss '5x'"}},
        {{"contacts", "frob"}, 2, {"wrong use of contacts frob", "\nusage: handheld contacts list |"}},
        {{"run", "nope.exe"}, 1, {"no such program", "the package's programs here are"}},
    };
    int n = 0;
    for (const Misuse& c : cases) {
        std::vector<std::string> args = c.args;
        if (!args.empty() && args[0] == "-")
            args.erase(args.begin());
        else
            args.insert(args.begin(), {"--root", Root("misuse" + std::to_string(n++)).string()});
        Result r = Run(args);
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        EXPECT_EQ(r.code, c.code) << r.output;
        for (const std::string& word : c.words) EXPECT_NE(r.output.find(word), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("usage: handheld usage"), std::string::npos) << r.output;
    }
}

// A damaged file of the root is named with its cause and what to do about it.
TEST_F(HandheldTool, ADamagedRootFileIsNamedWithCauseAndRemedy) {
    struct Case {
        const char* file;
        const char* content;
        std::vector<std::string> args;
        std::vector<std::string> words;
    } cases[] = {
        {"contacts.db",
         "not a database, just text\n",
         {"contacts", "list"},
         {"cannot open the contact store", "file is not a database", "move it aside", "contacts import"}},
        {"registry.reg",
         "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software]\ngarbage\n",
         {"boot"},
         {"registry.reg line 4", "damaged", "Mend that line", "move registry.reg aside", "reg import"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::filesystem::path root = Root(c.file);
        ASSERT_EQ(RunOn(root, {"ls", "\\"}).code, 0);  // a root with the device's defaults
        WriteFile(root / c.file, c.content);
        Result r = RunOn(root, c.args);
        EXPECT_EQ(r.code, 1) << r.output;
        for (const std::string& word : c.words) EXPECT_NE(r.output.find(word), std::string::npos) << r.output;
        EXPECT_EQ(ReadFile(root / c.file), c.content);  // left as it was, for the person to mend
    }
}

TEST_F(HandheldTool, HelpExitsZero) {
    const std::vector<std::vector<std::string>> cases = {
        {"--help"}, {"help"}, {"radio", "--help"}, {"air", "--help"}, {"reg", "--help"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front() + " " + args.back());
        Result r = Run(args);
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_NE(r.output.find("usage"), std::string::npos) << r.output;
    }
    EXPECT_FALSE(std::filesystem::exists(Root()));  // help never makes a root
}

// The commands `handheld --help` lists, each as its words ("reg export").
std::vector<std::vector<std::string>> ListedCommands(const std::string& usage) {
    std::vector<std::vector<std::string>> commands;
    size_t at = 0;
    while ((at = usage.find("\n  ", at)) != std::string::npos) {
        at += 3;
        if (usage[at] == ' ') continue;  // the words about a command, on a line of their own
        std::string line = usage.substr(at, usage.find('\n', at) - at);
        std::vector<std::string> words;
        for (size_t i = 0; i < 2; ++i) {
            size_t end = line.find(' ');
            words.push_back(line.substr(0, end));
            line = end == std::string::npos ? "" : line.substr(end + 1);
            if (words[0] != "reg") break;  // the one command with sub-commands of its own line
        }
        if (words[0] != "help") commands.push_back(words);
    }
    return commands;
}

// -h and --help after every command, also after an argument, print its usage,
// exit 0 and neither make a root nor write a file; a program's own arguments
// stay the program's.
TEST_F(HandheldTool, EveryCommandAnswersHelpWithoutTouchingARootOrFile) {
    Result usage = Run({"--help"});
    ASSERT_EQ(usage.code, 0);
    const auto commands = ListedCommands(usage.output);
    ASSERT_GE(commands.size(), 15u) << usage.output;
    const std::string written = (folder_.path() / "written").string();
    for (const auto& command : commands) {
        std::string name = command[0] + (command.size() > 1 ? " " + command[1] : "");
        for (const std::vector<std::string>& tail :
             std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {written, "--help"}, {written, "-h"}}) {
            if (name == "run" && tail.size() > 1) continue;  // after the program's name, --help is the program's
            std::vector<std::string> args = command;
            args.insert(args.end(), tail.begin(), tail.end());
            SCOPED_TRACE(name + " " + tail.front());
            Result r = RunOn(Root(), args);
            EXPECT_EQ(r.code, 0) << r.output;
            EXPECT_EQ(r.output.rfind("usage: handheld [--root DIR] " + name, 0), 0u) << r.output;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(Root()));
    EXPECT_FALSE(std::filesystem::exists(written));
    EXPECT_FALSE(std::filesystem::exists("--help"));
    EXPECT_FALSE(std::filesystem::exists("-h"));
}

// A wrong command line leaves no root behind either.
TEST_F(HandheldTool, AUsageErrorMakesNoRoot) {
    const std::vector<std::vector<std::string>> cases = {
        {"screen", "--port"}, {"shot"}, {"contacts", "frob"}, {"pim", "X.dll", "tasks", "0"}, {"boot", "now"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front());
        EXPECT_EQ(RunOn(Root(), args).code, 2);
        EXPECT_FALSE(std::filesystem::exists(Root()));
    }
}

// ---- One process per root ------------------------------------------------------------

TEST_F(HandheldTool, ASecondProcessIsRefusedNamingTheHolder) {
    ASSERT_EQ(RunOn(Root(), {"boot"}).code, 0);
    const std::string saved = ReadFile(Root() / "registry.reg");
    ASSERT_EQ(host::ClaimDeviceRoot(Root()).outcome, host::RootClaim::Outcome::kClaimed);
    const std::string holder = "process " + std::to_string(::getpid());

    WriteFile(folder_.path() / "k.reg", KeyFile(1));
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"reg", "import", (folder_.path() / "k.reg").string()}, {"boot"}, {"air", "on"}}) {
        Result r = RunOn(Root(), args);
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_NE(r.output.find(Root().string()), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(holder), std::string::npos) << r.output;
    }
    // Commands that only read see the holder's last saved state.
    Result exported = RunOn(Root(), {"reg", "export", "-", "HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\Serial1"});
    EXPECT_EQ(exported.code, 0) << exported.output;
    EXPECT_NE(exported.output.find("\"Backend\"=\"pipe\""), std::string::npos) << exported.output;
    EXPECT_NE(exported.output.find(holder), std::string::npos) << exported.output;
    Result shown = RunOn(Root(), {"air", "show"});
    EXPECT_EQ(shown.code, 0) << shown.output;
    EXPECT_NE(shown.output.find("address:   none yet"), std::string::npos) << shown.output;
    EXPECT_EQ(RunOn(Root(), {"ls", "\\"}).code, 0);
    EXPECT_EQ(ReadFile(Root() / "registry.reg"), saved);  // nobody but the holder wrote
}

TEST_F(HandheldTool, RacingImportsLoseNothing) {
    constexpr int kPairs = 12;
    std::vector<int> imported;
    for (int pair = 0; pair < kPairs; ++pair) {
        std::unique_ptr<host_testing::ChildProcess> processes[2];
        std::filesystem::path outputs[2];
        for (int i = 0; i < 2; ++i) {
            int n = pair * 2 + i;
            std::filesystem::path file = folder_.path() / ("k" + std::to_string(n) + ".reg");
            WriteFile(file, KeyFile(n));
            processes[i] = Start({"--root", Root().string(), "reg", "import", file.string()}, &outputs[i]);
        }
        int succeeded = 0;
        for (int i = 0; i < 2; ++i) {
            int code = processes[i]->Wait();
            std::string output = ReadFile(outputs[i]);
            if (code == 0) {
                imported.push_back(pair * 2 + i);
                ++succeeded;
            } else {
                EXPECT_EQ(code, 1) << output;
                EXPECT_NE(output.find("is in use by process"), std::string::npos) << output;
            }
        }
        EXPECT_GE(succeeded, 1);  // one of them held the root
    }
    Result all = RunOn(Root(), {"reg", "export", "-", "HKEY_LOCAL_MACHINE\\Software\\Tool"});
    ASSERT_EQ(all.code, 0) << all.output;
    for (int n : imported)
        EXPECT_NE(all.output.find("\\Tool\\K" + std::to_string(n) + "]"), std::string::npos) << n << all.output;
}

// ---- A new root -----------------------------------------------------------------------

TEST_F(HandheldTool, ImportBeforeTheFirstBootKeepsTheDevicesDefaults) {
    WriteFile(folder_.path() / "k.reg", KeyFile(7));
    ASSERT_EQ(RunOn(Root(), {"reg", "import", (folder_.path() / "k.reg").string()}).code, 0);
    Result boot = RunOn(Root(), {"boot"});
    EXPECT_EQ(boot.code, 0) << boot.output;
    EXPECT_NE(boot.output.find("COM1:"), std::string::npos) << boot.output;
    EXPECT_EQ(boot.output.find("0 drivers"), std::string::npos) << boot.output;
    // Bluetooth is on: the radio on COM1's in-process line answers the link.
    EXPECT_NE(boot.output.find("the BCSP link to the radio on COM1 established in "), std::string::npos) << boot.output;
    Result key = RunOn(Root(), {"reg", "export", "-", "HKEY_LOCAL_MACHINE\\Software\\Tool\\K7"});
    EXPECT_EQ(key.code, 0) << key.output;
}

// The root holds the bond keys in its registry: nothing in it is open to
// other users, for a new root and for one an earlier version left open.
TEST_F(HandheldTool, ARootAndEverythingInItAreThisUsersAlone) {
    auto open_to_others = [](const std::filesystem::path& root) {
        std::vector<std::string> open;
        struct stat st {};
        if (::lstat(root.c_str(), &st) != 0 || (st.st_mode & 077) != 0) open.push_back(root.string());
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (!entry.is_symlink() && ::lstat(entry.path().c_str(), &st) == 0 && (st.st_mode & 077) != 0)
                open.push_back(entry.path().string());
        return open;
    };
    WriteFile(folder_.path() / "k.reg", KeyFile(1));
    for (const auto& command : std::vector<std::vector<std::string>>{
             {"boot"}, {"reg", "import", (folder_.path() / "k.reg").string()}, {"contacts", "list"}}) {
        std::filesystem::remove_all(Root());
        Result r = RunOn(Root(), command);
        ASSERT_EQ(r.code, 0) << command[0] << ": " << r.output;
        EXPECT_EQ(open_to_others(Root()), std::vector<std::string>()) << command[0];
    }
    ASSERT_EQ(::chmod(Root().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((Root() / "registry.reg").c_str(), 0644), 0);
    ASSERT_EQ(RunOn(Root(), {"boot"}).code, 0);
    EXPECT_EQ(open_to_others(Root()), std::vector<std::string>());
}

// A driver that cannot start (COM1 on a tty that is not there) leaves the
// device running without it, and the boot says which and why.
TEST_F(HandheldTool, ADriverThatDoesNotLoadIsNamed) {
    WriteFile(folder_.path() / "com1.reg",
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\Serial1]\n\"Backend\"=\"tty\"\n\"Path\"=\"" +
                  (folder_.path() / "no-such-tty").string() + "\"\n");
    ASSERT_EQ(RunOn(Root(), {"reg", "import", (folder_.path() / "com1.reg").string()}).code, 0);
    Result boot = RunOn(Root(), {"boot"});
    EXPECT_EQ(boot.code, 0) << boot.output;
    EXPECT_NE(boot.output.find("the driver of HKLM\\Drivers\\BuiltIn\\Serial1 did not load: "), std::string::npos)
        << boot.output;
    // The reason names the line the port could not open, not an error code alone.
    EXPECT_NE(boot.output.find("COM1 has no line: open " + (folder_.path() / "no-such-tty").string()),
              std::string::npos)
        << boot.output;
    EXPECT_NE(boot.output.find("LGX0:"), std::string::npos) << boot.output;  // the others run
    EXPECT_NE(boot.output.find("the BCSP link to the radio on COM1 not established: COM1, the radio's port, did not "
                               "load"),
              std::string::npos)
        << boot.output;

    // A driver whose library the device lacks is named with it.
    WriteFile(folder_.path() / "gone.reg",
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\Gone]\n"
              "\"Dll\"=\"nosuchdriver.dll\"\n\"Prefix\"=\"GON\"\n");
    ASSERT_EQ(RunOn(Root(), {"reg", "import", (folder_.path() / "gone.reg").string()}).code, 0);
    boot = RunOn(Root(), {"boot"});
    EXPECT_NE(boot.output.find("the driver of HKLM\\Drivers\\BuiltIn\\Gone did not load: no such program (error "
                               "126); its library nosuchdriver.dll is not on this device"),
              std::string::npos)
        << boot.output;
}

// COM1 on a pseudo-terminal that another program opens as the radio (the
// tool's radio model in a process of its own): the boot brings the link up
// with it, or says that the radio never answered.
TEST_F(HandheldTool, BootBringsTheRadioLinkUpOverCom1) {
    const std::filesystem::path line = folder_.path() / "com1";
    WriteFile(folder_.path() / "com1.reg",
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\Serial1]\n\"Backend\"=\"pty\"\n\"Link\"=\"" +
                  line.string() + "\"\n\"PaceLine\"=dword:00000001\n");
    ASSERT_EQ(RunOn(Root(), {"reg", "import", (folder_.path() / "com1.reg").string()}).code, 0);
    const struct {
        std::vector<std::string> radio_flags;
        const char* words;
    } cases[] = {
        {{"--pace"}, "the BCSP link to the radio on COM1 established in "},
        {{"--pace", "--silent"}, "the BCSP link to the radio on COM1 not established: the radio did not answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        std::filesystem::remove(line);
        std::filesystem::path boot_output;
        auto boot = Start({"--root", Root().string(), "boot"}, &boot_output);
        // The radio opens the line once the boot has made it; the link waits for it.
        ASSERT_TRUE(host_testing::WaitUntil([&] { return std::filesystem::exists(line); }));
        std::vector<std::string> radio_args = {"radio", "--tty", line.string(), "--seconds", "60"};
        radio_args.insert(radio_args.end(), c.radio_flags.begin(), c.radio_flags.end());
        std::filesystem::path radio_output;
        auto radio = Start(radio_args, &radio_output);
        EXPECT_EQ(boot->Wait(), 0);
        radio->Stop();
        std::string said = ReadFile(boot_output);
        EXPECT_NE(said.find(c.words), std::string::npos) << said << ReadFile(radio_output);
    }
}

// The tour on a COM1 whose tty is not there stops at once and says so,
// rather than blaming a radio that was never reached.
TEST_F(HandheldTool, TheTourNamesACom1ThatDoesNotLoad) {
    const std::string tty = (folder_.path() / "no-such-tty").string();
    WriteFile(
        folder_.path() / "com1.reg",
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\Serial1]\n\"Backend\"=\"tty\"\n\"Path\"=\"" + tty + "\"\n");
    ASSERT_EQ(RunOn(Root(), {"reg", "import", (folder_.path() / "com1.reg").string()}).code, 0);
    Result demo = RunOn(Root(), {"demo"});
    EXPECT_EQ(demo.code, 1) << demo.output;
    EXPECT_NE(demo.output.find("FAILED: COM1, the radio's port, did not load: "), std::string::npos) << demo.output;
    EXPECT_NE(demo.output.find("open " + tty + ": No such file or directory"), std::string::npos) << demo.output;
}

TEST_F(HandheldTool, AirShowKeepsOneAddressBeforeTheAirIsOn) {
    Result first = RunOn(Root(), {"air", "show"});
    Result second = RunOn(Root(), {"air", "show"});
    ASSERT_EQ(first.code, 0) << first.output;
    EXPECT_NE(first.output.find("address:   00:"), std::string::npos) << first.output;
    EXPECT_EQ(first.output, second.output);
    Result on = RunOn(Root(), {"air", "on"});
    size_t at = first.output.find("address:   ") + 11;
    EXPECT_NE(on.output.find(first.output.substr(at, 17)), std::string::npos) << on.output;
}

TEST_F(HandheldTool, TheDemoTellsWhatCom1IsAttachedTo) {
    WriteFile(folder_.path() / "com1.reg",
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\Serial1]\n\"Pipe\"=\"uart0\"\n");
    ASSERT_EQ(RunOn(Root(), {"reg", "import", (folder_.path() / "com1.reg").string()}).code, 0);
    Result demo = RunOn(Root(), {"demo"});
    EXPECT_EQ(demo.code, 0) << demo.output;
    EXPECT_NE(demo.output.find("radio model on the far end of COM1 (in-process line \"uart0\")"), std::string::npos)
        << demo.output;
    EXPECT_NE(demo.output.find("HCI_Reset"), std::string::npos) << demo.output;  // and it answers there
}

// ---- The tour ----------------------------------------------------------------------------

using HandheldTour = HandheldTool;

// One line of the tour's summary: the step, its result, its pictures.
struct StepLine {
    std::string step, result;
    std::vector<std::string> pictures;
    bool operator==(const StepLine&) const = default;
};

std::vector<StepLine> ReadSummary(const std::filesystem::path& root) {
    std::ifstream in(root / "tour" / "steps.tsv");
    std::string line;
    std::vector<StepLine> steps;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        StepLine step;
        size_t tab = line.find('\t'), second = line.find('\t', tab + 1);
        step.step = line.substr(0, tab);
        step.result = line.substr(tab + 1, second - tab - 1);
        std::string pictures = second == std::string::npos ? "" : line.substr(second + 1);
        for (size_t at = 0; at < pictures.size();) {
            size_t end = std::min(pictures.find(' ', at), pictures.size());
            step.pictures.push_back(pictures.substr(at, end - at));
            at = end + 1;
        }
        steps.push_back(step);
    }
    return steps;
}

// The pictures each step takes, in order, without their numbers: each taken
// once the windows it shows have settled, none of a window that comes and
// goes by itself.
const std::map<std::string, std::vector<std::string>> kStepPictures = {
    {"boot", {"booted"}},
    {"air", {}},
    {"peerview",
     {"peerview-wizard-welcome", "peerview-wizard-options", "peerview-wizard-found", "peerview-wizard-finish",
      "peerview-devices"}},
    {"pairguide",
     {"pairguide-welcome", "pairguide-device", "pairguide-search", "pairguide-bluetooth-devices", "pairguide-bond",
      "pairguide-bluetooth-pin", "pairguide-finished"}},
    {"pair", {}},
    {"phoneguide",
     {"phoneguide-welcome", "phoneguide-model", "phoneguide-prepare", "phoneguide-passkey", "phoneguide-search",
      "phoneguide-bluetooth-devices", "phoneguide-finished"}},
    {"lobcast", {"lobcast-bluetooth-devices"}},
    {"pitchbox", {"pitchbox-bluetooth-devices"}},
    {"contacts", {}},
    {"catchbox", {"catchbox-receive-contact-or-file", "catchbox-received"}},
    {"farshelf", {"farshelf-bluetooth-devices", "farshelf-remote-folder", "farshelf-fetched"}},
    {"beampanel", {"beampanel-irda-settings", "beampanel-irda"}},
    {"installhook", {"installhook-welcome", "installhook-give-your-pda-a-name", "installhook-finish"}},
};

// The tour on a fresh root: every step the build holds passes with its own
// pictures, numbered 01 to N in the order taken, none repeated within a step.
TEST_F(HandheldTour, EveryStepPassesWithItsPictures) {
    Result tour = RunOn(Root(), {"demo"});
    ASSERT_EQ(tour.code, 0) << tour.output;
    std::vector<StepLine> steps = ReadSummary(Root());
    ASSERT_EQ(steps.size(), kStepPictures.size()) << tour.output;
    int number = 0;
    for (const StepLine& step : steps) {
        SCOPED_TRACE(step.step);
        ASSERT_TRUE(kStepPictures.count(step.step));
        if (step.result == "absent") continue;  // its program is not in this build
        EXPECT_EQ(step.result, "passed") << tour.output;
        std::vector<std::string> names;
        std::set<std::string> contents;
        for (const std::string& picture : step.pictures) {
            char prefix[16];  // room for any int: g++ 12 warns on less in the release build
            std::snprintf(prefix, sizeof prefix, "%02d-", ++number);
            ASSERT_EQ(picture.rfind(prefix, 0), 0u) << picture;
            ASSERT_TRUE(picture.ends_with(".png")) << picture;
            names.push_back(picture.substr(3, picture.size() - 7));
            std::string content = ReadFile(Root() / "tour" / "pictures" / picture);
            EXPECT_FALSE(content.empty()) << picture;
            EXPECT_TRUE(contents.insert(content).second) << picture << " repeats an earlier picture of its step";
        }
        EXPECT_EQ(names, kStepPictures.at(step.step));
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Root() / "tour" / "pictures"), {}), number);
}

// A second tour on the same root takes the same steps and the same pictures,
// and what the first changed it put back: the root's contacts, COM1's line,
// the air's settings and the bond are as they were before either.
TEST_F(HandheldTour, ASecondTourOnTheRootIsTheSame) {
    auto state = [&] {
        std::string text;
        for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
                 {"contacts", "list"},
                 {"reg", "export", "-", "HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\Serial1"},
                 {"reg", "export", "-", "HKEY_LOCAL_MACHINE\\Software\\Corvex\\Air"}})
            text += RunOn(Root(), command).output;
        return text;
    };
    ASSERT_EQ(RunOn(Root(), {"air", "show"}).code, 0);  // the air's address is chosen and kept
    const std::string before = state();
    Result first = RunOn(Root(), {"demo"});
    ASSERT_EQ(first.code, 0) << first.output;
    const std::vector<StepLine> steps = ReadSummary(Root());
    EXPECT_EQ(state(), before);
    Result again = RunOn(Root(), {"demo"});
    EXPECT_EQ(again.code, 0) << again.output;
    EXPECT_EQ(ReadSummary(Root()), steps);
    EXPECT_EQ(state(), before);
}

// A step that fails stops the tour; the summary says which and that the
// rest did not run.
TEST_F(HandheldTour, AFailedStepEndsTheSummary) {
    WriteFile(folder_.path() / "com1.reg",
              "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Drivers\\BuiltIn\\Serial1]\n"
              "\"Backend\"=\"tty\"\n\"Path\"=\"" +
                  (folder_.path() / "no-such-tty").string() + "\"\n");
    ASSERT_EQ(RunOn(Root(), {"reg", "import", (folder_.path() / "com1.reg").string()}).code, 0);
    EXPECT_EQ(RunOn(Root(), {"demo"}).code, 1);
    std::vector<StepLine> steps = ReadSummary(Root());
    ASSERT_EQ(steps.size(), kStepPictures.size());
    EXPECT_EQ(steps[0], (StepLine{"boot", "failed", {}}));
    for (size_t i = 1; i < steps.size(); ++i) EXPECT_EQ(steps[i].result, "not run") << steps[i].step;
}

// ---- Exports --------------------------------------------------------------------------

TEST_F(HandheldTool, ExportNeverReplacesALinkFifoOrFolder) {
    const std::filesystem::path kept = folder_.path() / "kept.txt";
    WriteFile(kept, "precious");
    const std::filesystem::path link = folder_.path() / "link.reg";
    const std::filesystem::path fifo = folder_.path() / "fifo.reg";
    const std::filesystem::path dir = folder_.path() / "dir.reg";
    std::filesystem::create_symlink(kept, link);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(dir);
    const struct {
        std::filesystem::path target;
        const char* words;
    } cases[] = {{link, "is a symbolic link"}, {fifo, "is a FIFO"}, {dir, "is a folder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.string());
        Result r = RunOn(Root(), {"reg", "export", c.target.string()});
        EXPECT_EQ(r.code, 1) << r.output;
        EXPECT_NE(r.output.find(c.target.string() + " " + c.words), std::string::npos) << r.output;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(kept), "precious");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_empty(dir));

    // A regular file is replaced and keeps its mode; nothing is left beside it.
    const std::filesystem::path file = folder_.path() / "out" / "registry.reg";
    std::filesystem::create_directory(file.parent_path());
    WriteFile(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(RunOn(Root(), {"reg", "export", file.string()}).code, 0);
    EXPECT_EQ(ReadFile(file).rfind("REGEDIT4\n", 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

// Every file the tool writes for a user is handled as the registry export is:
// a symbolic link, FIFO or folder at the destination is refused and left as
// it is; and every file it reads is read only when regular, never waiting on
// a FIFO.
using HandheldFiles = HandheldTool;

TEST_F(HandheldFiles, NoCommandWritesThroughALinkOrIntoAFifoOrFolder) {
    const std::filesystem::path kept = folder_.path() / "kept.txt";
    WriteFile(kept, "precious");
    const struct {
        const char* command;
        std::vector<std::string> words;  // the destination follows
    } commands[] = {
        {"contacts export", {"contacts", "export"}},
        {"shot", {"shot"}},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.command);
        const std::filesystem::path folder = folder_.path() / command.words.back();
        std::filesystem::create_directories(folder);
        const std::filesystem::path link = folder / "link", dangling = folder / "dangling", fifo = folder / "fifo",
                                    dir = folder / "dir";
        std::filesystem::create_symlink(kept, link);
        std::filesystem::create_symlink(folder / "nowhere", dangling);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::filesystem::create_directory(dir);
        const struct {
            std::filesystem::path target;
            const char* words;
        } cases[] = {
            {link, "is a symbolic link"}, {dangling, "is a symbolic link"}, {fifo, "is a FIFO"}, {dir, "is a folder"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.target.string());
            std::vector<std::string> args = command.words;
            args.push_back(c.target.string());
            Result r = RunOn(Root(), args);
            EXPECT_EQ(r.code, 1) << r.output;
            EXPECT_NE(r.output.find(c.target.string() + " " + c.words), std::string::npos) << r.output;
        }
        EXPECT_EQ(ReadFile(kept), "precious");
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_FALSE(std::filesystem::exists(folder / "nowhere"));  // never created through the link
        EXPECT_TRUE(std::filesystem::is_fifo(fifo));
        EXPECT_TRUE(std::filesystem::is_empty(dir));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 4);  // no temporary file left

        // A regular file is replaced.
        std::vector<std::string> args = command.words;
        args.push_back((folder / "out").string());
        Result r = RunOn(Root(), args);
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / "out"));
    }
}

TEST_F(HandheldFiles, ImportsReadOnlyRegularFilesAndNeverWaitOnAFifo) {
    const std::filesystem::path fifo = folder_.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> imports[] = {{"reg", "import"}, {"contacts", "import"}};
    for (const auto& words : imports) {
        SCOPED_TRACE(words.front());
        for (const auto& [target, reason] :
             {std::pair{fifo, "it is a FIFO"}, std::pair{folder_.path(), "it is a folder"}}) {
            std::vector<std::string> args = words;
            args.push_back(target.string());
            Result r = RunOn(Root(), args);
            EXPECT_EQ(r.code, 1) << r.output;
            EXPECT_NE(r.output.find(reason), std::string::npos) << r.output;
        }
    }
}

// ---- Programs and the platform's hosts ---------------------------------------

// A program run without a screen that waits on a window says so, instead of
// waiting in silence for a person who cannot reach it.
TEST_F(HandheldTool, AProgramWaitingOnAWindowWithoutAScreenSaysSo) {
    host_testing::AirProcess run({HANDHELD_TOOL, "--root", Root().string(), "run", "Peerview.exe"},
                                 {{"HANDHELD_AIR_DIR", folder_.path().string()}});
    EXPECT_TRUE(run.WaitForLine("the program waits on its window \"Bluetooth Devices\"", std::chrono::seconds(30)))
        << run.Output();
    EXPECT_NE(run.Output().find("run 'handheld screen' on this root"), std::string::npos) << run.Output();
    run.Kill();
}

// What each host command prints and answers, with the hosts' test library.
TEST_F(HandheldTool, HostCommandsRunProgramsAddInsAppletsAndSetupLibraries) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string words;
    } cases[] = {
        {{"run", "HostTestProgram.exe", "-", "7"}, 7, "HostTestProgram.exe exited with 7\n"},
        // After the program's name, --help is the program's.
        {{"run", "HostTestProgram.exe", "-", "7", "--help"}, 7, "HostTestProgram.exe exited with 7\n"},
        // A program of the package says what its exit code means.
        {{"run", "Lobcast.exe", "-f:\\a.txt", "-bd:00:0A:3B:00:B0:09"},
         3,
         "Lobcast.exe exited with 3: no Object Push channel is known for that device"},
        {{"pim", "HostTestAddin.dll", "contact", "5", "0x10"}, 0, "HostTestAddin.dll answered 1"},
        {{"pim", "HostTestAddin.dll", "tasks", "0"}, 2, "object identifier '0'"},
        {{"pim", "HostTestBare.dll"}, 1, "lacks the entries"},
        {{"pim", "NoSuchAddin.dll"}, 1, "there is no library NoSuchAddin.dll"},
        {{"applet", "HostTestAddin.cpl"}, 0, "0  IrDA"},
        {{"applet", "HostTestAddin.cpl", "1"}, 0, "applet 1 answered 0"},
        {{"applet", "HostTestAddin.cpl", "2"}, 1, "no applet 2"},
        {{"install", "HostTestAddin.dll", "Norvane OBEX"}, 0, "Norvane OBEX installed"},
        {{"uninstall", "HostTestAddin.dll", "Norvane OBEX"}, 0, "Norvane OBEX removed"},
        // Removed once: nothing is left to remove, and the person hears how to go on.
        {{"uninstall", "HostTestAddin.dll", "Norvane OBEX"}, 1, "nothing removed: Norvane OBEX is not installed"},
        {{"install", "HostTestBare.dll"}, 1, "lacks the entries"},
        {{"uninstall"}, 2, "missing argument"},
    };
    for (const Case& c : cases) {
        Result result = RunOn(Root(), c.args);
        SCOPED_TRACE(c.args[0] + ": " + result.output);
        EXPECT_EQ(result.code, c.code);
        EXPECT_NE(result.output.find(c.words), std::string::npos);
    }
}

}  // namespace
