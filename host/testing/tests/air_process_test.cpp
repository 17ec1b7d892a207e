// The program beside a test: how its end is reported, its environment and
// input, and a pause that finds it already ended.
#include "host_testing/air_process.h"

#include <gtest/gtest.h>

namespace host_testing {
namespace {

constexpr char kShell[] = "/bin/sh";

// One way for a script to end and the status Wait must give: "exit 3" gives 3, while a script that
// sends itself SIGTERM gives 128 + 15 = 143.
struct EndCase {
    const char* name;
    const char* script;
    int status;  // the exit code, or 128 plus the ending signal
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.script; }

class AirProcessEnd : public testing::TestWithParam<EndCase> {};

TEST_P(AirProcessEnd, WaitReportsHowItEnded) {
    AirProcess run({kShell, "-c", GetParam().script}, {});
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Wait(), GetParam().status);
    EXPECT_FALSE(run.Started());
}

// The generator puts the case's name in the test's name in place of an index, so names must be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Ends, AirProcessEnd,
                         testing::Values(EndCase{"Exit0", "exit 0", 0}, EndCase{"Exit3", "exit 3", 3},
                                         EndCase{"Terminated", "kill -TERM $$", 128 + 15},
                                         EndCase{"Killed", "kill -KILL $$", 128 + 9}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AirProcess, SeesItsExtraEnvironmentAndInputWithBothStreamsInOneOutput) {
    // The first word goes to standard output and the second to standard error, so finding both
    // lines shows that the streams are joined. The newline after "stone" completes the line that
    // read waits for.
    AirProcess run({kShell, "-c", "echo \"got $AIR_PROCESS_WORD\"; read line; echo \"read $line\" >&2"},
                   {{"AIR_PROCESS_WORD", "pebble"}}, "stone\n");
    EXPECT_TRUE(run.WaitForLine("got pebble"));
    EXPECT_TRUE(run.WaitForLine("read stone"));
    EXPECT_EQ(run.Wait(), 0);
}

TEST(AirProcess, PauseOfAProgramThatAlreadyEndedKeepsItsExitCode) {
    AirProcess run({kShell, "-c", "echo bye; exit 7"}, {});
    ASSERT_TRUE(run.WaitForLine("bye"));
    // Seeing "bye" is not enough, as the shell may not have reached its exit yet and Pause would
    // then meet a live program.
    ASSERT_FALSE(run.WaitForLine("never", std::chrono::milliseconds(200)));  // the output has ended
    run.Pause();
    EXPECT_FALSE(run.Started());
    EXPECT_EQ(run.Wait(), 7);
}

TEST(AirProcess, KilledWhilePausedReportsTheKill) {
    // With exec, sleep takes over the shell's process, so the pause and the kill reach it directly
    // and no child is left behind.
    AirProcess run({kShell, "-c", "echo up; exec sleep 60"}, {});
    ASSERT_TRUE(run.WaitForLine("up"));
    run.Pause();
    EXPECT_TRUE(run.Started());
    // SIGKILL ends even a stopped process, so it need not be resumed first.
    run.Kill();
    EXPECT_FALSE(run.Started());
    EXPECT_EQ(run.Wait(), 128 + 9);
}

TEST(AirProcess, AProgramThatCannotStartHasNoOutput) {
    AirProcess run({"/nonexistent/program"}, {});
    EXPECT_FALSE(run.Started());
    // With no program behind it, the wait must fail instead of finding a line.
    EXPECT_FALSE(run.WaitForLine("anything", std::chrono::milliseconds(100)));
}

}  // namespace
}  // namespace host_testing
