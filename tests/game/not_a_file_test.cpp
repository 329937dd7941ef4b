// What is no regular file where a data file belongs: a FIFO nobody writes, a FIFO held open
// by a writer that never writes, a link to /dev/zero, a folder. Wherever the game reads one
// (start-up, continuing a saved game, the text window, the close), it goes on at once with
// the message it gives for a file that cannot be read, reads nothing of it, and leaves it
// as it is. Each case runs in a child that a wait would end (alarm) and an endless read
// could not take the machine's memory with (a limit on its address space).
#include "child_checks.h"
#include "play_support.h"

#include "ansi.h"
#include "form2.h"
#include "picture.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

enum class Kind { Fifo, FifoWithWriter, Zero, Folder };

const char* KindName(Kind k)
{
    switch (k) {
    case Kind::Fifo:
        return "Fifo";
    case Kind::FifoWithWriter:
        return "FifoWithWriter";
    case Kind::Zero:
        return "LinkToDevZero";
    case Kind::Folder:
        return "Folder";
    }
    return "";
}

void Make(Kind k, const std::string& path)
{
    fs::remove_all(path);
    switch (k) {
    case Kind::Fifo:
        mkfifo(path.c_str(), 0644);
        break;
    case Kind::FifoWithWriter:
        mkfifo(path.c_str(), 0644);
        // Held for writing for the child's whole life: an open would pass, a read wait.
        open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        break;
    case Kind::Zero:
        fs::create_symlink("/dev/zero", path);
        break;
    case Kind::Folder:
        fs::create_directory(path);
        break;
    }
}

bool StillThere(Kind k, const std::string& path)
{
    switch (k) {
    case Kind::Fifo:
    case Kind::FifoWithWriter:
        return fs::is_fifo(fs::symlink_status(path));
    case Kind::Zero:
        return fs::is_symlink(fs::symlink_status(path)) && fs::read_symlink(path) == "/dev/zero";
    case Kind::Folder:
        return fs::is_directory(fs::symlink_status(path)) && fs::is_empty(path);
    }
    return false;
}

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

const QString kCannotBeRead = QStringLiteral("通常のファイルではありません。");

const char* const kUserFile = "追加問題.txt";

std::string UserFile()
{
    std::string bytes;
    for (int i = 0; i < 15; ++i)
        bytes += "header\r\n";
    return bytes + ToAnsi(QStringLiteral("東西南北\r\n四つの方角\r\nとうざいなんぼく\r\n"));
}

// Where the case's file lies, and what the game does with it there.
struct Place {
    const char* name;
    const char* file;
    std::function<void(GameHarness&, Kind, Problems&)> play;
};

void StartUpGoesOn(GameHarness& h, Problems& p)
{
    p.Expect(h->StartupDone(), "the start-up did not finish");
    h.StartGame(1);
    p.Expect(h->Waiting == 0 && h->Jumper.Moving == 1, "no round runs");
}

