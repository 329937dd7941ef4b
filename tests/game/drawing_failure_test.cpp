// A picture that cannot be shown ends the program, at start-up or when first needed in
// play; first a message box tells the player the file, the picture and the reason.
#include "child_checks.h"
#include "harness.h"

#include "files.h"

#include "qdarc.h"
#include "qdawriter.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kEntries[] = {"taru.bmp",   "pyokuru0.bmp", "pyokuru1.bmp", "apple.bmp",    "title.bmp",
                                "rogo.bmp",   "miss.bmp",     "seikai.bmp",   "fuseikai.bmp", "kaiden.bmp",
                                "GO.bmp",     "10toppa.bmp",  "20toppa.bmp"};

// The built archive again, with one entry left out or its bytes changed.
void RewriteArchive(const std::string& dir, const std::function<bool(QDAEntryData&)>& keep)
{
    const std::string path = dir + "Data/data.qda";
    std::vector<QDAEntryData> entries;
    for (const char* name : kEntries) {
        QDAEntryData e{name, ExtractQDAFile(path, name)->Memory};
        if (keep(e))
            entries.push_back(std::move(e));
    }
    const std::vector<uint8_t> bytes = BuildQDAArchive(entries, true);
    WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

void Without(const std::string& dir, const std::string& entry)
{
    RewriteArchive(dir, [&](QDAEntryData& e) { return e.Name != entry; });
}

void Changed(const std::string& dir, const std::string& entry, const std::function<void(std::vector<uint8_t>&)>& change)
{
    RewriteArchive(dir, [&](QDAEntryData& e) {
        if (e.Name == entry)
            change(e.Data);
        return true;
    });
}

struct FailureCase {
    const char* name;
    std::function<void(const std::string& dir)> damage;
    // Play that first needs the picture; none when the start-up needs it.
    std::function<void(GameHarness&)> play;
    const char* entry;
    const char* reason; // part of the reason, as an extended regular expression
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

void GameOverByCancel(GameHarness& h)
{
    h.StartGame(0);
    h->ConsecWrong = 4;
    // Through the button, as the player gives up: the handler's failure ends the program.
    h->BtnCancel->Widget()->click();
}

std::vector<FailureCase> Cases()
{
    return {
        {"archiveMissing", [](const std::string& d) { std::remove((d + "Data/data.qda").c_str()); }, nullptr,
         "taru\\.bmp", "ファイルを開けません。ファイルまたはフォルダーが見つかりません。"},
        // A FIFO nobody writes would hold the start-up for ever; like a folder, it is no file
        // that can be read.
        {"archiveAFifo",
         [](const std::string& d) {
             std::remove((d + "Data/data.qda").c_str());
             mkfifo((d + "Data/data.qda").c_str(), 0644);
         },
         nullptr, "taru\\.bmp", "ファイルを開けません。通常のファイルではありません。"},
        {"archiveAFolder",
         [](const std::string& d) {
             std::remove((d + "Data/data.qda").c_str());
             mkdir((d + "Data/data.qda").c_str(), 0755);
         },
         nullptr, "taru\\.bmp", "ファイルを開けません。通常のファイルではありません。"},
        // A directory said to be far larger than memory, in a file as large (sparse).
        {"archiveDirectoryBeyondMemory",
         [](const std::string& d) {
             std::string header(256, '\0');
             header.replace(4, 4, "QDA0");
             header.replace(8, 4, "\xFF\xFF\xFF\x7F");
             WriteBytes(d + "Data/data.qda", header);
             std::filesystem::resize_file(d + "Data/data.qda", uintmax_t(3) << 30);
         },
         nullptr, "taru\\.bmp", "メモリが足りません。"},
        {"archiveHeaderBroken", [](const std::string& d) { WriteBytes(d + "Data/data.qda", std::string(300, 'x')); },
         nullptr, "taru\\.bmp", "QDAアーカイブとして扱えるデータではありません"},
        {"titleMissing", [](const std::string& d) { Without(d, "title.bmp"); }, nullptr, "title\\.bmp",
         "見つかりません"},
        {"barrelNotABitmap",
         [](const std::string& d) { Changed(d, "taru.bmp", [](auto& b) { b.assign(100, 'z'); }); }, nullptr,
         "taru\\.bmp", "BMP形式の画像ではありません"},
        {"appleOfNoWidth",
         [](const std::string& d) { Changed(d, "apple.bmp", [](auto& b) { std::fill(b.begin() + 18, b.begin() + 22, 0); }); },
         nullptr, "apple\\.bmp", "画像の大きさが正しくありません"},
        {"gameOverBannerMissing", [](const std::string& d) { Without(d, "GO.bmp"); }, GameOverByCancel, "GO\\.bmp",
         "見つかりません"},
    };
}

class DrawingFailure : public testing::TestWithParam<FailureCase> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

} // namespace

TEST_P(DrawingFailure, ThePlayerIsToldThenTheProgramEnds)
{
    const FailureCase& c = GetParam();
    HarnessOptions o;
    o.prepare = c.damage;
    // What the box says goes to standard error, where the dying process can still be heard.
    o.beforeCreate = [](GameHarness& g) {
        g.dialogs.onTell = [](const QString& text) {
            QString line = text;
            line.replace(QChar('\r'), QStringLiteral(" | "));
            std::fprintf(stderr, "told: %s\n", line.toUtf8().constData());
        };
    };
    const std::string told = std::string("told: 画像を表示できないため、ゲームを終了します。 \\|  \\| ファイル: [^|]*/Data/data\\.qda \\| 画像: ") +
                             c.entry + " \\| 理由: [^|]*" + c.reason;
    EXPECT_EXIT(
        {
            // A start-up that waits on its archive ends here instead.
            alarm(20);
            LimitAddressSpace(rlim_t(1) << 30);
            GameHarness h(o);
            if (c.play)
                c.play(h);
            std::fprintf(stderr, "still running\n");
            std::_Exit(0);
        },
        testing::ExitedWithCode(1), told);
}

INSTANTIATE_TEST_SUITE_P(Pictures, DrawingFailure, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });
