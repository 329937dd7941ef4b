// The speech program, run as the game runs it: one process per command.
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A file that is missing or cannot be opened reads as an empty string, which lets WaitPidFile poll
// before the pid file exists.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Polls for a process of ours to end, reaping it. Status -1: still running after 10 s.
int WaitExit(pid_t pid, std::chrono::milliseconds limit = 10s)
{
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return status;
        // A failed waitpid, as for a process that is not our child, also gives -1. The clock is
        // read only after a wait, so even a limit of 0 ms looks once.
        if (r < 0 || std::chrono::steady_clock::now() > until)
            return -1;
        std::this_thread::sleep_for(5ms);
    }
}

// Each test has a folder of its own that serves as the program's runtime folder and search path,
// so a resident from elsewhere is neither seen nor signalled.
class SofTalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = NewTempFolder("softalk_test");
        ASSERT_FALSE(dir_.empty());
        fs::create_directory(dir_ + "/run");
        fs::create_directory(dir_ + "/bin");
        fs::create_directory(dir_ + "/nobin");
        pidFile_ = dir_ + "/run/pomuteran-softalk-" + std::to_string(getuid()) + ".pid";
        // The folder is empty until InstallFakeEspeak puts a script there.
        path_ = dir_ + "/bin";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Starts the program with a clean environment of our own; its output goes to a file.
    pid_t Start(const std::vector<std::string>& args)
    {
        std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + dir_ + "/run", "PATH=" + path_,
                                        "FAKE_OUT=" + dir_ + "/args"};
        std::vector<std::string> argv = {SOFTALK_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        // The pointers lead into the strings of argv and env, so they are taken only once both
        // vectors are complete: growing one later could move its strings.
        std::vector<char*> a, e;
        for (auto& s : argv)
            a.push_back(s.data());
        a.push_back(nullptr);
        for (auto& s : env)
            e.push_back(s.data());
        e.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        const std::string out = dir_ + "/output";
        // Appending keeps what the resident and later runs write to the same file. Descriptor 1
        // must be opened before it is copied to 2.
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        pid_t pid = -1;
        int rc = posix_spawn(&pid, a[0], &fa, nullptr, a.data(), e.data());
        posix_spawn_file_actions_destroy(&fa);
        // posix_spawn returns the error number itself, and pid means nothing unless that is 0.
        return rc == 0 ? pid : -1;
    }
    // Returns the raw wait status: 0 is a clean exit with code 0, while other codes need
    // WEXITSTATUS. A program that did not start or did not end gives -1.
    int Run(const std::vector<std::string>& args)
    {
        pid_t pid = Start(args);
        return pid > 0 ? WaitExit(pid) : -1;
    }
    // The resident's pid file once it names the given process.
    bool WaitPidFile(pid_t pid)
    {
        // 2000 looks 5 ms apart make at least 10 s. The newline is compared too, so a half-written
        // number does not pass.
        for (int i = 0; i < 2000; ++i) {
            if (ReadAll(pidFile_) == std::to_string(pid) + "\n")
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    void InstallFakeEspeak()
    {
        const std::string script = path_ + "/espeak-ng";
        // Each argument is written with a NUL after it, so spaces and quotes within one cannot be
        // mistaken for a boundary. printf has to be the shell's own, as PATH leads only to this
        // folder.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\000' \"$a\"; done > \"$FAKE_OUT\"\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    std::vector<std::string> SpokenArgs()
    {
        std::vector<std::string> args;
        std::string all = ReadAll(dir_ + "/args");
        // With "-v\0ja\0" the first round finds z = 2 and takes "-v", the second starts at p = 3
        // and takes "ja". Anything after the last NUL is dropped.
        for (size_t p = 0, z; (z = all.find('\0', p)) != std::string::npos; p = z + 1)
            args.push_back(all.substr(p, z - p));
        return args;
    }

    std::string dir_, pidFile_, path_;
};

TEST_F(SofTalkTest, ResidentStaysUntilClose2)
{
    pid_t resident = Start({"/X:1/V:100"});
    ASSERT_GT(resident, 0);
    ASSERT_TRUE(WaitPidFile(resident));
    // Time for a resident that would quit by itself to do so before the single look that follows.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(WaitExit(resident, 0ms), -1) << "the resident did not stay";

    EXPECT_EQ(Run({"/close2"}), 0);
    int status = WaitExit(resident);
    ASSERT_NE(status, -1) << "the resident did not quit";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(pidFile_));
    // With no resident left, /close2 only says so in its exit code.
    EXPECT_EQ(WEXITSTATUS(Run({"/close2"})), 1);
    EXPECT_EQ(ReadAll(dir_ + "/output"), "");
}

// A FIFO in the pid file's place (anyone may make one in /tmp) names no process, and holds
// nothing up.
TEST_F(SofTalkTest, Close2IsNotHeldByAFifoInThePidFilesPlace)
{
    ASSERT_EQ(mkfifo(pidFile_.c_str(), 0600), 0);
    const pid_t close = Start({"/close2"});
    ASSERT_GT(close, 0);
    const int status = WaitExit(close);
    // Opening a FIFO to read can block until a writer comes, so a program stuck there is killed
    // and reaped before the test fails.
    if (status == -1) {
        kill(close, SIGKILL);
        WaitExit(close);
    }
    ASSERT_NE(status, -1) << "/close2 waits";
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

TEST_F(SofTalkTest, Close2NeverSignalsAProcessThatIsNotTheResident)
{
    pid_t stranger = fork();
    ASSERT_GE(stranger, 0);
    // The stranger is alive and belongs to the same user, so a signal sent to the number in the
    // pid file would reach it and end its pause.
    if (stranger == 0) {
        pause();
        _exit(0);
    }
    std::ofstream(pidFile_) << stranger << "\n";
    EXPECT_EQ(WEXITSTATUS(Run({"/close2"})), 1);
    EXPECT_EQ(WaitExit(stranger, 200ms), -1) << "a stale pid file ended an unrelated process";
    EXPECT_FALSE(fs::exists(pidFile_));
    kill(stranger, SIGKILL);
    WaitExit(stranger);
}

TEST_F(SofTalkTest, ResidentEndsWithTheProgramThatStartedIt)
{
    // Orphans come to us instead of to init, so that we can see the resident end.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // The pipe brings the resident's pid from the game, which starts it, to the test, which waits
    // for it.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t game = fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
        pid_t r = Start({"/X:1/V:100"});
        bool up = r > 0 && WaitPidFile(r);
        // The pid is sent even if the start failed, so that the reader gets its bytes and the exit
        // code tells the failure.
        if (write(fds[1], &r, sizeof r) != sizeof r)
            _exit(2);
        _exit(up ? 0 : 1);
    }
    // Our own copy of the write end would keep the read below from seeing the end of the pipe if
    // the game died without writing.
    close(fds[1]);
    pid_t resident = -1;
    ASSERT_EQ(read(fds[0], &resident, sizeof resident), ssize_t(sizeof resident));
    close(fds[0]);
    int status = WaitExit(game);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the resident did not start";
    // This works only because the orphan became our child; otherwise waitpid would fail and the
    // result would be -1 at once.
    status = WaitExit(resident);
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_NE(status, -1) << "the resident outlived its parent";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_FALSE(fs::exists(pidFile_));
}

struct SpeakCase {
    const char* what;
    std::vector<std::string> args; // code page 932
    std::string spoken;            // UTF-8
};

TEST_F(SofTalkTest, SpeaksTheTextAsOneArgumentInUtf8)
{
    InstallFakeEspeak();
    // The byte 5C is a backslash when it stands alone but here is the second half of a character.
    // After /W: a slash belongs to the text, and further arguments are joined to it with a space.
    const SpeakCase cases[] = {
        {"reading and meaning", {"/W:\x82\xB5\x82\xE5\x82\xAD\x82\xC7\x82\xA4\x81\x41\x90\x48\x93\xB0"},
         "しょくどう、食堂"},
        {"no shell between", {"/W:a  b; $(touch x) `y` 'c' \"d\" *"}, "a  b; $(touch x) `y` 'c' \"d\" *"},
        {"text looking like an option", {"/W:-v en"}, "-v en"},
        {"trail bytes 5C", {"/W:\x83\x5C\x95\x5C"}, "ソ表"},
        {"slashes in the text", {"/V:100/W:\x82\xA0/\x82\xA2"}, "あ/い"},
        {"text over several arguments", {"/W:\x82\xA0", "\x82\xA2"}, "あ い"},
        {"bytes outside the code page left out", {"/W:\xFF\x82\xA0"}, "あ"},
    };
    for (const SpeakCase& c : cases) {
        // Without this, a run that spoke nothing would be judged by the arguments of the case
        // before.
        fs::remove(dir_ + "/args");
        EXPECT_EQ(Run(c.args), 0) << c.what;
        // The arguments are read as soon as the program has exited, so it must not exit before the
        // speech command has written them. The "--" makes a text such as "-v en" a text and not
        // options.
        EXPECT_EQ(SpokenArgs(), (std::vector<std::string> {"-v", "ja", "--", c.spoken})) << c.what;
    }
    fs::remove(dir_ + "/args");
    EXPECT_EQ(Run({"/W:"}), 0);
    EXPECT_FALSE(fs::exists(dir_ + "/args")) << "an empty text was spoken";
    EXPECT_EQ(ReadAll(dir_ + "/output"), "");
}

TEST_F(SofTalkTest, WithoutEspeakItIsSilent)
{
    // Start reads path_ for each process, so this must come before Run.
    path_ = dir_ + "/nobin";
    EXPECT_EQ(Run({"/W:\x82\xA0\x82\xA2"}), 0);
    EXPECT_EQ(ReadAll(dir_ + "/output"), "");
}

} // namespace
