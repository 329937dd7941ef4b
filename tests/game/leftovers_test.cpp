// What kills leave behind: the temporary files of writes cut short are removed at the next
// start, those of a game still running are not; the settings are written in one
// replacement, so that no kill can leave them half old and half new; and a save killed
// between its two files, at any step, continues as one save, the old or the new.
#include "harness.h"

#include "files.h"
#include "folder_syncs.h"
#include "inifile.h"
#include "permissions.h"
#include "replacefile.h"
#include "snapshot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <thread>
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
        {"Data/tuika.ini.undo.tmp" + kDead + "-0", true},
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

// --- A save killed between its files ---------------------------------------------------

namespace {

std::string ModeFile(int mode) { return "Data/Mode" + std::to_string(mode) + ".dat"; }

TSaveRecord RecordOf(const std::string& bytes)
{
    TSaveRecord r{};
    std::memcpy(static_cast<void*>(&r), bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
}

// The files of the folder a save touches, by name relative to the program folder; a
// missing file is left out.
using Files = std::map<std::string, std::string>;

Files SaveFiles(const std::string& dir)
{
    Files files;
    for (const char* name : {"Data/Mode0.dat", "Data/Mode1.dat", "Data/tuika.ini"})
        if (std::optional<std::string> bytes = ReadBytesIfPresent(dir + name))
            files[name] = *bytes;
    return files;
}

// What the build put in the data folder, and the settings each close writes.
bool Kept(const std::string& name) { return fs::exists(BuiltDataDir() + "/" + name) || name == "Settei.ini"; }

// What the data folder holds besides those and the files of a save: temporaries and the like.
std::vector<std::string> Strays(const std::string& dir)
{
    std::vector<std::string> strays;
    for (const auto& e : fs::directory_iterator(dir + "Data")) {
        const std::string name = e.path().filename().string();
        if (!Kept(name) && !SaveFiles(dir).count("Data/" + name))
            strays.push_back(name);
    }
    return strays;
}

// The data folder with the files of one save and nothing else of any.
void PutFiles(const std::string& dir, const Files& files)
{
    for (const auto& e : fs::directory_iterator(dir + "Data"))
        if (!Kept(e.path().filename().string()))
            fs::remove_all(e.path());
    for (const auto& [name, bytes] : files)
        WriteBytes(dir + name, bytes);
}

constexpr int kKilled = 77;

// What a child process did: whether it was killed, and the replacement steps it reached,
// the last being the one it died at.
struct ChildRun {
    bool killed = false;
    bool failed = false;
    std::vector<std::string> steps;
};

// Runs `work` in a child process that ends at once, as a kill ends it, at the replacement
// step numbered killAt (from 0; never when it reaches fewer steps).
ChildRun RunInChild(const std::string& dir, int killAt, const std::function<void()>& work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {.failed = true, .steps = {}};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int reached = 0;
        SetReplaceStepHook([&](const std::string& path, TReplaceStep step) {
            const char* const what[] = {" written", " replaced", " removed"};
            const std::string line = path.substr(dir.size()) + what[int(step)] + "\n";
            (void)!write(fds[1], line.data(), line.size());
            if (reached++ == killAt)
                _exit(kKilled);
        });
        try {
            work();
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    close(fds[1]);
    const std::string out = ReadToEnd(fds[0]);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ChildRun run;
    run.killed = WIFEXITED(status) && WEXITSTATUS(status) == kKilled;
    run.failed = !WIFEXITED(status) || (WEXITSTATUS(status) != 0 && !run.killed);
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
        run.steps.push_back(out.substr(at, end - at));
    return run;
}

// One save of the game: its record, and the player's idioms of the slots that hold them.
struct SaveCase {
    int32_t score;
    bool user[2];
    QString idiom[2];
};

struct KillCase {
    const char* name;
    int mode;
    SaveCase old, now; // the save on disk, and the save that is killed
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

// A save of a copy of the game that saves while another one does.
const SaveCase kThirdSave{3333, {true, true}, {QStringLiteral("一二三四"), QStringLiteral("五六七八")}};

// The round of the save: a record as the game writes it, loaded, with the player's idioms
// put in its slots; the tiles of the two saves lie differently.
void SetRound(GameHarness& h, int mode, const SaveCase& s)
{
    TForm1& f = h.form();
    TSaveRecord r = snap::MakeRecord(f, mode);
    r.Score = s.score;
    if (s.score % 2 == 0)
        std::swap(r.Tile[0].AnsIdx, r.Tile[2].AnsIdx);
    f.Save[mode] = r;
    ASSERT_TRUE(f.LoadGame(mode));
    for (int k = 0; k < 2; ++k) {
        if (!s.user[k])
            continue;
        f.CurSrcIdx[k] = -1;
        f.CurIdiom[k] = s.idiom[k];
        f.CurMeaning[k] = s.idiom[k] + QStringLiteral("の意味");
        f.CurReading[k] = QStringLiteral("よみ");
    }
}

// The new run continues the mode's saved game at the title prompt.
void ContinueAtTheTitle(GameHarness& h, int mode)
{
    h.dialogs.answers = {mode == 1 ? mrYes : mrNo, mrYes};
    h.dialogs.asked.clear();
    h.dialogs.told.clear();
    h.Advance(5000);
    ASSERT_TRUE(h.FramesUntil([&] { return h->G1->Enabled(); }, 2000));
    ASSERT_EQ(h.dialogs.asked.size(), 2u);
}

// The continued game is the one save's: its score, the idioms of its slots, and the tiles
// that its record lays out with them.
void ExpectTheGameOf(TForm1& f, const SaveCase& s, const TSaveRecord& record)
{
    EXPECT_EQ(f.Score, s.score);
    QString idiom[2];
    for (int k = 0; k < 2; ++k) {
        idiom[k] = s.user[k] ? s.idiom[k] : f.Idioms[record.CurSrcIdx[k]];
        EXPECT_EQ(f.CurIdiom[k], idiom[k]) << "slot " << k;
    }
    for (int b = 0; b < 8; ++b) {
        const int32_t a = record.Tile[b].AnsIdx;
        EXPECT_EQ(f.TileChar[b], idiom[a / 4].mid(a % 4, 1)) << "barrel " << b;
    }
}

// A second copy of the game, as far as a save goes: a child that saves the round and holds
// still once tuika.ini is replaced, before the record, until it is let go.
class SavingCopy {
public:
    SavingCopy(GameHarness& h, int mode, const std::string& dir)
    {
        if (pipe(held_) != 0 || pipe(go_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            SetReplaceStepHook([&](const std::string& path, TReplaceStep step) {
                if (step != TReplaceStep::Replaced || path != dir + "Data/tuika.ini")
                    return;
                char c = 'h';
                (void)!write(held_[1], &c, 1);
                (void)!read(go_[0], &c, 1);
            });
            alarm(30);
            try {
                h->SaveGame(mode);
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        close(held_[1]);
        close(go_[0]);
    }
    ~SavingCopy()
    {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // True once the copy holds still between its two files.
    bool Held()
    {
        char c;
        return pid_ > 0 && read(held_[0], &c, 1) == 1;
    }
    // Lets it go on; true when its save then completed.
    bool Finish()
    {
        char c = 'g';
        (void)!write(go_[1], &c, 1);
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    int held_[2] = {-1, -1}, go_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool waited_ = false;
};

// Saves of the case's round killed at a step of their writes, and the next run that
// continues them.
class KilledSave : public testing::TestWithParam<KillCase> {
protected:
    void SetUp() override
    {
        const KillCase& c = GetParam();
        SetRound(h_, c.mode, c.old);
        h_->SaveGame(c.mode);
        old_ = SaveFiles(dir_);
        ASSERT_EQ(old_.count("Data/tuika.ini"), size_t(c.old.user[0] || c.old.user[1]));
        const ChildRun whole = KillSave(-1);
        ASSERT_FALSE(whole.failed || whole.killed);
        steps_ = whole.steps;
        now_ = SaveFiles(dir_);
        ASSERT_NE(now_, old_);
        const auto commit = std::find(steps_.begin(), steps_.end(), ModeFile(c.mode) + " replaced");
        ASSERT_NE(commit, steps_.end()) << "no step replaces the record";
        commit_ = int(commit - steps_.begin());
    }

    // A run with the old files and the new round, whose save a child makes and dies at
    // step k.
    ChildRun KillSave(int k)
    {
        OldFilesNewRound();
        return RunInChild(dir_, k, [this] { h_->SaveGame(GetParam().mode); });
    }

    // A run on the old files, with the new round to save.
    void OldFilesNewRound()
    {
        PutFiles(dir_, old_);
        h_.dialogs.answers.clear();
        h_.Restart();
        SetRound(h_, GetParam().mode, GetParam().now);
    }

    // The next run holds the files of one save and continues its game, the new one's when
    // `saved`; the folder holds nothing else.
    void ExpectOneSave(bool saved)
    {
        const KillCase& c = GetParam();
        h_.Restart();
        EXPECT_EQ(SaveFiles(dir_), saved ? now_ : old_);
        EXPECT_EQ(Strays(dir_), std::vector<std::string>{});
        ContinueAtTheTitle(h_, c.mode);
        EXPECT_EQ(h_.dialogs.told, std::vector<QString>{});
        const std::string record = (saved ? now_ : old_).at(ModeFile(c.mode));
        ExpectTheGameOf(h_.form(), saved ? c.now : c.old, RecordOf(record));
    }

    // This copy's round of the third save, put in place without a load, which would wait
    // for another copy that is saving.
    void ThirdSaveRound()
    {
        TForm1& f = h_.form();
        f.Score = kThirdSave.score;
        for (int k = 0; k < 2; ++k) {
            f.CurSrcIdx[k] = -1;
            f.CurIdiom[k] = kThirdSave.idiom[k];
            f.CurMeaning[k] = kThirdSave.idiom[k] + QStringLiteral("の意味");
            f.CurReading[k] = QStringLiteral("よみ");
        }
    }

    // ゲーム → 保存, answered Yes, with nothing told before.
    void SaveFromTheMenu()
    {
        TForm1& f = h_.form();
        f.SavedFlag = 0;
        f.S2->SetEnabled(true);
        h_.dialogs.told.clear();
        h_.dialogs.answers = {mrYes};
        f.S2->Action()->trigger();
    }

    // The other copy, let go, finishes its save: the pair on disk is that save, whole, and
    // the next run continues it.
    void ExpectTheOtherCopyToFinishWhole(SavingCopy& copy)
    {
        ASSERT_TRUE(copy.Finish());
        EXPECT_EQ(SaveFiles(dir_), now_);
        ExpectOneSave(true);
    }

    std::string StepName(int k) const { return k < int(steps_.size()) ? steps_[size_t(k)] : "the end"; }

    GameHarness h_;
    const std::string dir_ = h_.dir();
    Files old_, now_;
    std::vector<std::string> steps_;  // of the whole save
    int commit_ = 0;                  // the step from which on the save has happened
};

} // namespace

// A save killed at any step of its two files: the next run continues the old save whole or
// the new one whole. Before the record's replacement the save has not happened; from it
// on, it has.
TEST_P(KilledSave, ContinuesOneSaveWhole)
{
    for (int k = 0; k <= int(steps_.size()); ++k) {
        SCOPED_TRACE("save killed at " + StepName(k));
        const ChildRun run = KillSave(k);
        ASSERT_FALSE(run.failed);
        ASSERT_EQ(run.killed, k < int(steps_.size()));
        ExpectOneSave(k >= commit_);
        if (HasFailure())
            return;
    }
}

// The start that finishes a save cut short can itself be killed at any step: the run after
// it still continues one save whole.
TEST_P(KilledSave, StartUpKilledWhileFinishingIt)
{
    int finishes = 0;
    for (int k = 0; k < int(steps_.size()); ++k) {
        const ChildRun whole = KillSave(k);
        ASSERT_TRUE(whole.killed);
        const ChildRun settle = RunInChild(dir_, -1, [this] {
            if (FinishSaveCutShort(dir_).error != 0)
                throw std::runtime_error("not settled");
        });
        ASSERT_FALSE(settle.failed || settle.killed);
        for (int j = 0; j < int(settle.steps.size()); ++j) {
            SCOPED_TRACE("save killed at " + StepName(k) + ", start-up at " + settle.steps[size_t(j)]);
            ASSERT_TRUE(KillSave(k).killed);
            ASSERT_TRUE(RunInChild(dir_, j, [this] { FinishSaveCutShort(dir_); }).killed);
            finishes += 1;
            ExpectOneSave(k >= commit_);
            if (HasFailure())
                return;
        }
    }
    // Some kill left tuika.ini to be put back.
    EXPECT_GT(finishes, 0);
}

namespace {

// A read-only folder for as long as it lives, for root too; false from Held() where the
// folder cannot be made so here.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string folder) : folder_(std::move(folder))
    {
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
        const int probe = open((folder_ + "/probe").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        held_ = probe < 0;
        if (probe >= 0) {
            close(probe);
            fs::remove(folder_ + "/probe");
        }
    }
    ~ReadOnlyFolder() { fs::permissions(folder_, fs::perms::owner_all); }
    bool Held() const { return held_; }

private:
    const FilePermissionsHold hold_;
    std::string folder_;
    bool held_ = false;
};

} // namespace

// A start in a folder that cannot be written cannot finish a save cut short: it continues
// the save that is on disk all the same, the new one once its record was written, the old
// one before, with the player's idioms that the undo file kept. No save is called damaged,
// and the first start that can write finishes the save.
TEST_P(KilledSave, ContinuedInAFolderThatCannotBeWritten)
{
    const KillCase& c = GetParam();
    for (int k = 0; k < int(steps_.size()); ++k) {
        SCOPED_TRACE("save killed at " + StepName(k));
        ASSERT_TRUE(KillSave(k).killed);
        const Files left = SaveFiles(dir_);
        {
            const ReadOnlyFolder readOnly(dir_ + "Data");
            if (!readOnly.Held())
                GTEST_SKIP() << "the folder cannot be made read-only here";
            h_.Restart();
            ContinueAtTheTitle(h_, c.mode);
            EXPECT_EQ(h_.dialogs.told, std::vector<QString>{});
            const bool saved = k >= commit_;
            ExpectTheGameOf(h_.form(), saved ? c.now : c.old, RecordOf((saved ? now_ : old_).at(ModeFile(c.mode))));
            EXPECT_EQ(SaveFiles(dir_), left);
        }
        ExpectOneSave(k >= commit_);
        if (HasFailure())
            return;
    }
}

// A record that cannot be read while a save cut short is finished tells nothing of whether
// that save committed: nothing is changed, and a later start, which can read it, finishes
// the save as it should.
TEST_P(KilledSave, RecordThatCannotBeReadLeavesItForALaterStart)
{
    const KillCase& c = GetParam();
    for (int k = 0; k < int(steps_.size()); ++k) {
        SCOPED_TRACE("save killed at " + StepName(k));
        ASSERT_TRUE(KillSave(k).killed);
        if (!fs::exists(dir_ + ModeFile(c.mode)))
            continue;
        const Files left = SaveFiles(dir_);
        const bool undoLeft = fs::exists(dir_ + kUndoFileName);
        {
            const FilePermissionsHold hold;
            fs::permissions(dir_ + ModeFile(c.mode), fs::perms::none);
            h_.Restart();
            fs::permissions(dir_ + ModeFile(c.mode), fs::perms::owner_read | fs::perms::owner_write);
        }
        EXPECT_EQ(SaveFiles(dir_), left);
        EXPECT_EQ(fs::exists(dir_ + kUndoFileName), undoLeft);
        ExpectOneSave(k >= commit_);
        if (HasFailure())
            return;
    }
}

// A copy of the game that starts while another is between the two files of its save does
// not finish that save as if it were cut short: the pair on disk ends as the other's save.
TEST_P(KilledSave, SecondCopyStartingDuringASaveLeavesItToFinish)
{
    const KillCase& c = GetParam();
    OldFilesNewRound();
    SavingCopy copy(h_, c.mode, dir_);
    ASSERT_TRUE(copy.Held());
    const Files between = SaveFiles(dir_);
    h_.Restart();
    EXPECT_EQ(SaveFiles(dir_), between);
    EXPECT_TRUE(fs::exists(dir_ + kUndoFileName));
    ExpectTheOtherCopyToFinishWhole(copy);
}

// A copy of the game that saves while another is between the two files of its save waits,
// then refuses with a message: the pair on disk ends as the other's save, and the refused
// save can be made once the other is done.
TEST_P(KilledSave, SecondCopySavingDuringASaveIsRefused)
{
    const KillCase& c = GetParam();
    OldFilesNewRound();
    SavingCopy copy(h_, c.mode, dir_);
    ASSERT_TRUE(copy.Held());
    TForm1& f = h_.form();
    ThirdSaveRound();
    SaveFromTheMenu();
    EXPECT_EQ(h_.dialogs.told, std::vector<QString>{QStringLiteral("ゲームを保存できません。ほかに起動しているぽむてらんが、"
                                                                   "いまゲームを保存しています。少し待ってから、もう一度"
                                                                   "保存してください。")});
    EXPECT_EQ(h_->SavedFlag, 0);
    ASSERT_TRUE(copy.Finish());
    EXPECT_EQ(SaveFiles(dir_), now_);
    h_.dialogs.answers = {mrYes};
    f.S2->Action()->trigger();
    EXPECT_EQ(f.SavedFlag, 1);
    h_.Restart();
    ContinueAtTheTitle(h_, c.mode);
    EXPECT_EQ(h_.dialogs.told, std::vector<QString>{});
    ExpectTheGameOf(h_.form(), kThirdSave, RecordOf(ReadBytes(dir_ + ModeFile(c.mode))));
}

namespace {

const QString kOtherCopySaving = QStringLiteral("ほかに起動しているぽむてらんが、いまゲームを保存しています。");

} // namespace

// A clear that writes its record while another copy is between the two files of its save
// waits, then leaves the record unwritten: the pair on disk ends as the other's save.
TEST_P(KilledSave, ClearDuringAnotherCopysSaveLeavesItWhole)
{
    const KillCase& c = GetParam();
    OldFilesNewRound();
    SavingCopy copy(h_, c.mode, dir_);
    ASSERT_TRUE(copy.Held());
    TForm1& f = h_.form();
    h_.StartGame(c.mode);
    // The last idiom, answered right.
    f.Solved = 29;
    drive::AnswerNextFrame(f, 1);
    f.CurIdiom[1].clear();
    for (int p = 0; p < 4; ++p)
        f.CurIdiom[1] += f.TileChar[f.AnsBarrel[p]];
    h_.dialogs.told.clear();
    h_.Frame();
    ASSERT_EQ(f.Cleared, 1);
    EXPECT_EQ(h_.dialogs.told, std::vector<QString>{QStringLiteral("「%1」に書き込めません。今回の記録は保存されません。\r")
                                                        .arg(QString::fromStdString(ModeFile(c.mode))) +
                                                    kOtherCopySaving});
    ExpectTheOtherCopyToFinishWhole(copy);
}

// Continuing a game with the player's idioms while another copy is between the two files
// of its save waits, then refuses, saying what to do, and changes no file: the other copy
// finishes its save whole. A game without the player's idioms reads nothing but its record,
// and continues.
TEST_P(KilledSave, ContinueDuringAnotherCopysSaveIsRefused)
{
    const KillCase& c = GetParam();
    OldFilesNewRound();
    SavingCopy copy(h_, c.mode, dir_);
    ASSERT_TRUE(copy.Held());
    const Files between = SaveFiles(dir_);
    h_.Restart();
    ContinueAtTheTitle(h_, c.mode);
    if (c.old.user[0] || c.old.user[1]) {
        EXPECT_EQ(h_.dialogs.told,
                  std::vector<QString>{QStringLiteral("「%1」に保存されたゲームを続きから始められません。\r")
                                           .arg(QString::fromStdString(ModeFile(c.mode))) +
                                       kOtherCopySaving +
                                       QStringLiteral("\rこのモードは最初から始まります。保存されたゲームを続けるには、"
                                                      "少し待ってから、このゲームを保存せずにぽむてらんを終了し、"
                                                      "起動し直してください。")});
        EXPECT_EQ(h_->Score, 0);
    } else {
        EXPECT_EQ(h_.dialogs.told, std::vector<QString>{});
        ExpectTheGameOf(h_.form(), c.old, RecordOf(old_.at(ModeFile(c.mode))));
    }
    EXPECT_EQ(SaveFiles(dir_), between);
    EXPECT_TRUE(fs::exists(dir_ + kUndoFileName));
    ExpectTheOtherCopyToFinishWhole(copy);
}

// A save while another copy is between the two files of its save, which it finishes soon,
// waits for it and then saves: the pair on disk ends as this save's.
TEST_P(KilledSave, SaveWaitsForACopyWhoseSaveEndsSoon)
{
    const KillCase& c = GetParam();
    OldFilesNewRound();
    SavingCopy copy(h_, c.mode, dir_);
    ASSERT_TRUE(copy.Held());
    ThirdSaveRound();
    // A few disk writes take the other copy far less than a save is patient.
    bool finished = false;
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        finished = copy.Finish();
    });
    SaveFromTheMenu();
    other.join();
    TForm1& f = h_.form();
    EXPECT_TRUE(finished);
    EXPECT_EQ(h_.dialogs.told, std::vector<QString>{});
    EXPECT_EQ(f.SavedFlag, 1);
    h_.Restart();
    ContinueAtTheTitle(h_, c.mode);
    EXPECT_EQ(h_.dialogs.told, std::vector<QString>{});
    ExpectTheGameOf(h_.form(), kThirdSave, RecordOf(ReadBytes(dir_ + ModeFile(c.mode))));
}

// Each file of a save has its folder synced before the next is written, so that whenever
// the power goes they reach the disk in order. A sync that fails is a failed save, told
// with the system's reason: before the record the old save stays whole, from the record
// on (it is in its file) the new one is the save, in the game as on disk.
TEST_P(KilledSave, FolderSyncThatFailsIsAFailedSave)
{
    const KillCase& c = GetParam();
    std::vector<std::string> events;
    int failAt = -1, syncs = -1000;
    struct Unhook {
        ~Unhook()
        {
            SetReplaceStepHook(nullptr);
            OnFolderSync(nullptr);
        }
    } unhook;
    SetReplaceStepHook([&](const std::string& path, TReplaceStep step) {
        const char* const what[] = {" written", " replaced", " removed"};
        events.push_back(path.substr(dir_.size()) + what[int(step)]);
    });
    OnFolderSync([&](const std::string& folder) {
        events.push_back("synced " + folder);
        return syncs++ == failAt ? EIO : 0;
    });
    const std::string data = fs::canonical(dir_ + "Data").string();
    OldFilesNewRound();
    events.clear();
    h_->SaveGame(c.mode);
    ASSERT_EQ(SaveFiles(dir_), now_);
    std::vector<std::string> replaced;
    for (size_t i = 0; i < events.size(); ++i) {
        if (!events[i].ends_with(" replaced"))
            continue;
        replaced.push_back(events[i].substr(0, events[i].size() - 9));
        EXPECT_EQ(i > 0 ? events[i - 1] : "", "synced " + data) << events[i];
    }
    ASSERT_EQ(replaced.back(), ModeFile(c.mode));

    for (failAt = 0; failAt < int(replaced.size()); ++failAt) {
        SCOPED_TRACE("the folder not synced after " + replaced[size_t(failAt)]);
        syncs = -1000;
        OldFilesNewRound();
        TForm1& f = h_.form();
        const bool record = failAt == int(replaced.size()) - 1;
        const TSaveRecord image = f.Save[c.mode];
        syncs = 0;
        SaveFromTheMenu();
        ASSERT_EQ(h_.dialogs.told.size(), 1u);
        EXPECT_TRUE(h_.dialogs.told[0].endsWith(QStringLiteral("入出力エラーが発生しました。")))
            << h_.dialogs.told[0].toStdString();
        EXPECT_EQ(f.SavedFlag, 0);
        EXPECT_EQ(SaveFiles(dir_), record ? now_ : old_);
        EXPECT_EQ(Strays(dir_), std::vector<std::string>{});
        const std::string inMemory(reinterpret_cast<const char*>(&f.Save[c.mode]), sizeof(TSaveRecord));
        EXPECT_EQ(inMemory, record ? now_.at(ModeFile(c.mode))
                                   : std::string(reinterpret_cast<const char*>(&image), sizeof image));
        syncs = -1000;
        ExpectOneSave(record);
        if (HasFailure())
            break;
    }
}

// A save whose record is on disk but whose undo file stayed is finished before a save of
// built-in questions writes a record (of either mode): no later start can then put the old
// tuika.ini back under a newer record.
TEST_P(KilledSave, SaveOfBuiltInQuestionsFinishesASaveCutShortFirst)
{
    const KillCase& c = GetParam();
    for (const int mode : {c.mode, 1 - c.mode}) {
        SCOPED_TRACE("built-in questions saved in mode " + std::to_string(mode));
        ASSERT_TRUE(KillSave(commit_).killed);
        ASSERT_TRUE(fs::exists(dir_ + kUndoFileName));
        SetRound(h_, mode, SaveCase{4444, {false, false}, {}});
        h_->SaveGame(mode);
        EXPECT_FALSE(fs::exists(dir_ + kUndoFileName));
        EXPECT_EQ(ReadBytes(dir_ + "Data/tuika.ini"), now_.at("Data/tuika.ini"));
        h_.Restart();
        EXPECT_EQ(ReadBytes(dir_ + "Data/tuika.ini"), now_.at("Data/tuika.ini"));
    }
}

// A save of the player's idioms in this run first puts back what a save cut short left: a
// save of the other mode, whose idiom goes to the other slot, leaves slot 0 to the game
// saved before.
TEST(Leftovers, LaterSaveFinishesTheOneCutShortFirst)
{
    const SaveCase old{1111, {true, false}, {QStringLiteral("甲乙丙丁"), {}}};
    const SaveCase killed{2222, {true, false}, {QStringLiteral("春夏秋冬"), {}}};
    const SaveCase other{3333, {false, true}, {{}, QStringLiteral("松竹梅菊")}};
    GameHarness h;
    SetRound(h, 1, old);
    h->SaveGame(1);
    const std::string oldRecord = ReadBytes(h.dir() + ModeFile(1));
    SetRound(h, 1, killed);
    // Killed once tuika.ini is replaced, the fourth step, before the record.
    ASSERT_TRUE(RunInChild(h.dir(), 3, [&] { h->SaveGame(1); }).killed);
    ASSERT_TRUE(fs::exists(h.dir() + "Data/tuika.ini.undo"));
    SetRound(h, 0, other);
    h->SaveGame(0);
    EXPECT_EQ(Strays(h.dir()), std::vector<std::string>{});

    h.Restart();
    ContinueAtTheTitle(h, 1);
    EXPECT_EQ(h.dialogs.told, std::vector<QString>{});
    EXPECT_EQ(ReadBytes(h.dir() + ModeFile(1)), oldRecord);
    ExpectTheGameOf(h.form(), old, RecordOf(oldRecord));
}

// A save whose questions are all built in replaces its record, and nothing else.
TEST(Leftovers, SaveOfBuiltInQuestionsReplacesTheRecordAlone)
{
    GameHarness h;
    h.StartGame(1);
    const std::string ini = "[0]\r\nJukugo=x\r\n";
    WriteBytes(h.dir() + "Data/tuika.ini", ini);
    ASSERT_NE(h->CurSrcIdx[0], -1);
    ASSERT_NE(h->CurSrcIdx[1], -1);
    std::vector<std::string> steps;
    SetReplaceStepHook([&](const std::string& path, TReplaceStep step) {
        steps.push_back(path.substr(h.dir().size()) + (step == TReplaceStep::Replaced ? " replaced" : " other"));
    });
    h->SaveGame(1);
    SetReplaceStepHook(nullptr);
    EXPECT_EQ(steps, (std::vector<std::string>{"Data/Mode1.dat other", "Data/Mode1.dat replaced"}));
    EXPECT_EQ(ReadBytes(h.dir() + "Data/tuika.ini"), ini);
}

namespace {

const QString kOld[2] = {QStringLiteral("甲乙丙丁"), QStringLiteral("東西南北")};
const QString kNew[2] = {QStringLiteral("春夏秋冬"), QStringLiteral("松竹梅菊")};

INSTANTIATE_TEST_SUITE_P(
    Leftovers, KilledSave,
    testing::Values(
        // The player's idiom of the slot replaced by another.
        KillCase{"userIdiomReplacedMode1", 1, {1111, {true, false}, {kOld[0], {}}}, {2222, {true, false}, {kNew[0], {}}}},
        KillCase{"userIdiomReplacedMode0", 0, {1111, {true, false}, {kOld[0], {}}}, {2222, {true, false}, {kNew[0], {}}}},
        // The first save of a player's idiom: tuika.ini is new.
        KillCase{"firstUserIdiom", 1, {1111, {false, false}, {}}, {2222, {false, true}, {{}, kNew[1]}}},
        // One slot's idiom on disk, both slots' in the save.
        KillCase{"bothSlots", 0, {1111, {false, true}, {{}, kOld[1]}}, {2222, {true, true}, {kNew[0], kNew[1]}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
