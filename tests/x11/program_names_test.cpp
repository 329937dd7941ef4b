// The built game as a program of its own on the test's X server: the names its main
// window and its boxes carry there, as the window manager and the task bar read them.
#include "children.h"
#include "harness.h"
#include "xserver.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class ProgramOnX : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        dir_ = temp_.path().toStdString() + "/";
        CopyBuiltProgram(dir_);
    }
    void TearDown() override
    {
        if (game_ > 0) {
            kill(game_, SIGKILL);
            waitpid(game_, nullptr, 0);
        }
    }

    void Start()
    {
        std::vector<std::string> env = {std::string("DISPLAY=") + std::getenv("DISPLAY"), "QT_QPA_PLATFORM=xcb",
                                        "LC_ALL=C.UTF-8", "SDL_AUDIODRIVER=dummy", "PATH=/usr/bin:/bin",
                                        "HOME=" + dir_ + "home", "XDG_RUNTIME_DIR=" + dir_ + "home/run",
                                        "TMPDIR=" + fs::temp_directory_path().string()};
        game_ = SpawnWithOutput(dir_ + "pomuteran", std::move(env), dir_ + "output");
        ASSERT_GT(game_, 0);
    }
    std::string Output() const
    {
        std::ifstream in(dir_ + "output");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A window of the kind the game shows, as soon as it shows one: a box or dialog, or
    // the main window.
    std::optional<unsigned long> Shown(Display* display, bool dialog, std::chrono::milliseconds limit = 30s)
    {
        std::optional<unsigned long> found;
        Eventually(
            [&] {
                for (const ShownWindow& w : ShownWindowsOf(display, game_))
                    if (w.dialog == dialog)
                        found = w.id;
                return found.has_value();
            },
            limit);
        return found;
    }
    static bool Eventually(const std::function<bool()>& pred, std::chrono::milliseconds limit = 30s)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }

    QTemporaryDir temp_;
    std::string dir_;
    pid_t game_ = -1;
};

void ExpectNamed(Display* display, unsigned long window, const QString& caption, const char* what)
{
    const WindowNames names = NamesOf(display, window);
    EXPECT_EQ(names.netWmName.toStdString(), caption.toStdString()) << what;
    EXPECT_EQ(names.wmName.toStdString(), caption.toStdString()) << what;
    // The task bar groups the windows by the program's name.
    EXPECT_EQ(names.wmClass.toStdString(), "pomuteran/pomuteran") << what;
}

} // namespace

// Without its background picture the game says so at start-up, in a box of the program's
// title; then, on the title screen, it asks which mode to play, in a box of its own caption.
TEST_F(ProgramOnX, MainWindowAndBoxesCarryTheirOwnCaptions)
{
    fs::remove(dir_ + "Data/haikei.jpg");
    const auto display = OpenDisplay(std::getenv("DISPLAY"));
    ASSERT_TRUE(display) << std::getenv("DISPLAY");
    Start();

    const std::optional<unsigned long> message = Shown(display.get(), true);
    ASSERT_TRUE(message) << Output();
    ExpectNamed(display.get(), *message, QStringLiteral("ぽむてらん"), "message box");
    AskToClose(display.get(), *message);
    ASSERT_TRUE(Eventually([&] { return !Shown(display.get(), true, 0ms); })) << "the box stays";

    const std::optional<unsigned long> main = Shown(display.get(), false);
    ASSERT_TRUE(main) << Output();
    ExpectNamed(display.get(), *main, QStringLiteral("ぽむてらん"), "main window");

    // Five seconds into the title screen.
    const std::optional<unsigned long> question = Shown(display.get(), true);
    ASSERT_TRUE(question) << Output();
    ExpectNamed(display.get(), *question, QStringLiteral("確認"), "question box");

    ASSERT_EQ(kill(game_, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(game_, &status, 0), game_);
    game_ = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status << Output();
}
