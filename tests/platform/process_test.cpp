/*
 * Starts real child processes and checks how StartProcess, ProcessRunning and ReapChildren deal
 * with them, from the arguments passed to the zombie left at the end. The tests first wait for a
 * child to end without collecting it, then call the function under test, and then ask the kernel
 * whether the child has been reaped. One test replaces the launcher with a recorder, and another
 * runs FindProgram against a PATH made of temporary folders. Launcher, PATH and current folder
 * belong to the whole process, so each is put back after use.
 */
#include "process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Waits for the child to end without reaping it: it is a zombie afterwards.
void WaitEndedNotReaped(pid_t pid)
{
    siginfo_t info {};
    // WNOWAIT leaves the exit status in place, so it is still the tested code that has to reap the
    // child.
    ASSERT_EQ(waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT), 0);
}

// A reaped child is no longer ours to wait for.
bool Reaped(pid_t pid)
{
    int status;
    // -1 with ECHILD means that there is no such child any more. A child still running gives 0.
    // One that ended unreaped gives its pid and is reaped by this very call, so a second call
    // would then answer true.
    return waitpid(pid, &status, WNOHANG) == -1 && errno == ECHILD;
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = NewTempFolder("process_test");
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override
    {
        // A launcher set by a test may live on that test's stack, so it must not stay set for the
        // next one.
        SetProcessLauncher(nullptr);
        fs::remove_all(dir_);
    }
    std::string dir_;
};

TEST_F(ProcessTest, ArgumentsReachTheProgramAsGivenWithoutAShell)
{
    // A shell would split this name at the blanks and the semicolon, expand the star and run touch
    // x. Passed on untouched, it makes exactly one file of this name.
    const std::string name = "a b; $(touch x) * 'q' \"d\"";
    pid_t pid = StartProcess({"/usr/bin/touch", dir_ + "/" + name});
    ASSERT_GT(pid, 0);
    WaitEndedNotReaped(pid);
    EXPECT_FALSE(ProcessRunning(pid));
    std::vector<std::string> made;
    for (const auto& e : fs::directory_iterator(dir_))
        made.push_back(e.path().filename().string());
    EXPECT_EQ(made, std::vector<std::string> {name});
}

TEST_F(ProcessTest, ProgramsThatCannotStartGiveMinusOne)
{
    std::ofstream(dir_ + "/plain.txt") << "not a program";
    // The failure has to come back from StartProcess itself, not as a child that starts and ends
    // at once.
    const std::vector<std::string> cases[] = {
        {},
        {""},
        {dir_ + "/missing"},
        {dir_ + "/plain.txt"}, // not executable
        {dir_},                // a folder
        {"true"},              // the path is used as given, never looked up on PATH
    };
    for (const auto& argv : cases)
        EXPECT_EQ(StartProcess(argv), -1) << (argv.empty() ? "(no argv)" : argv[0]);
}

TEST_F(ProcessTest, RunningUntilEndedThenReaped)
{
    pid_t pid = StartProcess({"/bin/sleep", "30"});
    ASSERT_GT(pid, 0);
    // Asked twice, since asking must not change the answer for a child that is still alive.
    EXPECT_TRUE(ProcessRunning(pid));
    EXPECT_TRUE(ProcessRunning(pid));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    // kill only sends the signal. Without this wait the next check could still find the child
    // running.
    WaitEndedNotReaped(pid);
    EXPECT_FALSE(ProcessRunning(pid));
    EXPECT_TRUE(Reaped(pid));
    // Its pid is no longer a child of this process, and the answer must stay false.
    EXPECT_FALSE(ProcessRunning(pid));
}

TEST_F(ProcessTest, EveryCallReapsEndedChildren)
{
    const std::function<void()> calls[] = {
        [] { ReapChildren(); },
        [] { ProcessRunning(0); },
        [] { EXPECT_GT(StartProcess({"/bin/true"}), 0); },
    };
    // Two children have ended before the one call, so a call that reaps a single child is not
    // enough.
    for (const auto& call : calls) {
        // Started alive, so that starting the second cannot reap the first already.
        pid_t a = StartProcess({"/bin/sleep", "30"});
        pid_t b = StartProcess({"/bin/sleep", "30"});
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        kill(a, SIGKILL);
        kill(b, SIGKILL);
        WaitEndedNotReaped(a);
        WaitEndedNotReaped(b);
        call();
        EXPECT_TRUE(Reaped(a));
        EXPECT_TRUE(Reaped(b));
    }
}

