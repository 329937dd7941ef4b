// The program that writes the data folder, run as the build runs it: however it ends, it
// leaves nothing in the temporary folder, though Qt wants a runtime folder and the build
// may give it none.
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Every file of the data folder, as the build lists them.
const char* const DataFiles[] = {"data.qda", "haikei.jpg", "hand.cur", "tamsp13.mp3", "seikai.wav", "fuseikai.wav",
                                 "bonus.wav", "get.wav", "error.wav", "decide.wav", "piko1.wav", "gameover.wav",
                                 "bonusget.wav", "piano1.wav", "piano2.wav", "piano3.wav", "piano4.wav", "piano5.wav",
                                 "piano6.wav", "piano7.wav", "piano8.wav"};

struct MakeDataRun {
    const char* What;
    bool EmptyRuntime; // XDG_RUNTIME_DIR set, but empty, rather than unset
    bool Fails;        // the archive cannot be written, once Qt has started
};

void PrintTo(const MakeDataRun& run, std::ostream* os) { *os << run.What; }

class MakeData : public testing::TestWithParam<MakeDataRun> {
protected:
    void SetUp() override
    {
        dir_ = NewTempFolder("makedata");
        ASSERT_FALSE(dir_.empty());
        ASSERT_TRUE(fs::create_directory(dir_ + "/tmp"));
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The program's exit status, what it printed going to the file output.
    int RunMakeData(bool emptyRuntime)
    {
        // The build's environment, but for the temporary and runtime folders.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!entry.starts_with("TMPDIR=") && !entry.starts_with("XDG_RUNTIME_DIR=") &&
                !entry.starts_with("QT_QPA_PLATFORM="))
                env.push_back(entry);
        }
        env.push_back("TMPDIR=" + dir_ + "/tmp");
        env.push_back("QT_QPA_PLATFORM=offscreen");
        if (emptyRuntime)
            env.push_back("XDG_RUNTIME_DIR=");
        std::vector<char*> envp;
        for (std::string& s : env)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string program = POMU_MAKEDATA, data = dir_ + "/Data";
        char* argv[] = {program.data(), data.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (dir_ + "/output").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return -1;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Output() const
    {
        std::ifstream in(dir_ + "/output");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir_;
};

} // namespace

TEST_P(MakeData, LeavesNothingInTheTemporaryFolder)
{
    const MakeDataRun& run = GetParam();
    if (run.Fails) {
        ASSERT_TRUE(fs::create_directories(dir_ + "/Data/data.qda.tmp"));
    }
    const int status = RunMakeData(run.EmptyRuntime);
    EXPECT_EQ(status, run.Fails ? 1 : 0) << Output();
    std::string left;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir_ + "/tmp"))
        left += e.path().string() + "\n";
    EXPECT_EQ(left, "") << Output();
    if (run.Fails) {
        // Qt had started: the pictures, which need it, were drawn.
        EXPECT_NE(Output().find("data.qda.tmp"), std::string::npos) << Output();
        return;
    }
    for (const char* name : DataFiles) {
        std::error_code error;
        EXPECT_GT(fs::file_size(dir_ + "/Data/" + name, error), 0u) << name << ": " << error.message();
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, MakeData,
                         testing::Values(MakeDataRun{"NoRuntimeFolder", false, false},
                                         MakeDataRun{"AnEmptyOne", true, false},
                                         MakeDataRun{"FailingOnceQtRuns", false, true}),
                         [](const auto& info) { return std::string(info.param.What); });
