// Processes started under a running application: the event loop reaps each the moment it
// ends and hands its exit status to whoever asked, and leaves other children alone.
#include "process.h"

#include "children.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/wait.h>

namespace {

// waitpid fails with ECHILD once pid is no longer a child of ours to wait for. A child still
// running gives 0, and WNOHANG keeps that from blocking; one that has ended but was not yet reaped
// gives its pid, and this call then collects it.
bool Reaped(pid_t pid)
{
    int status;
    return waitpid(pid, &status, WNOHANG) == -1 && errno == ECHILD;
}

struct ExitCase {
    const char* name;
    std::vector<std::string> argv;
    // Takes the raw wait status, not an exit code: on Linux exit 3 arrives as 768, so the cases
    // decode it with the W macros.
    bool (*expected)(int status);
};

} // namespace

TEST(ProcessWatch, EndedProcessIsReapedAndItsStatusReported)
{
    const ExitCase cases[] = {
        {"success", {"/bin/sh", "-c", "exit 0"}, [](int s) { return WIFEXITED(s) && WEXITSTATUS(s) == 0; }},
        {"failure", {"/bin/sh", "-c", "exit 3"}, [](int s) { return WIFEXITED(s) && WEXITSTATUS(s) == 3; }},
        {"killed", {"/bin/sh", "-c", "kill -TERM $$"}, [](int s) { return WIFSIGNALED(s) && WTERMSIG(s) == SIGTERM; }},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<int> status;
        int calls = 0;
        const pid_t pid = StartProcess(c.argv, [&](int s) {
            status = s;
            ++calls;
        });
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(EventsUntil([&] { return status.has_value(); }));
        EXPECT_TRUE(c.expected(*status)) << *status;
        EXPECT_TRUE(Reaped(pid));
        EXPECT_FALSE(ProcessRunning(pid));
        // One more round of the loop, so that a second report of the same end would be counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(calls, 1);
    }
}

TEST(ProcessWatch, RunningUntilItEndsThenReapedWithoutAnyCall)
{
    const pid_t pid = StartProcess({"/bin/sleep", "30"});
    ASSERT_GT(pid, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ProcessRunning(pid));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_TRUE(EventsUntil([&] { return !ProcessRunning(pid); }));
    EXPECT_TRUE(EventsUntil([&] { return Reaped(pid); }));
}

TEST(ProcessWatch, ChildrenNotStartedHereKeepTheirStatus)
{
    pid_t other = fork();
    ASSERT_GE(other, 0);
    // _exit ends the copy at once, without running the exit handlers it shares with the test
    // program.
    if (other == 0)
        _exit(7);
    // One of ours ends too, so that the loop has something to reap.
    bool ours = false;
    ASSERT_GT(StartProcess({"/bin/true"}, [&](int) { ours = true; }), 0);
    ASSERT_TRUE(EventsUntil([&] { return ours; }));
    // A wait for any child here would take the status of other, and the waitpid below would return
    // -1.
    ReapChildren();
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_EQ(WEXITSTATUS(status), 7);
}