TEST_F(ProcessTest, ChildrenNotStartedHereAreLeftToTheirOwner)
{
    // Forked directly and not through StartProcess, so its exit status belongs to this test.
    pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0)
        _exit(7);
    WaitEndedNotReaped(other);
    EXPECT_FALSE(ProcessRunning(other));
    ReapChildren();
    int status = 0;
    // If ReapChildren waited for just any child, it would have taken the status, and this call
    // would fail with ECHILD.
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST_F(ProcessTest, LauncherSeamTakesTheCallsAndCanBeRemoved)
{
    // Records the arguments and answers with a made-up pid. As the program asked for does not
    // exist, getting 4242 back shows that nothing real was started.
    struct Recorder : ProcessLauncher {
        std::vector<std::vector<std::string>> started;
        pid_t Start(const std::vector<std::string>& argv) override
        {
            started.push_back(argv);
            return 4242;
        }
        bool Running(pid_t pid) override { return pid == 4242; }
    } recorder;
    SetProcessLauncher(&recorder);
    EXPECT_EQ(StartProcess({dir_ + "/missing", "/W:x"}), 4242);
    EXPECT_TRUE(ProcessRunning(4242));
    ASSERT_EQ(recorder.started.size(), 1u);
    EXPECT_EQ(recorder.started[0][1], "/W:x");
    SetProcessLauncher(nullptr);
    // With the recorder removed, the same missing program fails again, and 4242 is no child
    // started here.
    EXPECT_EQ(StartProcess({dir_ + "/missing"}), -1);
    EXPECT_FALSE(ProcessRunning(4242));
}

TEST_F(ProcessTest, ProgramsAreFoundInTheAbsoluteFoldersOfPath)
{
    for (const char* d : {"a", "b", "c"})
        fs::create_directory(dir_ + "/" + d);
    // Makes a small script with exactly the given permissions, which decide whether it counts as a
    // program.
    auto put = [&](const std::string& file, fs::perms perms) {
        std::ofstream(dir_ + "/" + file) << "#!/bin/sh\n";
        fs::permissions(dir_ + "/" + file, perms);
    };
    put("a/plain", fs::perms::owner_read);
    put("b/plain", fs::perms::owner_all);
    put("c/tool", fs::perms::owner_all);
    // Folders usually carry the execute bit too, so a test of that bit alone would take this one
    // for a program.
    fs::create_directory(dir_ + "/a/tool");
    const char* saved = std::getenv("PATH");
    const std::string old = saved ? saved : "";
    const fs::path cwd = fs::current_path();
    // "c" lies in the current folder too.
    fs::current_path(dir_);
    // The entries of path are tried from left to right. In the fourth case c/tool does exist below
    // the current folder, so the empty result comes from passing over relative entries, and the
    // tool in a is a folder.
    const struct {
        std::string path, name, found;
    } cases[] = {
        {dir_ + "/a:" + dir_ + "/b", "plain", dir_ + "/b/plain"},  // not executable first
        {dir_ + "/a:" + dir_ + "/c", "tool", dir_ + "/c/tool"},    // a folder of that name first
        {dir_ + "/c:" + dir_ + "/b", "tool", dir_ + "/c/tool"},
        {"::c:" + dir_ + "/a", "tool", ""},                         // relative folders are never searched
        {dir_ + "/b", "missing", ""},
        {dir_ + "/b", "", ""},
        {"/", "b/plain", ""},                                      // a name, not a path
    };
    for (const auto& c : cases) {
        setenv("PATH", c.path.c_str(), 1);
        // EXPECT goes on after a failure, so PATH and the current folder are put back below in any
        // case.
        EXPECT_EQ(FindProgram(c.name), c.found) << c.path << " " << c.name;
    }
    setenv("PATH", old.c_str(), 1);
    // Done before TearDown deletes the folder that is the current one until here.
    fs::current_path(cwd);
}

} // namespace
