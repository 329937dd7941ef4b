// What kills leave behind: the temporary files of writes cut short are removed at the next
// start, those of a game still running are not; and the settings are written in one
// replacement, so that no kill can leave them half old and half new.
#include "harness.h"

#include "files.h"
#include "inifile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// No process can have a number above the kernel's limit of all limits (2^22).
const std::string kDead = "4194305";

struct LeftoverCase {
    std::string name; // in the program folder; "<live>" and "<own>" stand for those pids
    bool removed;
};

std::string Replace(std::string s, const std::string& what, const std::string& by)
{
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + by.size()))
        s.replace(at, what.size(), by);
    return s;
}

// A child that sleeps while the test runs: a game still writing, as far as its pid goes.
class LiveProcess {
public:
    LiveProcess()
    {
        pid_ = fork();
        if (pid_ == 0) {
            pause();
            _exit(0);
        }
    }
    ~LiveProcess()
    {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
};

} // namespace

TEST(Leftovers, TemporariesOfWritesCutShortAreRemovedAtStartUp)
{
    const LeftoverCase cases[] = {
        {"Data/Mode1.dat.tmp" + kDead + "-0", true},
        {"Data/Mode0.dat.tmp" + kDead + "-12", true},
        {"Data/Settei.ini.tmp" + kDead + "-0", true},
        {"Data/tuika.ini.tmp" + kDead + "-1", true},
        {"追加問題.txt.tmp" + kDead + "-0", true},
        // This process's number, left by an earlier one that had it: this one wrote nothing yet.
        {"Data/Mode1.dat.tmp<own>-0", true},
        // A game still running may be writing it now.
        {"Data/Mode1.dat.tmp<live>-0", false},
        {"Data/Settei.ini.tmp<live>-3", false},
        // Names the game never gives.
        {"Data/Mode1.dat.tmp", false},
        {"Data/Mode1.dat.tmp" + kDead, false},
        {"Data/Mode1.dat.tmp" + kDead + "-", false},
        {"Data/Mode1.dat.tmp" + kDead + "-x", false},
        {"Data/Mode1.dat.tmp-" + kDead + "-0", false},
        {"Data/Mode1.dat.tmp0" + kDead + "-0", false},
        {"Data/Mode1.dat.tmp" + kDead + "-0.bak", false},
        {"Data/Mode1.dat.bak", false},
        {"Data/mode1.dat.tmp" + kDead + "-0", false},
        {"Data/Mode2.dat.tmp" + kDead + "-0", false},
        {"Data/haikei.jpg.tmp" + kDead + "-0", false},
        {"Mode1.dat.tmp" + kDead + "-0", false},
        {"Data/追加問題.txt.tmp" + kDead + "-0", false},
    };
    LiveProcess live;
    auto path = [&](const std::string& dir, const LeftoverCase& c) {
        return dir + Replace(Replace(c.name, "<live>", std::to_string(live.pid())), "<own>", std::to_string(getpid()));
    };
    const std::string kept = "a write of another game";
    GameHarness h({.prepare = [&](const std::string& dir) {
        for (const LeftoverCase& c : cases)
            WriteBytes(path(dir, c), kept);
        // Only plain files are the game's: a folder of such a name stays.
        fs::create_directory(dir + "Data/Mode0.dat.tmp" + kDead + "-1");
        WriteBytes(dir + "Data/Mode1.dat", std::string(744, '\0'));
    }});
    for (const LeftoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(path(h.dir(), c)), !c.removed);
        if (!c.removed) {
            EXPECT_EQ(ReadBytes(path(h.dir(), c)), kept);
        }
    }
    EXPECT_TRUE(fs::is_directory(h.dir() + "Data/Mode0.dat.tmp" + kDead + "-1"));
    EXPECT_EQ(ReadBytes(h.dir() + "Data/Mode1.dat").size(), 744u);
}

// The close replaces the settings file once, with all three keys.
TEST(Leftovers, SettingsAreWrittenInOneReplacement)
{
    const struct {
        const char* name;
        std::string before; // empty: no file
    } cases[] = {
        {"noFile", ""},
        {"otherLines", "; mine\r\n[Talk]\r\nValue=1\r\n[Other]\r\nKey=Value\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameHarness h({.prepare = [&](const std::string& dir) {
            if (!c.before.empty())
                WriteBytes(dir + "Data/Settei.ini", c.before);
        }});
        h->MenuTalk->SetChecked(false);
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, (h.dir() + "Data").c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
        ASSERT_TRUE(h.Close());

        int replaced = 0, other = 0;
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;) {
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if ((e->mask & IN_MOVED_TO) && std::string(e->name) == "Settei.ini")
                    ++replaced;
                else if ((e->mask & IN_MOVED_TO))
                    ++other;
                p += sizeof(inotify_event) + e->len;
            }
        }
        close(watch);
        EXPECT_EQ(replaced, 1);
        EXPECT_EQ(other, 0);

        TIniFile ini(h.dir() + "Data/Settei.ini");
        EXPECT_EQ(FromAnsi(ini.ReadString("Font", "Name", "")), h->FTileWriter->Font.Name);
        EXPECT_EQ(ini.ReadString("Font", "Charset", ""), "128");
        EXPECT_EQ(ini.ReadString("Talk", "Value", ""), "0");
        const std::string text = ReadBytes(h.dir() + "Data/Settei.ini");
        if (!c.before.empty()) {
            EXPECT_NE(text.find("; mine\r\n"), std::string::npos);
            EXPECT_NE(text.find("[Other]\r\nKey=Value\r\n"), std::string::npos);
        }
        for (const auto& e : fs::directory_iterator(h.dir() + "Data"))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
}
