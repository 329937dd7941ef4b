// The files the game writes for the player, where a symbolic link stands in their place (a
// save kept in a synced folder) or where the player may not write them: a link stays a
// link and the file it points to gets the new bytes; a read-only file is never replaced,
// and the player learns why.
#include "files.h"
#include "harness.h"
#include "permissions.h"

#include "ansi.h"
#include "form2.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const QString kIdiom = QStringLiteral("甲乙丙丁");
const QString kDenied = QStringLiteral("アクセスが拒否されました。");

// One of the player's files, and how the game comes to write it.
struct Written {
    const char* name;
    const char* file; // relative to the program folder
    // Writes the file as the player makes the game do; the texts the player is told then.
    std::function<void(GameHarness&)> write;
    // What the file holds once written, as far as the case can tell.
    std::function<bool(GameHarness&, const std::string& bytes)> holdsTheNew;
    // What the player is told when the file cannot be written.
    std::function<QString(GameHarness&)> refused;
};

void PrintTo(const Written& c, std::ostream* os) { *os << c.name; }

// A round of mode 1 whose question 0 is the player's idiom, saved from the menu.
void SaveFromTheMenu(GameHarness& h)
{
    TForm1& f = h.form();
    f.CurSrcIdx[0] = -1;
    f.CurIdiom[0] = kIdiom;
    f.CurMeaning[0] = QStringLiteral("十干の初め");
    f.CurReading[0] = QStringLiteral("こうおつへいてい");
    f.Score = 4321;
    f.SavedFlag = 0;
    f.S2->SetEnabled(true);
    h.dialogs.answers = {mrYes};
    f.S2->Action()->trigger();
}

std::vector<Written> Files()
{
    return {
        {"SavedGame", "Data/Mode1.dat", SaveFromTheMenu,
         [](GameHarness& h, const std::string& bytes) {
             return bytes == std::string(reinterpret_cast<const char*>(&h->Save[1]), sizeof(TSaveRecord)) &&
                    h->Save[1].Score == 4321;
         },
         [](GameHarness& h) {
             return QString::fromStdString("ファイル " + h.dir() + "Data/Mode1.dat を作成できません。") + kDenied;
         }},
        {"UserQuestions", "Data/tuika.ini", SaveFromTheMenu,
         [](GameHarness&, const std::string& bytes) { return bytes.find(ToAnsi(kIdiom)) != std::string::npos; },
         [](GameHarness& h) { return QString::fromStdString(h.dir() + "Data/tuika.ini に書き込めません。") + kDenied; }},
        {"Settings", "Data/Settei.ini",
         [](GameHarness& h) {
             h->MenuTalk->SetChecked(false);
             h.dialogs.answers = {mrNo};
             ASSERT_TRUE(h.Close());
         },
         [](GameHarness&, const std::string& bytes) { return bytes.find("[Talk]\r\nValue=0\r\n") != std::string::npos; },
         [](GameHarness&) {
             return QStringLiteral("設定ファイル「Data/Settei.ini」に書き込めません。今回の設定は保存されません。\r") + kDenied;
         }},
        {"UserIdioms", "追加問題.txt",
         [](GameHarness& h) {
             Form2->setWindowTitle(QStringLiteral("四文字言葉の追加"));
             Form2->open();
             Form2->Memo1->moveCursor(QTextCursor::End);
             Form2->Memo1->insertPlainText(kIdiom);
             h.dialogs.answers = {mrYes};
             Form2->close();
             EXPECT_FALSE(Form2->isVisible());
         },
         [](GameHarness&, const std::string& bytes) { return bytes.find(ToAnsi(kIdiom)) != std::string::npos; },
         [](GameHarness& h) {
             return QString::fromStdString("ファイル「" + h.dir() + "追加問題.txt」を作成できません。\r") + kDenied +
                    QStringLiteral("\r変更を保存せずに閉じますか？");
         }},
    };
}

