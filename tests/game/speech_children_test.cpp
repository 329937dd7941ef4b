// The speech program's processes, real ones: each is reaped as soon as it ends, so that no
// zombie waits for the next request or the close.
#include "harness.h"

#include "children.h"
#include "files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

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
        for (const ChildInfo& child : ChildrenNamed("SofTalk.exe"))
            if (!(c.residentStays && child.pid == h->TalkWnd && child.state != 'Z'))
                return false;
        return true;
    };
    EventsUntil(onlyTheResident);
    std::string left;
    for (const ChildInfo& child : ChildrenNamed("SofTalk.exe"))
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
