// The help text as the build installs it beside the program, and as the window shows it.
#include "harness.h"
#include "windows_util.h"

#include "form2.h"

#include "ansi.h"
#include "readfile.h"
#include "textfile.h"

#include <QPlainTextEdit>

namespace {

// POMU_GAME_DIR has to be a string literal, because it is joined to the file name at compile time.
const std::string kBuiltHelp = POMU_GAME_DIR "/作品について.txt";

TEST(HelpText, IsCodePage932WithCrLfAfterEveryLine)
{
    const auto bytes = ReadBytesIfPresent(kBuiltHelp);
    ASSERT_TRUE(bytes) << kBuiltHelp;
    // With fewer than two bytes, size() - 2 below would wrap round to a huge position and substr
    // would throw.
    ASSERT_GE(bytes->size(), 2u);
    EXPECT_EQ(bytes->substr(bytes->size() - 2), "\r\n");
    // Both halves of a pair are checked, so "\r\r\n" fails at index 0 although it ends in CR LF.
    for (size_t i = 0; i < bytes->size(); ++i) {
        if ((*bytes)[i] == '\r') {
            EXPECT_TRUE(i + 1 < bytes->size() && (*bytes)[i + 1] == '\n') << "lone CR at " << i;
        } else if ((*bytes)[i] == '\n') {
            EXPECT_TRUE(i > 0 && (*bytes)[i - 1] == '\r') << "lone LF at " << i;
        }
    }
    const QString text = FromAnsi(*bytes);
    // U+FFFD marks bytes that the conversion found no character for.
    EXPECT_FALSE(text.contains(QChar(0xFFFD)));
    // What a player needs to find there.
    for (const char* topic : {"1樽ずつジャンプ", "気まぐれジャンプ", "ヒント", "キャンセル", "一時停止", "再開",
                              "りんご", "10000", "1000", "30問", "保存", "追加問題.txt", "16行目", "４文字",
                              "次にゲームを起動", "読み上げ"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(topic))) << topic;
}

TEST(HelpText, ShowsInTheWindowFromTheMenu)
{
    GameHarness h;
    const std::string path = h.dir() + "作品について.txt";
    std::filesystem::copy_file(kBuiltHelp, path);
    std::string bytes;
    int error;
    ASSERT_TRUE(ReadFileBytes(path, bytes, error));
    QString expected;
    // Lines are cut before conversion and each gets one LF, the last included, so "a\r\nb\r\n" is
    // expected as "a\nb\n".
    for (const AnsiString& line : SplitLines(bytes))
        expected += FromAnsi(line) + QChar('\n');
    // The second function runs while the menu click is still inside the modal window, so it has to
    // close Form2 for the click to return.
    WhileModal(Form2, [&] { h->H2Click(); }, [&] {
        EXPECT_EQ(Form2->Memo1->toPlainText(), expected);
        Form2->close();
    });
    EXPECT_EQ(ReadBytesIfPresent(path), ReadBytesIfPresent(kBuiltHelp));
    EXPECT_TRUE(h.dialogs.told.empty());
}

} // namespace
