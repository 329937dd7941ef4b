// The whole game in a folder whose name is not UTF-8, as a folder unpacked from an archive
// made on Windows keeps its name in code page 932: every file is read, written, replaced
// and removed by the bytes that name it, and messages show the name as the player reads it.
#include "play_support.h"

#include "ansi.h"
#include "form2.h"
#include "picture.h"

#include <QPlainTextEdit>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

// 字 in code page 932, then a byte that is neither UTF-8 nor a character there.
const std::string kFolder = "\x8E\x9A\xFF";
const QString kFolderShown = QStringLiteral("字") + QChar(0xF8F3);

const char* const kUserFile = "追加問題.txt";

struct Idiom {
    QString idiom, meaning, reading;
};
const Idiom kUser[2] = {
    {QStringLiteral("東西南北"), QStringLiteral("四つの方角"), QStringLiteral("とうざいなんぼく")},
    {QStringLiteral("春夏秋冬"), QStringLiteral("四つの季節"), QStringLiteral("しゅんかしゅうとう")},
};

std::string UserFile()
{
    std::string bytes;
    for (int i = 0; i < 15; ++i)
        bytes += ToAnsi(QStringLiteral("見出し")) + "\r\n";
    for (const Idiom& u : kUser)
        bytes += ToAnsi(u.idiom) + "\r\n" + ToAnsi(u.meaning) + "\r\n" + ToAnsi(u.reading) + "\r\n";
    return bytes;
}

std::string RecordBytes(const TSaveRecord& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

// What the player reads of a path in the program folder.
QString Shown(const GameHarness& h, const std::string& file)
{
    const std::string parent = h.dir().substr(0, h.dir().size() - kFolder.size() - 1);
    return QString::fromStdString(parent) + kFolderShown + QChar('/') + QString::fromStdString(file);
}

bool Told(const GameHarness& h, const QString& part)
{
    return std::any_of(h.dialogs.told.begin(), h.dialogs.told.end(), [&](const QString& t) { return t.contains(part); });
}

std::string AllTold(const GameHarness& h)
{
    std::string all;
    for (const QString& t : h.dialogs.told)
        all += t.toStdString() + "\n";
    return all;
}

} // namespace

TEST(FolderName, TheWholeGameKeepsItsFilesInAFolderNamedInCodePage932)
{
    HarnessOptions o;
    o.folderName = kFolder;
    o.prepare = [](const std::string& dir) {
        WriteBytes(dir + kUserFile, UserFile());
        WriteBytes(dir + "Data/Settei.ini", "[Talk]\r\nValue=0\r\n");
    };
    GameHarness h(o);
    ASSERT_EQ(fs::path(h.dir()).parent_path().filename().string(), kFolder);
    TForm1& f = h.form();

    // Every file of the start-up was read: no message, the settings, the cursor, the
    // background, the sounds and the player's idioms.
    EXPECT_TRUE(h.dialogs.told.empty()) << AllTold(h);
    EXPECT_FALSE(f.MenuTalk->Checked());
    f.SetCursor(1);
    EXPECT_EQ(f.Picture()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_GT(f.BackgroundTex.Width, 0u);
    if (f.DDSD1->HasDevice()) {
        for (const auto& s : f.FSounds)
            EXPECT_TRUE(s->Loaded());
    }
    ASSERT_EQ(f.UserCount, 2);
    EXPECT_EQ(f.UserIdioms[0], kUser[0].idiom);

    // The player's idioms are asked, and the first is answered.
    SetRandomScript([gen = std::mt19937(20)](int32_t n) mutable { return n == 4 ? 0 : int32_t(gen() % uint32_t(n)); });
    h.StartGame(1);
    ASSERT_EQ(f.CurSrcIdx[0], -1);
    ASSERT_EQ(f.CurSrcIdx[1], -1);
    EXPECT_EQ(f.CurIdiom[0], kUser[0].idiom);
    play::Player player(h);
    ASSERT_TRUE(player.CollectIdiomInOrder(0));
    SetRandomScript(nullptr);
    ASSERT_EQ(f.Solved, 1);

    // Saved, and offered again at the next start, from the file that was written.
    h.dialogs.answers = {mrYes};
    f.S2->Action()->trigger();
    ASSERT_EQ(f.SavedFlag, 1);
    const std::string saved = RecordBytes(f.Save[1]);
    EXPECT_EQ(ReadBytes(h.dir() + "Data/Mode1.dat"), saved);
    h.Restart();
    TForm1& g = h.form();
    EXPECT_TRUE(h.dialogs.told.empty()) << AllTold(h);
    EXPECT_EQ(RecordBytes(g.Save[1]), saved);
    h.dialogs.asked.clear();
    h.dialogs.answers = {mrYes, mrYes};
    h.Advance(5000);
    ASSERT_TRUE(h.FramesUntil([&] { return g.G1->Enabled(); }, 2000));
    ASSERT_EQ(h.dialogs.asked.size(), 2u);
    EXPECT_EQ(h.dialogs.asked[1], QStringLiteral("以前の続きからゲームを始めますか？"));
    // The questions come back from "Data/tuika.ini".
    EXPECT_EQ(g.Solved, 1);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(g.CurSrcIdx[k], -1);
        EXPECT_EQ(g.CurIdiom[k], kUser[k].idiom);
        EXPECT_EQ(g.CurMeaning[k], kUser[k].meaning);
        EXPECT_EQ(g.CurReading[k], kUser[k].reading);
    }
    EXPECT_EQ(g.UserCount, 2) << "a question not found among the player's idioms";

    // The text window shows the player's file and writes it back.
    Form2->setWindowTitle(QStringLiteral("四文字言葉の追加"));
    Form2->open();
    EXPECT_TRUE(h.dialogs.told.empty()) << AllTold(h);
    EXPECT_TRUE(Form2->Memo1->toPlainText().startsWith(QStringLiteral("見出し\n")));
    Form2->Memo1->moveCursor(QTextCursor::End);
    Form2->Memo1->insertPlainText(QStringLiteral("一二三四\n数の始まり\nいちにさんし"));
    Form2->close();
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_EQ(ReadBytes(h.dir() + kUserFile),
              UserFile() + ToAnsi(QStringLiteral("一二三四\r\n数の始まり\r\nいちにさんし\r\n")));

    // A save goes to the file that was read.
    g.Score = 4321;
    g.SaveGame(1);
    EXPECT_EQ(ReadBytes(h.dir() + "Data/Mode1.dat"), RecordBytes(g.Save[1]));
    EXPECT_EQ(g.Save[1].Score, 4321);

    // A save that fails takes back "Data/tuika.ini" as it was (none), and names the folder
    // as the player reads it.
    fs::remove(h.dir() + "Data/tuika.ini");
    fs::remove(h.dir() + "Data/Mode1.dat");
    fs::create_directory(h.dir() + "Data/Mode1.dat");
    g.SavedFlag = 0;
    g.S2->SetEnabled(true);
    h.dialogs.answers = {mrYes};
    g.S2->Action()->trigger();
    EXPECT_EQ(g.SavedFlag, 0);
    EXPECT_TRUE(Told(h, QStringLiteral("ファイル ") + Shown(h, "Data/Mode1.dat") + QStringLiteral(" を作成できません。")))
        << AllTold(h);
    EXPECT_FALSE(fs::exists(h.dir() + "Data/tuika.ini"));

    // A file that is missing is named the same way.
    fs::remove(h.dir() + "作品について.txt");
    Form2->setWindowTitle(QStringLiteral("作品について"));
    Form2->open();
    EXPECT_TRUE(Told(h, QStringLiteral("ファイル「") + Shown(h, "作品について.txt") + QStringLiteral("」を開けません。")))
        << AllTold(h);
    Form2->close();

    // Nothing was ever written under another name of the folder.
    std::vector<std::string> folders;
    for (const auto& e : fs::directory_iterator(fs::path(h.dir()).parent_path().parent_path()))
        folders.push_back(e.path().filename().string());
    EXPECT_EQ(folders, std::vector<std::string>{kFolder});
}
