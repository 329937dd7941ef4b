// When memory runs out: the player is told in Japanese which file could not be read and
// that memory was short, and the game goes on. Each case runs in a child whose address
// space is limited to a little more than it uses, with files whose bytes (or pictures) are
// far larger than that; sparse files cost the disk nothing.
#include "child_checks.h"
#include "play_support.h"

#include "form2.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const QString kNoMemory = QStringLiteral("メモリが足りません。");
constexpr off_t kHuge = off_t(3) << 30;

void Sparse(const std::string& path, off_t size = kHuge)
{
    fs::remove(path);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    [[maybe_unused]] int r = ftruncate(fd, size);
    close(fd);
}

// The built background with a header that claims the largest picture the decoder takes.
void HugeBackground(const std::string& path)
{
    std::string jpeg = ReadBytes(path);
    for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (uint8_t(jpeg[i]) == 0xFF && (uint8_t(jpeg[i + 1]) == 0xC0 || uint8_t(jpeg[i + 1]) == 0xC2)) {
            // Height, then width, big-endian: 16384 each.
            jpeg[i + 5] = '\x40', jpeg[i + 6] = '\0', jpeg[i + 7] = '\x40', jpeg[i + 8] = '\0';
            break;
        }
    }
    WriteBytes(path, jpeg);
}

class OutOfMemory : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

} // namespace

// The player's idioms at start-up and in the text window, which tells it and writes
// nothing over the file; the settings and a saved game read no more than the game needs.
TEST_F(OutOfMemory, FilesLargerThanMemoryAreNamedAndTheGameGoesOn)
{
    EXPECT_EXIT(
        {
            alarm(30);
            LimitAddressSpace(rlim_t(512) << 20);
            Problems p;
            {
                HarnessOptions o;
                o.prepare = [](const std::string& dir) {
                    Sparse(dir + "追加問題.txt");
                    Sparse(dir + "Data/Settei.ini");
                    Sparse(dir + "Data/Mode1.dat");
                };
                GameHarness h(o);
                p.Told(h, {QStringLiteral("「追加問題.txt」を読み込めません。追加した四文字言葉は出題されません。\r") +
                           kNoMemory});
                p.Expect(h->UserCount == 0, "idioms were taken");
                // A saved game is its first 744 bytes, whatever the file's size.
                h.dialogs.told.clear();
                h.StartGame(1);
                p.Expect(h.dialogs.asked.size() == 2, "the saved game was not offered");
                p.Expect(h->Waiting == 0, "no round runs");

                // The text window judges such files by their size before it reads them.
                const QString tooLarge = QStringLiteral("ファイル「") + QString::fromStdString(h.dir()) +
                                         QStringLiteral("追加問題.txt」は大きすぎるため、このウィンドウでは開けません。\r"
                                                        "開けるのは 1 MB、65,536 行までです。ファイルはそのまま残ります。");
                h.dialogs.told.clear();
                Form2->setWindowTitle(QStringLiteral("四文字言葉の追加"));
                Form2->open();
                p.Told(h, {tooLarge});
                p.Expect(Form2->Memo1->toPlainText().isEmpty(), "the memo shows something");
                Form2->close();
                p.Expect(!Form2->isVisible(), "the text window stays open");
                p.Expect(fs::file_size(h.dir() + "追加問題.txt") == uintmax_t(kHuge), "the idiom file was written");

                // Bytes that fit, as a text that does not.
                const off_t fits = off_t(150) << 20;
                Sparse(h.dir() + "追加問題.txt", fits);
                h.dialogs.told.clear();
                Form2->open();
                p.Told(h, {tooLarge});
                p.Expect(Form2->Memo1->toPlainText().isEmpty(), "the memo shows something");
                Form2->close();
                p.Expect(fs::file_size(h.dir() + "追加問題.txt") == uintmax_t(fits), "the idiom file was written");

                h.dialogs.told.clear();
                p.Expect(h.Close(), "the close did not complete");
                p.Told(h, {QStringLiteral("設定ファイル「Data/Settei.ini」に書き込めません。今回の設定は保存されません。\r") +
                           kNoMemory});
                p.Expect(fs::file_size(h.dir() + "Data/Settei.ini") == uintmax_t(kHuge), "the settings were replaced");
            }
            p.End();
        },
        testing::ExitedWithCode(0), "");
}

// A background whose picture does not fit: no background, and the player is told why.
TEST_F(OutOfMemory, BackgroundTooLargeForMemoryIsLeftOut)
{
    EXPECT_EXIT(
        {
            alarm(30);
            LimitAddressSpace(rlim_t(512) << 20);
            Problems p;
            {
                HarnessOptions o;
                o.prepare = [](const std::string& dir) { HugeBackground(dir + "Data/haikei.jpg"); };
                GameHarness h(o);
                p.Told(h, {QStringLiteral("背景の画像「Data/haikei.jpg」を読み込めません。背景なしで続けます。\r") +
                           kNoMemory});
                p.Expect(h->BackgroundTex.Width == 0, "a background was shown");
                h.StartGame(1);
                p.Expect(h->Waiting == 0, "no round runs");
            }
            p.End();
        },
        testing::ExitedWithCode(0), "");
}

// What a handler leaves unhandled is told in Japanese too, and the game goes on.
TEST_F(OutOfMemory, HandlersThatFailSayItInJapanese)
{
    GameHarness h;
    h.StartGame(1);
    const struct {
        const char* name;
        std::function<void()> fail;
        QString told;
    } cases[] = {
        {"outOfMemory", [] { throw std::bad_alloc(); }, QStringLiteral("メモリが足りないため、この操作を続けられません。")},
        {"libraryError", [] { throw std::length_error("basic_string::_M_create"); },
         QStringLiteral("予期しないエラーが発生したため、この操作を続けられません。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.dialogs.told.clear();
        // The font dialog is where the test may fail as it likes.
        h->SetFontDialogHook([&](TFont&) -> bool {
            c.fail();
            return false;
        });
        h->F1->Action()->trigger();
        ASSERT_EQ(h.dialogs.told.size(), 1u);
        EXPECT_EQ(h.dialogs.told[0], c.told);
        h.Frames(3);
        EXPECT_EQ(h->Jumper.Moving, 1);
    }
}
