// The speech program's processes, real ones: each is reaped as soon as it ends, so that no
// zombie waits for the next request or the close.
#include "harness.h"

#include "files.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct ChildInfo {
    pid_t pid;
    char state;
};

// The children of this process named as the speech program, with their states ('Z' for a
// zombie).
std::vector<ChildInfo> SpeechProcesses()
{
    std::vector<ChildInfo> out;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(e.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // pid (comm) state ppid ...
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size())
            continue;
        const std::string comm = stat.substr(open + 1, close - open - 1);
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == getpid() && comm == "SofTalk.exe")
            out.push_back({pid_t(std::stol(name)), state});
    }
    return out;
}

struct SpeechCase {
    const char* name;
    bool residentStays; // the start command keeps running, as the real program does
    int hints;
};

void PrintTo(const SpeechCase& c, std::ostream* os) { *os << c.name; }

class SpeechChildren : public testing::TestWithParam<SpeechCase> {};

} // namespace

TEST_P(SpeechChildren, EachIsReapedWhenItEnds)
{
    const SpeechCase& c = GetParam();
    HarnessOptions o;
    o.prepare = [&](const std::string& dir) {
        // Speaks nothing and ends; the start command stays, as the real one does, when asked.
        WriteBytes(dir + "softalk/SofTalk.exe",
                   std::string("#!/bin/sh\n") + (c.residentStays ? "case \"$1\" in /X:*) exec sleep 30;; esac\n" : "") +
                       "exit 0\n");
        fs::permissions(dir + "softalk/SofTalk.exe", fs::perms::owner_all);
    };
    // Real processes instead of recorded commands.
    o.beforeCreate = [](GameHarness&) { SetProcessLauncher(nullptr); };
    GameHarness h(o);
    h.StartGame(1);
    for (int i = 0; i < c.hints; ++i) {
        h->BtnHintClick();
        h.Frames(2);
    }
    // Only the resident may be left, running; the rest gone once they have ended.
    auto onlyTheResident = [&] {
        for (const ChildInfo& child : SpeechProcesses())
            if (!(c.residentStays && child.pid == h->TalkWnd && child.state != 'Z'))
                return false;
        return true;
    };
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!onlyTheResident() && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(10ms);
    }
    std::string left;
    for (const ChildInfo& child : SpeechProcesses())
        left += std::to_string(child.pid) + " " + child.state + "; ";
    EXPECT_TRUE(onlyTheResident()) << left;
    if (c.residentStays) {
        ASSERT_GT(h->TalkWnd, 0);
        kill(h->TalkWnd, SIGTERM);
    }
}

INSTANTIATE_TEST_SUITE_P(Speech, SpeechChildren,
                         testing::Values(SpeechCase{"hintWhileTheResidentRuns", true, 1},
                                         SpeechCase{"threeHints", true, 3},
                                         SpeechCase{"startCommandThatEnds", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });
