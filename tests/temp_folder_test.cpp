// What a program of the tests leaves in the temporary folder, however it and its children end.
// Each program runs in a child of the test, in a base folder of the test's own.
#include "files.h"
#include "permissions.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

pid_t Fork()
{
    // Nothing the test printed is printed again by a child's exit.
    std::fflush(nullptr);
    return fork();
}

// A program of the tests: its folder made in base, a file and a read-only folder with a
// file left in it, and what start starts there (a process id, or -1); it waits to be killed.
struct Program {
    pid_t pid = -1;
    std::string folder;
    pid_t started = -1;
};

Program Start(const std::string& base, const std::function<pid_t(const std::string& folder)>& start = {})
{
    int report[2];
    if (pipe(report) != 0)
        return {};
    const pid_t pid = Fork();
    if (pid == 0) {
        close(report[0]);
        setenv("TMPDIR", base.c_str(), 1);
        UseOwnTempFolder();
        const std::string folder = std::getenv("TMPDIR");
        std::ofstream(folder + "/file") << "left";
        fs::create_directory(folder + "/locked");
        std::ofstream(folder + "/locked/file") << "left";
        chmod((folder + "/locked").c_str(), 0500);
        const std::string told = std::to_string(start ? start(folder) : -1) + " " + folder;
        const bool ok = write(report[1], told.data(), told.size()) == ssize_t(told.size());
        close(report[1]);
        while (ok)
            pause();
        _Exit(1);
    }
    close(report[1]);
    const std::string told = ReadToEnd(report[0]);
    close(report[0]);
    const size_t space = told.find(' ');
    if (space == std::string::npos)
        return {pid, {}, -1};
    return {pid, told.substr(space + 1), pid_t(std::stol(told.substr(0, space)))};
}

// Starts a program as the game does, with none of our files open, that runs until what it
// reads from input ends: at the latest when the test that holds the other end does. With
// no env it has its starter's environment.
pid_t StartWaiting(int input, const std::vector<std::string>* env, const std::string& cwd)
{
    std::vector<std::string> own = env ? *env : std::vector<std::string>();
    std::vector<char*> envp;
    for (std::string& e : own)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = "cat";
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = -1;
    if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, env ? envp.data() : environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// A folder in base with a file of notes in it, and the mark if marked.
std::string MakeFolder(const std::string& base, const std::string& name, bool marked)
{
    const std::string folder = base + "/" + name;
    fs::create_directory(folder);
    std::ofstream(folder + "/notes.txt") << "a player's";
    if (marked)
        std::ofstream(folder + "/" + kTempFolderMark) << kTempFolderMarkText;
    return folder;
}

void Kill(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// While it lives, what a child of the test started becomes the test's child once that child
// has ended, for the test to kill and reap; each that is still running at the end is ended,
// in the order given.
class Descendants {
public:
    Descendants() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~Descendants()
    {
        for (pid_t pid : pids_)
            Kill(pid);
        prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    Descendants(const Descendants&) = delete;
    Descendants& operator=(const Descendants&) = delete;
    void Add(pid_t pid)
    {
        if (pid > 0)
            pids_.push_back(pid);
    }
    // Once reaped, its id may be another process's: it is not killed again.
    void End(pid_t pid)
    {
        std::erase(pids_, pid);
        Kill(pid);
    }

private:
    std::vector<pid_t> pids_;
};

class TempFolders : public testing::Test {
protected:
    void SetUp() override
    {
        base_ = NewTempFolder("base");
        ASSERT_FALSE(base_.empty());
    }
    void TearDown() override { fs::remove_all(base_); }
    std::string base_;
};

} // namespace

TEST_F(TempFolders, OnlyTheFoldersOfProgramsThatEndedAreSwept)
{
    const Program living = Start(base_), killed = Start(base_);
    ASSERT_GT(living.pid, 0);
    ASSERT_GT(killed.pid, 0);
    ASSERT_EQ(fs::path(living.folder).parent_path(), base_);
    ASSERT_EQ(fs::path(killed.folder).parent_path(), base_);
    Kill(killed.pid);
    const std::string other = base_ + "/game_tests-other";
    fs::create_directory(other);
    {
        // Root too is stopped by the read-only folder, as a user would be.
        FilePermissionsHold hold;
        RemoveAbandonedTempFolders(base_);
    }
    EXPECT_FALSE(fs::exists(killed.folder));
    EXPECT_TRUE(fs::exists(living.folder + "/locked/file")) << "a living program's folder went";
    EXPECT_TRUE(fs::exists(other));

    Kill(living.pid);
    RemoveAbandonedTempFolders(base_);
    EXPECT_FALSE(fs::exists(living.folder));
}

TEST_F(TempFolders, AProgramTakesItsFolderWithItAndNoChildOfItsOwnDoes)
{
    const pid_t program = Fork();
    if (program == 0) {
        setenv("TMPDIR", base_.c_str(), 1);
        UseOwnTempFolder();
        const std::string folder = std::getenv("TMPDIR");
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        bool ok = fs::path(folder).parent_path() == base_ && runtime &&
                  std::string(runtime).starts_with(folder + "/") && fs::is_directory(runtime);
        // A child that ends as a whole program does, through exit, leaves the folder to
        // its program.
        const pid_t child = Fork();
        if (child == 0) {
            std::ofstream(folder + "/child") << "left";
            std::exit(0);
        }
        waitpid(child, nullptr, 0);
        ok = ok && fs::exists(folder + "/child");
        std::exit(ok ? 0 : 2);
    }
    ASSERT_GT(program, 0);
    int status = 0;
    ASSERT_EQ(waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(fs::is_empty(base_));
}

TEST_F(TempFolders, AFolderStaysWhileAProgramStartedFromItsProgramRuns)
{
    // Each started with exec, so that none holds the folder's lock.
    using Env = std::function<std::vector<std::string>(const std::string& folder)>;
    const Env runtime = [](const std::string& f) { return std::vector<std::string>{"XDG_RUNTIME_DIR=" + f + "/run"}; };
    const Env deeper = [](const std::string& f) { return std::vector<std::string>{"TMPDIR=" + f + "/locked"}; };
    const Env none = [](const std::string&) { return std::vector<std::string>(); };
    const struct {
        const char* what;
        std::string base;
        Env env;         // none given: the program's own
        const char* cwd; // in the folder
    } cases[] = {
        {"with the program's environment", base_, nullptr, ""},
        {"with it from a TMPDIR that ends in a slash", base_ + "/", nullptr, ""},
        {"with only the runtime folder in it", base_, runtime, ""},
        {"with only a temporary folder deeper in it", base_, deeper, ""},
        {"working deeper in it, with nothing in its environment", base_, none, "/locked"},
    };
    Descendants descendants;
    std::vector<Program> programs;
    std::vector<int> inputs;
    for (const auto& c : cases) {
        int input[2];
        ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
        inputs.push_back(input[1]);
        programs.push_back(Start(c.base, [&](const std::string& folder) {
            close(input[1]);
            const std::vector<std::string> env = c.env ? c.env(folder) : std::vector<std::string>();
            return StartWaiting(input[0], c.env ? &env : nullptr, *c.cwd ? folder + c.cwd : "");
        }));
        close(input[0]);
        descendants.Add(programs.back().pid);
        descendants.Add(programs.back().started);
        ASSERT_GT(programs.back().pid, 0) << c.what;
        ASSERT_TRUE(fs::equivalent(fs::path(programs.back().folder).parent_path(), base_)) << c.what;
        ASSERT_GT(programs.back().started, 0) << c.what;
    }
    for (const Program& program : programs)
        descendants.End(program.pid);
    RemoveAbandonedTempFolders(base_);
    for (size_t i = 0; i < programs.size(); ++i)
        EXPECT_TRUE(fs::exists(programs[i].folder + "/locked/file")) << cases[i].what;

    for (size_t i = 0; i < programs.size(); ++i) {
        descendants.End(programs[i].started);
        close(inputs[i]);
    }
    RemoveAbandonedTempFolders(base_);
    for (size_t i = 0; i < programs.size(); ++i)
        EXPECT_FALSE(fs::exists(programs[i].folder)) << cases[i].what;
}

TEST_F(TempFolders, OnlyFoldersMarkedAsTheTestsOwnAreSwept)
{
    const std::string elsewhere = MakeFolder(base_, "elsewhere", true);
    const struct {
        const char* what;
        std::function<std::string()> make;
        bool swept;
    } cases[] = {
        {"a player's folder", [&] { return MakeFolder(base_, "pomu-tests-notes", false); }, false},
        {"a mark of other text",
         [&] {
             const std::string folder = MakeFolder(base_, "pomu-tests-other-text", false);
             std::ofstream(folder + "/" + kTempFolderMark) << "a player's";
             return folder;
         },
         false},
        {"a folder for the mark",
         [&] {
             const std::string folder = MakeFolder(base_, "pomu-tests-folder-mark", false);
             fs::create_directory(folder + "/" + kTempFolderMark);
             return folder;
         },
         false},
        {"a link for the mark",
         [&] {
             const std::string folder = MakeFolder(base_, "pomu-tests-linked-mark", false);
             fs::create_symlink(elsewhere + "/" + kTempFolderMark, folder + "/" + kTempFolderMark);
             return folder;
         },
         false},
        {"a link to a marked folder",
         [&] {
             fs::create_directory_symlink(elsewhere, base_ + "/pomu-tests-link");
             return base_ + "/pomu-tests-link";
         },
         false},
        {"a marked folder", [&] { return MakeFolder(base_, "pomu-tests-marked", true); }, true},
    };
    std::vector<std::string> folders;
    for (const auto& c : cases)
        folders.push_back(c.make());
    RemoveAbandonedTempFolders(base_);
    for (size_t i = 0; i < folders.size(); ++i)
        EXPECT_EQ(fs::exists(folders[i] + "/notes.txt"), !cases[i].swept) << cases[i].what;
    EXPECT_TRUE(fs::exists(elsewhere + "/" + kTempFolderMark));
}

TEST_F(TempFolders, AnotherUsersFolderStays)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root gives a folder to another user";
    const uid_t other = 12345;
    const struct {
        const char* what;
        bool folder, mark; // whose: the other user's
    } cases[] = {
        {"the folder", true, false},
        {"the mark", false, true},
    };
    for (const auto& c : cases) {
        const std::string folder = MakeFolder(base_, "pomu-tests-other", true);
        ASSERT_EQ(chown((folder + "/" + kTempFolderMark).c_str(), c.mark ? other : getuid(), getgid()), 0);
        ASSERT_EQ(chown(folder.c_str(), c.folder ? other : getuid(), getgid()), 0);
        RemoveAbandonedTempFolders(base_);
        EXPECT_TRUE(fs::exists(folder + "/notes.txt")) << c.what << " the other user's";
        if (!fs::exists(folder + "/" + kTempFolderMark))
            continue;

        // And once it is all ours, it goes.
        ASSERT_EQ(chown((folder + "/" + kTempFolderMark).c_str(), getuid(), getgid()), 0);
        ASSERT_EQ(chown(folder.c_str(), getuid(), getgid()), 0);
        RemoveAbandonedTempFolders(base_);
        EXPECT_FALSE(fs::exists(folder)) << c.what << " the other user's";
        fs::remove_all(folder);
    }
}