std::vector<Place> Places()
{
    const auto path = [](const GameHarness& h, const char* file) { return h.dir() + file; };
    return {
        // Read at start-up, which takes the defaults; read again by the writer at the
        // close, which keeps the other lines of the file it replaces.
        {"Settings", "Data/Settei.ini",
         [](GameHarness& h, Kind, Problems& p) {
             p.Told(h, {});
             p.Expect(h->MenuTalk->Checked(), "speech is off");
             p.Expect(h->FTileWriter->Font.Name == StockGuiFontFace(), "the tiles lost the default face");
             StartUpGoesOn(h, p);
             h.dialogs.told.clear();
             p.Expect(h.Close(), "the close did not complete");
             p.Told(h, {QStringLiteral("設定ファイル「Data/Settei.ini」に書き込めません。今回の設定は保存されません。\r") +
                        kCannotBeRead});
         }},
        {"SavedGame", "Data/Mode1.dat",
         [](GameHarness& h, Kind, Problems& p) {
             p.Told(h, {QStringLiteral("「Data/Mode1.dat」を開けません。このモードは最初から始まります。\r") + kCannotBeRead});
             h.dialogs.told.clear();
             StartUpGoesOn(h, p);
             p.Expect(h.dialogs.asked.size() == 1, "a saved game was offered");
             p.Expect(h->BestScore == 0, "a best score came from it");
         }},
        // Read when a saved game whose questions are the player's idioms is continued: the
        // game is not continued with other idioms in their place.
        {"UserQuestions", "Data/tuika.ini",
         [](GameHarness& h, Kind, Problems& p) {
             p.Told(h, {QStringLiteral("「Data/Mode1.dat」に保存されたゲームを続きから始められません。\r"
                                       "「Data/tuika.ini」を読み込めません。\r") +
                        kCannotBeRead});
             p.Expect(h->CurIdiom[0] != QStringLiteral("餃子定食") && h->CurIdiom[1] != QStringLiteral("餃子定食"),
                      "a stand-in idiom was continued");
             // A save must not replace what it cannot read.
             h.dialogs.told.clear();
             h->CurSrcIdx[0] = -1;
             h->CurIdiom[0] = QStringLiteral("東西南北");
             h->SavedFlag = 0;
             h->S2->SetEnabled(true);
             h.dialogs.answers = {mrYes};
             h->S2->Action()->trigger();
             p.Told(h, {QString::fromStdString(h.dir() + "Data/tuika.ini に書き込めません。") + kCannotBeRead});
             h->SavedFlag = 1;
             p.Expect(h.Close(), "the close did not complete");
         }},
        // Read at start-up and by the text window, each of which says it cannot be read.
        {"UserIdioms", kUserFile,
         [path](GameHarness& h, Kind, Problems& p) {
             p.Told(h, {QStringLiteral("「追加問題.txt」を読み込めません。追加した四文字言葉は出題されません。\r") +
                        kCannotBeRead});
             p.Expect(h->UserCount == 0, "idioms were read from it");
             h.dialogs.told.clear();
             Form2->setWindowTitle(QStringLiteral("四文字言葉の追加"));
             Form2->open();
             p.Told(h, {QStringLiteral("ファイル「") + QString::fromStdString(path(h, kUserFile)) +
                               QStringLiteral("」を開けません。\r") + kCannotBeRead});
             p.Expect(Form2->Memo1->toPlainText().isEmpty(), "the memo shows something");
             Form2->Memo1->insertPlainText(QStringLiteral("入力"));
             Form2->close();
             p.Expect(!Form2->isVisible(), "the text window stays open");
             StartUpGoesOn(h, p);
         }},
        {"HelpText", "作品について.txt",
         [path](GameHarness& h, Kind, Problems& p) {
             Form2->setWindowTitle(QStringLiteral("作品について"));
             Form2->open();
             p.Told(h, {QStringLiteral("ファイル「") + QString::fromStdString(path(h, "作品について.txt")) +
                               QStringLiteral("」を開けません。\r") + kCannotBeRead});
             Form2->close();
             p.Expect(!Form2->isVisible(), "the text window stays open");
         }},
        {"Background", "Data/haikei.jpg",
         [](GameHarness& h, Kind, Problems& p) {
             p.Told(h, {QStringLiteral("背景の画像「Data/haikei.jpg」を読み込めません。背景なしで続けます。\r") +
                               kCannotBeRead});
             p.Expect(h->BackgroundTex.Width == 0, "a background was read");
             StartUpGoesOn(h, p);
         }},
        {"Cursor", "Data/hand.cur",
         [](GameHarness& h, Kind, Problems& p) {
             p.Told(h, {});
             h->SetCursor(1);
             p.Expect(h->Picture()->cursor().shape() == Qt::ArrowCursor, "a hand cursor was read");
             StartUpGoesOn(h, p);
         }},
        {"Sound", "Data/decide.wav",
         [](GameHarness& h, Kind, Problems& p) {
             p.Told(h, {});
             p.Expect(!h->FSounds[5]->Loaded(), "a sound was read");
             StartUpGoesOn(h, p);
         }},
    };
}

struct Case {
    Place place;
    Kind kind;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.place.name << "/" << KindName(c.kind); }

std::vector<Case> Cases()
{
    std::vector<Case> out;
    for (const Place& p : Places())
        for (Kind k : {Kind::Fifo, Kind::FifoWithWriter, Kind::Zero, Kind::Folder})
            out.push_back({p, k});
    return out;
}

class NotAFile : public testing::TestWithParam<Case> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A saved game of mode 1 whose two questions are the player's idioms, with its
// "Data/tuika.ini"; then the window starts again and continues it.
void ContinueUserQuestions(GameHarness& h, const std::function<void()> between)
{
    SetRandomScript([gen = std::mt19937(7)](int32_t n) mutable { return n == 4 ? 0 : int32_t(gen() % uint32_t(n)); });
    h.StartGame(1);
    SetRandomScript(nullptr);
    h->SaveGame(1);
    between();
    h.Restart();
    h.dialogs.told.clear();
    h.dialogs.answers = {mrYes, mrYes};
    h.Advance(5000);
    h.FramesUntil([&] { return h->G1->Enabled(); }, 2000);
}

} // namespace

TEST_P(NotAFile, NothingWaitsNothingIsReadAndTheFileIsLeftAlone)
{
    const Case c = GetParam();
    EXPECT_EXIT(
        {
            alarm(20);
            // Far more than the game needs, far less than an endless read would take.
            LimitAddressSpace(rlim_t(1) << 30);
            const long before = PeakKiB();

            Problems p;
            const bool continuing = std::string(c.place.file) == "Data/tuika.ini";
            HarnessOptions o;
            o.prepare = [&](const std::string& dir) {
                WriteBytes(dir + kUserFile, UserFile());
                if (!continuing)
                    Make(c.kind, dir + c.place.file);
            };
            {
                GameHarness h(o);
                if (continuing)
                    ContinueUserQuestions(h, [&] { Make(c.kind, h.dir() + c.place.file); });
                c.place.play(h, c.kind, p);
                p.Expect(StillThere(c.kind, h.dir() + c.place.file), "the file was changed");
            }
            // The game's own growth is about a dozen megabytes.
            const long grown = PeakKiB() - before;
            p.Expect(grown < 64 * 1024, "the peak grew by " + std::to_string(grown / 1024) + " MiB");
            p.End();
        },
        testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(DataFiles, NotAFile, testing::ValuesIn(Cases()), [](const auto& info) {
    return std::string(info.param.place.name) + KindName(info.param.kind);
});
