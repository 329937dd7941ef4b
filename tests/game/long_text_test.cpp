// Meanings and readings from the player's files, however long: their textures hold no more
// than the picture can show, the pixels that show are those of the whole text, and the
// game's memory stays far below what a texture as wide as the text would take.
#include "harness.h"

#include "files.h"
#include "random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// Fields of /proc/self/status, in KiB.
long StatusKiB(const std::string& field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// From here on the peak resident size counts from the present size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string Repeat(const QString& unit, size_t bytes)
{
    const std::string u = ToAnsi(unit);
    std::string out;
    out.reserve(bytes + u.size());
    while (out.size() < bytes)
        out += u;
    return out;
}

const QString kIdiom = QStringLiteral("長文熟語");

enum class Source { UserFile, IniFile };

struct LongTextCase {
    const char* name;
    Source source;
    std::string meaning; // code page 932
    std::string reading;
};

void PrintTo(const LongTextCase& c, std::ostream* os) { *os << c.name; }

constexpr size_t kMegabyte = 1 << 20;

std::vector<LongTextCase> Cases()
{
    const std::string kanji = Repeat(QStringLiteral("長"), kMegabyte);
    const std::string reading = ToAnsi(QStringLiteral("ちょうぶんじゅくご"));
    return {
        {"userFileTwoLines", Source::UserFile, ToAnsi(QStringLiteral("心を一つのことに注いで、他のことに心を動かさないこと")),
         reading},
        {"userFileThreeHundredCharacters", Source::UserFile, Repeat(QStringLiteral("意味"), 600), reading},
        {"userFileMegabyte", Source::UserFile, kanji, Repeat(QStringLiteral("よみ"), kMegabyte)},
        {"userFileMegabyteHalfWidth", Source::UserFile, std::string(kMegabyte, 'a'), std::string(kMegabyte, 'b')},
        // Form feeds take no room and draw nothing.
        {"userFileMegabyteFormFeeds", Source::UserFile, "x" + std::string(kMegabyte, '\x0c'), reading},
        {"iniFileMegabyte", Source::IniFile, kanji, Repeat(QStringLiteral("よみ"), kMegabyte)},
    };
}

// A saved game of mode 1 whose question 0 is a user idiom, as the game writes it.
std::string RecordWithUserIdiom()
{
    GameHarness g;
    g.StartGame(1);
    g->CurSrcIdx[0] = -1;
    g->CurIdiom[0] = kIdiom;
    g->CurMeaning[0] = QStringLiteral("m");
    g->CurReading[0] = QStringLiteral("r");
    g->SaveGame(1);
    return ReadBytes(g.dir() + "Data/Mode1.dat");
}

HarnessOptions Prepared(const LongTextCase& c, const std::string& record)
{
    HarnessOptions o;
    o.prepare = [&c, record](const std::string& dir) {
        if (c.source == Source::UserFile) {
            std::string bytes;
            for (int i = 0; i < 15; ++i)
                bytes += "\r\n";
            WriteBytes(dir + "追加問題.txt", bytes + ToAnsi(kIdiom) + "\r\n" + c.meaning + "\r\n" + c.reading + "\r\n");
        } else {
            WriteBytes(dir + "Data/Mode1.dat", record);
            WriteBytes(dir + "Data/tuika.ini",
                       "[0]\r\nJukugo=" + ToAnsi(kIdiom) + "\r\nImi=" + c.meaning + "\r\nYomi=" + c.reading + "\r\n");
        }
    };
    return o;
}

// Mode 1, its first round on screen; question 0 the user idiom: drawn from the user's file,
// or continued from the saved game.
void Begin(GameHarness& h, Source source)
{
    h.dialogs.answers = {mrYes, source == Source::IniFile ? mrYes : mrNo};
    ASSERT_TRUE(h.FramesUntil([&] { return h->G1->Enabled(); }));
    if (source == Source::UserFile) {
        int32_t next = 0;
        // A user idiom whenever one is offered; otherwise the draws go round.
        SetRandomScript([&next](int32_t n) { return n == 4 ? 0 : next++ % n; });
        h->BtnRightClick();
        SetRandomScript(nullptr);
    }
    h.Frames(3);
}

// The text rendered whole, into a texture as wide as the text: what the picture showed
// of it before renderings were bounded.
void WholeText(const TSXTextWriter& w, const QString& text, TDGTexture& t)
{
    const AnsiString s = ToAnsi(text);
    const int extra = w.Font.Italic ? w.TextWidth("a") / 2 : 0;
    t.SetSize(uint32_t(w.TextWidth(s) + extra), uint32_t(w.TextHeight(s)));
    t.FillRect(Rect(0, 0, int32_t(t.TexWidth), int32_t(t.TexHeight)), 0x00FFFFFFu, false);
    w.TextOut(0, 0, s, t);
}

// The texture shows what the whole text shows across the picture's width, and is no wider
// than the picture and a margin.
void ExpectShownAsWhole(const TForm1& f, const TDGTexture& tex, const QString& text, const char* what)
{
    SCOPED_TRACE(what);
    constexpr uint32_t kPicture = 560, kMaxWidth = 2 * kPicture;
    // Well past the picture's width in any font, and cheap to render whole.
    const QString start = text.left(200);
    TDGTexture whole;
    WholeText(*f.FInfoWriter, start, whole);
    ASSERT_EQ(tex.Height, whole.Height);
    EXPECT_LE(tex.Width, kMaxWidth);
    if (start.size() == text.size() && ToAnsi(text).size() <= 256) {
        EXPECT_EQ(tex.Width, whole.Width);
    } else {
        EXPECT_GE(tex.Width, std::min(whole.Width, kPicture));
    }
    const uint32_t columns = std::min({tex.Width, whole.Width, kPicture});
    int differing = 0;
    for (uint32_t y = 0; y < tex.Height; ++y)
        for (uint32_t x = 0; x < columns; ++x)
            differing += tex.Pixel(x, y) != whole.Pixel(x, y);
    EXPECT_EQ(differing, 0);
}

class LongText : public testing::TestWithParam<LongTextCase> {};

} // namespace

