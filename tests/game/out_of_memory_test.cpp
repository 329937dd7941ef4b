// When memory runs out: the player is told in Japanese which file could not be read and
// that memory was short, and the game goes on. Each case runs in a child whose address
// space is limited to a little more than it uses, with files whose bytes (or pictures) are
// far larger than that (sparse files cost the disk nothing), or in one whose operator new
// refuses blocks from a size on, where memory must run out at a given step.
#include "child_checks.h"
#include "play_support.h"

#include "ansi.h"
#include "form2.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <new>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// While a test sets it, every block asked of operator new from this size on is refused:
// memory that runs out at a size of the test's choosing, whatever the machine has.
std::atomic<size_t> gRefusedFrom{SIZE_MAX};

} // namespace

void* operator new(std::size_t size)
{
    if (size >= gRefusedFrom.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    for (;;) {
        if (void* p = std::malloc(size == 0 ? 1 : size))
            return p;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

namespace {

// Bytes the program holds from malloc now.
int64_t InUse()
{
    const struct mallinfo2 m = mallinfo2();
    return int64_t(m.uordblks + m.hblkhd);
}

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

// Memory that runs out part way through the player's idioms, once the idiom and meaning
// tables have taken their room: they give it back, and the window holds no more than one
// with no idioms of the player's.
TEST_F(OutOfMemory, IdiomTablesGiveTheirMemoryBack)
{
    EXPECT_EXIT(
        {
            alarm(30);
            Problems p;
            int64_t before = 0;
            HarnessOptions plain;
            plain.beforeCreate = [&](GameHarness&) { before = InUse(); };
            int64_t plainGrowth = 0;
            {
                GameHarness h(plain);
                plainGrowth = InUse() - before;
            }
            // The file's 28 MiB and the meanings' 16 MiB are given; the readings' 40 MiB are not.
            constexpr size_t kMiB = size_t(1) << 20;
            HarnessOptions o;
            o.prepare = [](const std::string& dir) {
                std::string bytes;
                for (int i = 0; i < 15; ++i)
                    bytes += "header\r\n";
                bytes += ToAnsi(QStringLiteral("東西南北")) + "\r\n" + std::string(8 * kMiB, 'm') + "\r\n" +
                         std::string(20 * kMiB, 'r') + "\r\n";
                WriteBytes(dir + "追加問題.txt", bytes);
            };
            o.beforeCreate = [&](GameHarness&) {
                before = InUse();
                gRefusedFrom = 32 * kMiB;
            };
            GameHarness h(o);
            gRefusedFrom = SIZE_MAX;
            const int64_t kept = InUse() - before - plainGrowth;
            p.Told(h, {QStringLiteral("「追加問題.txt」を読み込めません。追加した四文字言葉は出題されません。\r") +
                       kNoMemory});
            p.Expect(h->UserCount == 0, "idioms were taken");
            p.Expect(kept < int64_t(8 * kMiB), "the window holds " + std::to_string(kept / int64_t(kMiB)) +
                                                   " MiB more than one without the player's idioms");
            h.StartGame(0);
            p.Expect(h->Waiting == 0, "no round runs");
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
