// The lock that copies of the game take on their Data folder: one copy holds it at a time,
// another waits for it as long as it is patient, and no program started meanwhile keeps it.
#include "folderlock.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Another copy of the game: a child that takes the lock, says so, and lets go when told.
class OtherCopy {
public:
    explicit OtherCopy(const std::string& folder)
    {
        if (pipe(held_) != 0 || pipe(go_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            alarm(30);
            const FolderLock lock(folder, 0);
            char c = lock.Busy() ? 'b' : 'h';
            (void)!write(held_[1], &c, 1);
            (void)!read(go_[0], &c, 1);
            _exit(0);
        }
        close(held_[1]);
        close(go_[0]);
    }
    ~OtherCopy()
    {
        close(go_[1]);
        close(held_[0]);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }
    bool Held()
    {
        char c = 0;
        return pid_ > 0 && read(held_[0], &c, 1) == 1 && c == 'h';
    }
    void LetGo()
    {
        char c = 'g';
        (void)!write(go_[1], &c, 1);
    }

private:
    int held_[2] = {-1, -1}, go_[2] = {-1, -1};
    pid_t pid_ = -1;
};

class FolderLocks : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder_.empty()); }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    const std::string folder_ = NewTempFolder("lock");
};

} // namespace

TEST_F(FolderLocks, OneCopyHoldsItAtATime)
{
    OtherCopy other(folder_);
    ASSERT_TRUE(other.Held());
    EXPECT_TRUE(FolderLock(folder_, 0).Busy());
    EXPECT_TRUE(FolderLock(folder_, 50).Busy());
    other.LetGo();
    // Waits for the other to let go, however long that takes it within the patience.
    EXPECT_FALSE(FolderLock(folder_, 10000).Busy());
}

// The lock goes with the copy that let go of it, though a program it started meanwhile
// still runs.
TEST_F(FolderLocks, NoProgramStartedWhileItIsHeldKeepsIt)
{
    pid_t sleeper = -1;
    {
        const FolderLock lock(folder_, 0);
        ASSERT_FALSE(lock.Busy());
        char sleep[] = "sleep", seconds[] = "30";
        char* argv[] = {sleep, seconds, nullptr};
        ASSERT_EQ(posix_spawnp(&sleeper, "sleep", nullptr, nullptr, argv, environ), 0);
    }
    // The started program shares the descriptor until its exec has closed it, a moment
    // after posix_spawn returns; one that kept it would hold the lock for its whole run.
    const bool busy = FolderLock(folder_, 1000).Busy();
    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
    EXPECT_FALSE(busy);
}