TEST_P(LongText, RendersNoMoreThanThePictureShows)
{
    const LongTextCase& c = GetParam();
    const std::string record = c.source == Source::IniFile ? RecordWithUserIdiom() : std::string();
    const long before = StatusKiB("VmRSS");
    ResetPeak();
    {
        GameHarness h(Prepared(c, record));
        Begin(h, c.source);
        TForm1& f = h.form();
        ASSERT_EQ(f.CurSrcIdx[0], -1);
        ASSERT_EQ(f.CurIdiom[0], kIdiom);
        ASSERT_EQ(ToAnsi(f.CurMeaning[0]), c.meaning);
        ASSERT_EQ(ToAnsi(f.CurReading[0]), c.reading);

        auto expectBounded = [&](const char* when) {
            SCOPED_TRACE(when);
            ExpectShownAsWhole(f, f.MeaningTex[0], f.MeaningLine[0], "first meaning line");
            if (!f.MeaningLine[1].isEmpty())
                ExpectShownAsWhole(f, f.MeaningTex[1], f.MeaningLine[1], "second meaning line");
            ExpectShownAsWhole(f, f.ReadingTex[0], f.CurReading[0], "reading");
        };
        expectBounded("question drawn");
        // Shown, as after a right answer, and drawn.
        f.ShowMeaning[0] = f.ShowReading[0] = 1;
        h.Frames(2);
        // A new font renders them again.
        f.SetFontDialogHook([](TFont&) { return true; });
        f.F1Click();
        expectBounded("font changed");
    }
    // A megabyte of text takes some megabytes as text; textures as wide as the text took
    // gigabytes.
    const long peak = StatusKiB("VmHWM");
    ASSERT_GT(before, 0);
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak - before, 128 * 1024) << "peak " << peak << " KiB, before " << before << " KiB";
}

INSTANTIATE_TEST_SUITE_P(Files, LongText, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });
