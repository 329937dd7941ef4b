// What a program of the tests leaves in the temporary folder, however it and its children end.
// Each program runs in a child of the test, in a base folder of the test's own.
#include "permissions.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

pid_t Fork()
{
    // Nothing the test printed is printed again by a child's exit.
    std::fflush(nullptr);
    return fork();
}

// A program of the tests: its folder made in base, a file and a read-only folder with a
// file left in it; it waits to be killed.
struct Program {
    pid_t pid = -1;
    std::string folder;
};

Program Start(const std::string& base)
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
        const bool told = write(report[1], folder.data(), folder.size()) == ssize_t(folder.size());
        close(report[1]);
        while (told)
            pause();
        _Exit(1);
    }
    close(report[1]);
    Program program{pid, {}};
    char buffer[4096];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
        program.folder.append(buffer, size_t(n));
    close(report[0]);
    return program;
}

void Kill(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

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