// The file as the game's start-up and a first write leave it, so that the case's own write
// changes what is there.
void MakeTheFile(GameHarness& h, const Written& c)
{
    if (!fs::exists(h.dir() + c.file))
        WriteBytes(h.dir() + c.file, std::string(c.file) == "Data/Mode1.dat" ? std::string(744, '\0') : "\r\n");
}

// Names in the folder other than the given ones: temporaries and the like.
std::vector<std::string> Others(const std::string& folder, const std::vector<std::string>& known)
{
    std::vector<std::string> others;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            others.push_back(name);
    }
    return others;
}

// What a write leaves only while it is under way: temporaries and the undo file of a save.
std::vector<std::string> Passing(const std::string& dir)
{
    std::vector<std::string> passing;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.find(".tmp") != std::string::npos || name.find(".undo") != std::string::npos)
            passing.push_back(name);
    }
    return passing;
}

class PlayersFile : public testing::TestWithParam<Written> {};

} // namespace

// Through a link, relative or absolute: the link stays as it was, the file it points to
// holds what the game wrote, and nothing is left beside either.
TEST_P(PlayersFile, WrittenWhereItsLinkPoints)
{
    const Written& c = GetParam();
    for (const bool absolute : {false, true}) {
        SCOPED_TRACE(absolute ? "absolute link" : "relative link");
        GameHarness h;
        h.StartGame(1);
        MakeTheFile(h, c);
        const std::string link = h.dir() + c.file;
        const std::string synced = h.dir() + "synced/";
        fs::create_directory(synced);
        const std::string target = synced + fs::path(c.file).filename().string();
        fs::rename(link, target);
        const fs::path pointsTo = absolute ? fs::path(target)
                                           : fs::relative(target, fs::path(link).parent_path());
        fs::create_symlink(pointsTo, link);
        h.dialogs.told.clear();

        c.write(h);
        EXPECT_EQ(h.dialogs.told, std::vector<QString>{});
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), pointsTo);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
        EXPECT_TRUE(c.holdsTheNew(h, ReadBytes(target)));
        EXPECT_EQ(Others(synced, {fs::path(target).filename().string()}), std::vector<std::string>{});
        EXPECT_EQ(Passing(h.dir()), std::vector<std::string>{});
    }
}

// A file the player may not write (mode 0444) is not replaced, though the folder could be
// written: the write fails with the reason, and no file changes.
TEST_P(PlayersFile, ReadOnlyIsNeverReplaced)
{
    const Written& c = GetParam();
    GameHarness h;
    h.StartGame(1);
    MakeTheFile(h, c);
    const std::string path = h.dir() + c.file;
    const std::string before = ReadBytes(path);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    const std::optional<std::string> ini = ReadBytesIfPresent(h.dir() + "Data/tuika.ini");
    const std::optional<std::string> record = ReadBytesIfPresent(h.dir() + "Data/Mode1.dat");
    std::vector<std::string> data = Others(h.dir() + "Data", {});
    std::sort(data.begin(), data.end());
    {
        const FilePermissionsHold hold;
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        h.dialogs.told.clear();
        h.dialogs.asked.clear();
        h.dialogs.defaultAnswer = mrYes;
        c.write(h);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    }
    const std::vector<QString> said = h.dialogs.told.empty() ? h.dialogs.asked : h.dialogs.told;
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), c.refused(h));
    EXPECT_EQ(ReadBytes(path), before);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, st.st_ino) << "the file was replaced";
    EXPECT_EQ(ReadBytesIfPresent(h.dir() + "Data/tuika.ini"), ini);
    EXPECT_EQ(ReadBytesIfPresent(h.dir() + "Data/Mode1.dat"), record);
    std::vector<std::string> now = Others(h.dir() + "Data", {});
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, data);
}

INSTANTIATE_TEST_SUITE_P(PlayersFiles, PlayersFile, testing::ValuesIn(Files()),
                         [](const auto& info) { return std::string(info.param.name); });
