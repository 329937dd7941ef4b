// The built game as a program of its own, under the offscreen platform in a temporary
// program folder, sent each signal that ends a program from outside: it ends as its close
// does when nobody can be asked (settings written, the speech program told to quit), then
// by the signal.
#include "children.h"
#include "harness.h"

#include "files.h"
#include "inifile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Writes down every command; the start command stays, as the real program does.
const char* const kSpeechProgram = "#!/bin/sh\n"
                                   "d=$(dirname \"$0\")\n"
                                   "printf '%s\\n' \"$*\" >> \"$d/commands\"\n"
                                   "case \"$1\" in /X:*) echo $$ > \"$d/resident\"; exec sleep 60;; esac\n"
                                   "exit 0\n";

struct SignalCase {
    const char* name;
    int signal;
    std::string settings; // Data/Settei.ini before; empty: none
    std::chrono::milliseconds after; // the start of the speech program
    const char* talk;     // "Value" written
    // Data/Settei.ini is a FIFO nobody writes: the close can neither read nor replace it.
    bool settingsAFifo = false;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

bool Eventually(const std::function<bool()>& pred, std::chrono::milliseconds limit = 20s)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class SignalEnd : public testing::TestWithParam<SignalCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        dir_ = temp_.path().toStdString() + "/";
        CopyBuiltProgram(dir_);
        fs::create_directories(dir_ + "softalk");
        WriteBytes(dir_ + "softalk/SofTalk.exe", kSpeechProgram);
        fs::permissions(dir_ + "softalk/SofTalk.exe", fs::perms::owner_all);
    }
    void TearDown() override
    {
        if (game_ > 0) {
            kill(game_, SIGKILL);
            waitpid(game_, nullptr, 0);
        }
        const std::string resident = ReadBytes(dir_ + "softalk/resident");
        if (!resident.empty())
            kill(pid_t(std::stol(resident)), SIGKILL);
    }

    void Start()
    {
        std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "SDL_AUDIODRIVER=dummy", "PATH=/usr/bin:/bin",
                                        "HOME=" + dir_ + "home", "XDG_RUNTIME_DIR=" + dir_ + "home/run",
                                        "TMPDIR=" + fs::temp_directory_path().string()};
        game_ = SpawnWithOutput(dir_ + "pomuteran", std::move(env), dir_ + "output");
        ASSERT_GT(game_, 0);
    }
    // The exit status, once the game has ended; nullopt when it did not within the limit.
    std::optional<int> Ended()
    {
        int status = 0;
        const bool ended = Eventually([&] { return waitpid(game_, &status, WNOHANG) == game_; });
        if (!ended)
            return std::nullopt;
        game_ = -1;
        return status;
    }
    std::string Commands() const { return ReadBytes(dir_ + "softalk/commands"); }

    QTemporaryDir temp_;
    std::string dir_;
    pid_t game_ = -1;
};

} // namespace

TEST_P(SignalEnd, SettingsAreWrittenAndTheSpeechProgramToldToQuit)
{
    const SignalCase& c = GetParam();
    if (!c.settings.empty())
        WriteBytes(dir_ + "Data/Settei.ini", c.settings);
    if (c.settingsAFifo) {
        ASSERT_EQ(mkfifo((dir_ + "Data/Settei.ini").c_str(), 0644), 0);
    }
    Start();
    ASSERT_TRUE(Eventually([&] { return Commands().find("/X:1/V:100\n") != std::string::npos; }))
        << ReadBytes(dir_ + "output");
    std::this_thread::sleep_for(c.after);
    ASSERT_EQ(kill(game_, c.signal), 0);
    const std::optional<int> status = Ended();
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal) << *status << ReadBytes(dir_ + "output");
    EXPECT_EQ(Commands(), "/X:1/V:100\n/close2\n");
    if (c.settingsAFifo) {
        EXPECT_TRUE(fs::is_fifo(dir_ + "Data/Settei.ini"));
        EXPECT_NE(ReadBytes(dir_ + "output").find("設定ファイル「Data/Settei.ini」に書き込めません。"), std::string::npos)
            << ReadBytes(dir_ + "output");
        return;
    }

    TIniFile ini(dir_ + "Data/Settei.ini");
    EXPECT_FALSE(ini.ReadString("Font", "Name", "").empty());
    EXPECT_EQ(ini.ReadString("Font", "Charset", ""), "128");
    EXPECT_EQ(ini.ReadString("Talk", "Value", ""), c.talk);
    if (!c.settings.empty()) {
        EXPECT_NE(ReadBytes(dir_ + "Data/Settei.ini").find("[Other]\r\nKey=Value\r\n"), std::string::npos);
    }
    for (const auto& e : fs::directory_iterator(dir_ + "Data"))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

INSTANTIATE_TEST_SUITE_P(
    Program, SignalEnd,
    testing::Values(SignalCase{"terminate", SIGTERM, "", 500ms, "1"},
                    SignalCase{"interrupt", SIGINT, "; mine\r\n[Talk]\r\nValue=0\r\n[Other]\r\nKey=Value\r\n", 500ms,
                               "0"},
                    SignalCase{"hangUp", SIGHUP, "", 500ms, "1"},
                    // While the start-up may still run.
                    SignalCase{"terminateAtOnce", SIGTERM, "", 0ms, "1"},
                    // The first question of the title screen is open, five seconds in.
                    SignalCase{"terminateWhileAsking", SIGTERM, "", 6500ms, "1"},
                    SignalCase{"terminateWithSettingsAFifo", SIGTERM, "", 500ms, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The end itself, in the test's own window: whatever the game's state, nothing is asked and
// no box waits; the notices of the close go to standard error.
TEST(EndWithoutQuestion, AsksNothingAndDoesWhatTheCloseDoes)
{
    const struct {
        const char* name;
        bool quitFails;         // the speech program cannot be started for its quit command
        bool settingsBlocked;   // Data/Settei.ini cannot be replaced
    } cases[] = {
        {"gameInProgress", false, false},
        {"quitCommandFails", true, false},
        {"settingsUnwritable", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameHarness h;
        h.StartGame(1);
        // Played since the last save: the close would ask whether to save.
        ASSERT_EQ(h->SavedFlag, 0);
        h.dialogs.asked.clear();
        h.launcher.commands.clear();
        h.music.clear();
        if (c.settingsBlocked)
            fs::create_directory(h.dir() + "Data/Settei.ini");
        h.launcher.failStarts = c.quitFails;
        testing::internal::CaptureStderr();
        h->EndWithoutQuestion();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(h.dialogs.asked.empty());
        EXPECT_TRUE(h.dialogs.told.empty());
        EXPECT_EQ(h.music, std::vector<std::string>{"free"});
        ASSERT_EQ(h.launcher.commands.size(), 1u);
        EXPECT_EQ(h.launcher.commands[0][1], "/close2");
        EXPECT_EQ(err.find("SofTalkの終了に失敗しました。") != std::string::npos, c.quitFails) << err;
        EXPECT_EQ(err.find("Settei.ini") != std::string::npos, c.settingsBlocked) << err;
        if (!c.settingsBlocked) {
            EXPECT_EQ(TIniFile(h.dir() + "Data/Settei.ini").ReadString("Talk", "Value", ""), "1");
        }
        EXPECT_FALSE(fs::exists(h.dir() + "Data/Mode1.dat"));
        // A close after it neither asks nor writes again.
        h.music.clear();
        EXPECT_TRUE(h.Close());
        EXPECT_TRUE(h.dialogs.asked.empty());
        EXPECT_TRUE(h.music.empty());
    }
}
