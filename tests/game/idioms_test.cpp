// The player's idiom file "追加問題.txt", read at start-up, and the file we ship.
#include "files.h"
#include "harness.h"
#include "permissions.h"
#include "play_support.h"
#include "readfile.h"

#include "textfile.h"

#include <QFile>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

namespace fs = std::filesystem;

namespace {

const char* const kUserFile = "追加問題.txt";

struct Entry {
    QString idiom, meaning, reading;
    bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& e, std::ostream* os)
{
    *os << "{" << e.idiom.toStdString() << " / " << e.meaning.toStdString() << " / " << e.reading.toStdString()
        << "}";
}

// Header lines that would pass as records, so that reading them shows.
std::vector<QString> Header(int lines) { return std::vector<QString>(size_t(lines), QStringLiteral("見出見出")); }

std::string FileBytes(const std::vector<QString>& lines, const std::string& eol, bool finalBreak)
{
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out += ToAnsi(lines[i]);
        if (i + 1 < lines.size() || finalBreak)
            out += eol;
    }
    return out;
}

std::vector<Entry> UserEntries(const TForm1& f)
{
    std::vector<Entry> out;
    for (size_t i = 0; i < f.UserIdioms.size() && i < f.UserMeanings.size() && i < f.UserReadings.size(); ++i)
        out.push_back({f.UserIdioms[i], f.UserMeanings[i], f.UserReadings[i]});
    return out;
}

// What every load leaves: four tables of UserCount entries, nothing asked yet.
void ExpectFreshUserTables(const TForm1& f, size_t count)
{
    EXPECT_EQ(f.UserCount, int32_t(count));
    EXPECT_EQ(f.UserIdioms.size(), count);
    EXPECT_EQ(f.UserMeanings.size(), count);
    EXPECT_EQ(f.UserReadings.size(), count);
    EXPECT_EQ(f.UsedUser.size(), count);
    EXPECT_EQ(f.UsedUserCount, 0);
    for (uint8_t used : f.UsedUser)
        EXPECT_EQ(used, 0);
}

HarnessOptions WithUserFile(std::string bytes)
{
    HarnessOptions o;
    o.prepare = [bytes = std::move(bytes)](const std::string& dir) { WriteBytes(dir + kUserFile, bytes); };
    return o;
}

const Entry A{QStringLiteral("一二三四"), QStringLiteral("数の始まり"), QStringLiteral("いちにさんし")};
const Entry B{QStringLiteral("甲乙丙丁"), QStringLiteral("順番の名前"), QStringLiteral("こうおつへいてい")};

std::vector<QString> Lines(std::initializer_list<Entry> entries)
{
    std::vector<QString> out;
    for (const Entry& e : entries)
        out.insert(out.end(), {e.idiom, e.meaning, e.reading});
    return out;
}

struct UserFileCase {
    const char* name;
    std::vector<QString> body; // the lines after the header
    std::vector<Entry> expected;
    int headerLines = 15;
    std::string eol = "\r\n";
    bool finalBreak = true;
};

void PrintTo(const UserFileCase& c, std::ostream* os) { *os << c.name; }

std::vector<UserFileCase> UserFileCases()
{
    const QString kanji4 = QStringLiteral("一二三四");
    const QString long60 = QString(60, QChar(u'長'));
    const std::vector<QString> grid = {QStringLiteral("一二三四"), QStringLiteral("五六七八"),
                                       QStringLiteral("九十百千"), QStringLiteral("甲乙丙丁"),
                                       QStringLiteral("春夏秋冬"), QStringLiteral("東西南北")};
    auto entry = [&](int a, int b, int c) { return Entry{grid[size_t(a)], grid[size_t(b)], grid[size_t(c)]}; };
    std::vector<UserFileCase> cases = {
        {"HeaderOnly", {}, {}},
        {"SeventeenLinesIdiomAndMeaning", {A.idiom, A.meaning}, {}},
        {"EighteenLinesOneRecord", Lines({A}), {A}},
        {"NineteenLinesLastIgnored", {A.idiom, A.meaning, A.reading, B.idiom}, {A}},
        {"TwentyLinesLastTwoIgnored", {A.idiom, A.meaning, A.reading, B.idiom, B.meaning}, {A}},
        {"RecordsKeepFileOrder", Lines({B, A}), {B, A}},
        {"RepeatedRecordTakenTwice", Lines({A, A}), {A, A}},
        {"ThreeCharacterIdiomSkipped", {QStringLiteral("一二三"), A.meaning, A.reading, B.idiom, B.meaning, B.reading},
         {B}},
        {"FiveCharacterIdiomSkipped",
         {QStringLiteral("一二三四五"), A.meaning, A.reading, B.idiom, B.meaning, B.reading},
         {B}},
        // Lengths count characters after conversion, not bytes: "一二" is four bytes.
        {"TwoKanjiInFourBytesSkipped", {QStringLiteral("一二"), A.meaning, A.reading, B.idiom, B.meaning, B.reading},
         {B}},
        {"HalfWidthCharactersCountOne",
         {QStringLiteral("ｱｲｳｴ"), QStringLiteral("半角カナ"), QStringLiteral("あいうえ"), QStringLiteral("Ab四c"),
          QStringLiteral("混じり"), QStringLiteral("Yomi")},
         {{QStringLiteral("ｱｲｳｴ"), QStringLiteral("半角カナ"), QStringLiteral("あいうえ")},
          {QStringLiteral("Ab四c"), QStringLiteral("混じり"), QStringLiteral("Yomi")}}},
        {"AnyLengthOfMeaningAnyReading", {kanji4, long60, QStringLiteral("ヨミ 123")},
         {{kanji4, long60, QStringLiteral("ヨミ 123")}}},
        // The empty line pushes B one line down: ["", B.idiom, B.meaning] fails, then B's
        // reading is judged as an idiom, C's idiom as a meaning, C's meaning as a reading.
        {"EmptyLineShiftsGrouping",
         {A.idiom, A.meaning, A.reading, QString(), B.idiom, B.meaning, QStringLiteral("よみよみ"),
          QStringLiteral("春夏秋冬"), QStringLiteral("四季"), QStringLiteral("しゅんかしゅうとう")},
         {A, {QStringLiteral("よみよみ"), QStringLiteral("春夏秋冬"), QStringLiteral("四季")}}},
        {"LoneBlanksAndEmptyLinesReject",
         {kanji4, QStringLiteral(" "), A.reading,  //
          kanji4, QStringLiteral("　"), A.reading, //
          kanji4, QString(), A.reading,            //
          kanji4, A.meaning, QStringLiteral(" "),  //
          kanji4, A.meaning, QStringLiteral("　"), //
          kanji4, A.meaning, QString(),            //
          B.idiom, B.meaning, B.reading},
         {B}},
        {"OtherBlanksTakenUnchanged",
         {kanji4, QStringLiteral("  "), A.reading,                      //
          kanji4, QStringLiteral("　　"), A.reading,                    //
          kanji4, QStringLiteral(" 意味 "), QStringLiteral("　よみ"),   //
          QStringLiteral("    "), A.meaning, A.reading,                 //
          QStringLiteral("　　　　"), QStringLiteral(" \t"), A.reading, //
          QStringLiteral(" 一二三"), A.meaning, A.reading},
         {{kanji4, QStringLiteral("  "), A.reading},
          {kanji4, QStringLiteral("　　"), A.reading},
          {kanji4, QStringLiteral(" 意味 "), QStringLiteral("　よみ")},
          {QStringLiteral("    "), A.meaning, A.reading},
          {QStringLiteral("　　　　"), QStringLiteral(" \t"), A.reading},
          {QStringLiteral(" 一二三"), A.meaning, A.reading}}},
        {"BuiltinIdiomIsAUserEntryOfItsOwn",
         {QStringLiteral("一石二鳥"), QStringLiteral("自分の意味"), QStringLiteral("じぶんのよみ")},
         {{QStringLiteral("一石二鳥"), QStringLiteral("自分の意味"), QStringLiteral("じぶんのよみ")}}},
        {"LineEndCR", Lines({A, B}), {A, B}, 15, "\r"},
        {"LineEndLF", Lines({A, B}), {A, B}, 15, "\n"},
        {"LineEndCRLF", Lines({A, B}), {A, B}, 15, "\r\n"},
        {"NoFinalBreakCR", Lines({A, B}), {A, B}, 15, "\r", false},
        {"NoFinalBreakLF", Lines({A, B}), {A, B}, 15, "\n", false},
        {"NoFinalBreakCRLF", Lines({A, B}), {A, B}, 15, "\r\n", false},
        // A second break at the end is one more (empty) line, left over after the records.
        {"ExtraEmptyLastLine", {A.idiom, A.meaning, A.reading, QString()}, {A}},
        {"HeaderOf15", grid, {entry(0, 1, 2), entry(3, 4, 5)}},
        {"HeaderOf14ShiftsUp", grid, {entry(1, 2, 3)}, 14},
        {"HeaderOf16ShiftsDown", grid, {{QStringLiteral("見出見出"), grid[0], grid[1]}, entry(2, 3, 4)}, 16},
    };
    return cases;
}

class UserFileFormat : public ::testing::TestWithParam<UserFileCase> {};

TEST_P(UserFileFormat, ReadAtStartUp)
{
    const UserFileCase& c = GetParam();
    std::vector<QString> lines = Header(c.headerLines);
    lines.insert(lines.end(), c.body.begin(), c.body.end());
    GameHarness h(WithUserFile(FileBytes(lines, c.eol, c.finalBreak)));
    EXPECT_EQ(UserEntries(h.form()), c.expected);
    ExpectFreshUserTables(h.form(), c.expected.size());
    // A well-formed file is no reason to tell the player anything.
    EXPECT_TRUE(h.dialogs.told.empty());
    // The built-in table stays as it is, whatever the file repeats.
    EXPECT_EQ(h->Idioms[118], QStringLiteral("一石二鳥"));
    EXPECT_EQ(h->Readings[118], QStringLiteral("いっせきにちょう"));
}

INSTANTIATE_TEST_SUITE_P(Idioms, UserFileFormat, ::testing::ValuesIn(UserFileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines are cut in the file's bytes before anything is converted, so that a stray byte
// never takes a line end with it, and each pair of CR and LF in the wrong order is two
// line ends. Words of four characters on every line show where the lines fall.
TEST(UserIdioms, LinesEndInTheBytesWhateverCharactersTheyHold)
{
    const std::string w1 = ToAnsi(QStringLiteral("一二三四")), w2 = ToAnsi(QStringLiteral("五六七八")),
                      w3 = ToAnsi(QStringLiteral("九十百千")), w4 = ToAnsi(QStringLiteral("甲乙丙丁")),
                      w5 = ToAnsi(QStringLiteral("春夏秋冬"));
    const QString W1 = FromAnsi(w1), W2 = FromAnsi(w2), W3 = FromAnsi(w3), W4 = FromAnsi(w4), W5 = FromAnsi(w5);
    const QString bad = QString(QChar(0xFFFD));
    struct Case {
        const char* name;
        std::string body;
        std::vector<Entry> expected;
    };
    const Case cases[] = {
        {"CR CR LF is two line ends", w1 + "\r\r\n" + w2 + "\r\n" + w3 + "\r\n" + w4 + "\r\n" + w5 + "\r\n",
         {{W3, W4, W5}}},
        {"LF CR is two line ends", w1 + "\n\r" + w2 + "\n" + w3 + "\n" + w4 + "\n" + w5 + "\n", {{W3, W4, W5}}},
        {"a lead byte before CR LF", w1 + "\r\n" + w2 + "\x82\r\n" + w3 + "\r\n", {{W1, W2 + bad, W3}}},
        {"a lead byte before a lone CR", w1 + "\r" + w2 + "\r" + w3 + "\x9F\r" + w4, {{W1, W2, W3 + bad}}},
        {"a lead byte before LF", w1 + "\n" + w2 + "\xE0\n" + w3, {{W1, W2 + bad, W3}}},
        {"a lead byte at the very end", w1 + "\n" + w2 + "\n" + w3 + "\x82", {{W1, W2, W3 + bad}}},
        {"NUL bytes are characters", std::string("a\0b\0", 4) + "\r\n" + std::string("\0", 1) + "\r\n" + w3 + "\r\n",
         {{QString::fromUtf16(u"a\0b\0", 4), QString(QChar(0)), W3}}},
        {"a line of nine bytes is no idiom", w1 + "a\r\n" + w2 + "\r\n" + w3 + "\r\n" + w4 + "\r\n" + w5 + "\r\n" +
                                                  w1 + "\r\n",
         {{W4, W5, W1}}},
        {"half a blank is no blank", w1 + "\r\n\x81\r\n" + w3 + "\r\n" + w1 + "\r\n" + w2 + "\r\n\x81\x40 \r\n",
         {{W1, bad, W3}, {W1, W2, QStringLiteral("　 ")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameHarness h(WithUserFile(FileBytes(Header(15), "\r\n", true) + c.body));
        EXPECT_EQ(UserEntries(h.form()), c.expected);
        ExpectFreshUserTables(h.form(), c.expected.size());
        EXPECT_TRUE(h.dialogs.told.empty());
    }
}

TEST(UserIdioms, NoFileMeansNoUserIdioms)
{
    GameHarness h;
    ASSERT_FALSE(fs::exists(h.dir() + kUserFile));
    ExpectFreshUserTables(h.form(), 0);
    EXPECT_TRUE(h.dialogs.told.empty());
    EXPECT_EQ(h->Idioms[0], QStringLiteral("挙措進退"));
    EXPECT_EQ(h->Idioms[169], QStringLiteral("晴耕雨読"));
}

TEST(UserIdioms, EmptyFileMeansNoUserIdioms)
{
    GameHarness h(WithUserFile(""));
    ExpectFreshUserTables(h.form(), 0);
    EXPECT_TRUE(h.dialogs.told.empty());
}

// Damaged bytes (no line structure, NULs, stray lead bytes) are read like any text.
TEST(UserIdioms, GarbageBytesNeverCrash)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 gen(seed);
        std::string bytes(4096, '\0');
        for (char& c : bytes)
            c = char(gen() % 5 == 0 ? (gen() % 2 ? '\r' : '\n') : gen());
        GameHarness h(WithUserFile(bytes));
        const size_t n = h->UserIdioms.size();
        ExpectFreshUserTables(h.form(), n);
        for (const QString& idiom : h->UserIdioms)
            EXPECT_EQ(idiom.size(), 4);
        h.StartGame(0);
        for (const TSprite& t : h->Tile)
            EXPECT_EQ(t.Visible, 1);
    }
}

// Tiles take their characters back from the code page, so an idiom read from bytes that are
// no character of it (a replacement character, given back as '?') could never be answered:
// such a record is passed over like any other bad record. The line as the text window writes
// it back ('?' in place of the bytes) is a record like any other, and so are the single
// bytes that only Windows gives characters of their own.
struct AnswerCase {
    const char* name;
    std::string idiomLine;
    bool taken;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class UnconvertibleIdiom : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(UnconvertibleIdiom, AskedOnlyWhenItCanBeAnswered)
{
    const AnswerCase& c = GetParam();
    const std::string record = c.idiomLine + "\r\n" + ToAnsi(A.meaning) + "\r\n" + ToAnsi(A.reading) + "\r\n";
    GameHarness h(WithUserFile(FileBytes(Header(15), "\r\n", true) + record));
    const QString idiom = FromAnsi(c.idiomLine);
    ASSERT_EQ(idiom.size(), 4);
    const std::vector<Entry> taken = {{idiom, A.meaning, A.reading}};
    EXPECT_EQ(UserEntries(h.form()), c.taken ? taken : std::vector<Entry>());

    // The user set whenever it has an idiom left; every other draw at random.
    std::mt19937 gen(15);
    SetRandomScript([&](int32_t n) { return n == 4 ? 0 : int32_t(gen() % uint32_t(n)); });
    h.StartGame(0);
    if (c.taken) {
        EXPECT_EQ(h->CurSrcIdx[0], -1);
        EXPECT_EQ(h->CurIdiom[0], idiom);
    } else {
        EXPECT_GE(h->CurSrcIdx[0], 0);
        EXPECT_GE(h->CurSrcIdx[1], 0);
    }
    // The first idiom's characters in their order are its right answer.
    play::Player player(h);
    EXPECT_TRUE(player.CollectIdiomInOrder(0));
    SetRandomScript(nullptr);
    EXPECT_EQ(h->Solved, 1);
    EXPECT_EQ(h->Wrong, 0);
    EXPECT_EQ(h->IdiomDone[0], 1);
}

INSTANTIATE_TEST_SUITE_P(
    Idioms, UnconvertibleIdiom,
    ::testing::Values(AnswerCase{"trailByteOutsideItsRange", "\x81\x20" "ABC", false},
                      AnswerCase{"pairTheCodePageLacks", "A\x85\x40" "BC", false},
                      AnswerCase{"leadByteAtTheEnd", "ABC\x9F", false},
                      AnswerCase{"writtenBackByTheTextWindow", "?ABC", true},
                      AnswerCase{"singleBytesOfWindows", "\x80\xA0\xFD\xFF", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The check refuses nothing the game writes itself: records of any four characters, written
// as the text window writes the file ('?' for a character outside the code page), are all
// taken as they read back; and each goes through the INI file of a saved game unchanged.
TEST(UserIdioms, EveryRecordTheGameWritesIsTakenAndSaved)
{
    std::mt19937 gen(2110);
    const std::vector<std::pair<char16_t, char16_t>> ranges = {
        {0x21, 0x7E},     {0x80, 0xFF},     {0x3041, 0x30FF}, {0x4E00, 0x9FFF}, {0xFF61, 0xFF9F},
        {0xE000, 0xE757}, {0xF8F0, 0xF8F3}, {0xAC00, 0xD7A3}, {0x2100, 0x22FF}, {0xFF01, 0xFF5E}};
    std::vector<QString> lines = Header(15);
    std::vector<Entry> expected;
    for (int r = 0; r < 120; ++r) {
        QString idiom;
        for (int i = 0; i < 4; ++i) {
            const auto& range = ranges[gen() % ranges.size()];
            idiom += QChar(char16_t(range.first + gen() % (range.second - range.first + 1)));
        }
        lines.insert(lines.end(), {idiom, A.meaning, A.reading});
        expected.push_back({FromAnsi(ToAnsi(idiom)), A.meaning, A.reading});
    }
    GameHarness h(WithUserFile(FileBytes(lines, "\r\n", true)));
    ASSERT_EQ(UserEntries(h.form()), expected);
    h.StartGame(0);
    TForm1& f = h.form();
    for (size_t e = 0; e + 1 < expected.size(); e += 2) {
        for (int k = 0; k < 2; ++k) {
            f.CurSrcIdx[k] = -1;
            f.CurIdiom[k] = expected[e + size_t(k)].idiom;
        }
        f.SaveGame(0);
        for (int k = 0; k < 2; ++k)
            f.CurIdiom[k].clear();
        ASSERT_TRUE(f.LoadGame(0));
        for (int k = 0; k < 2; ++k)
            ASSERT_EQ(f.CurIdiom[k], expected[e + size_t(k)].idiom) << e;
    }
    // Every one was found among the user's idioms: none was added.
    EXPECT_EQ(f.UserCount, int32_t(expected.size()));
}

// Something of that name that cannot be read, a file or a folder: the start-up goes on
// without user idioms and says why; the round plays from the built-in table.
struct UnreadableCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    // Whether the game really cannot read it here.
    std::function<bool(const std::string& path)> effective;
    QString reason;  // the system's reason the player is given
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class UnreadableUserFile : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(UnreadableUserFile, StartUpGoesOnAndThePlayerIsTold)
{
    const UnreadableCase& c = GetParam();
    const FilePermissionsHold hold;
    bool effective = false;
    HarnessOptions o;
    o.prepare = [&](const std::string& dir) {
        c.make(dir + kUserFile);
        effective = c.effective(dir + kUserFile);
    };
    GameHarness h(o);
    ASSERT_TRUE(effective) << "the file stays readable";
    ExpectFreshUserTables(h.form(), 0);
    ASSERT_EQ(h.dialogs.told.size(), 1u);
    EXPECT_EQ(h.dialogs.told[0],
              QStringLiteral("「追加問題.txt」を読み込めません。追加した四文字言葉は出題されません。\r") + c.reason);
    EXPECT_TRUE(h->StartupDone());
    h.StartGame(0);
    EXPECT_EQ(h->Waiting, 0);
    for (int k = 0; k < 2; ++k)
        EXPECT_GE(h->CurSrcIdx[k], 0);
    for (const TSprite& t : h->Tile)
        EXPECT_EQ(t.Visible, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Idioms, UnreadableUserFile,
    ::testing::Values(
        UnreadableCase{"NoPermission",
                       [](const std::string& p) {
                           WriteBytes(p, FileBytes(Header(15), "\r\n", true) + ToAnsi(A.idiom) + "\r\n" +
                                             ToAnsi(A.meaning) + "\r\n" + ToAnsi(A.reading) + "\r\n");
                           fs::permissions(p, fs::perms::none);
                       },
                       [](const std::string& p) {
                           std::string bytes;
                           int error;
                           return !ReadFileBytes(p, bytes, error);
                       },
                       QStringLiteral("アクセスが拒否されました。")},
        // A regular file whose read fails (address 0 is never mapped), for root too.
        UnreadableCase{"ReadFails", [](const std::string& p) { fs::create_symlink("/proc/self/mem", p); },
                       [](const std::string& p) {
                           std::string bytes;
                           int error;
                           return !ReadFileBytes(p, bytes, error);
                       },
                       QStringLiteral("入出力エラーが発生しました。")},
        // A folder of that name is no file it can read, and no file missing either.
        UnreadableCase{"Folder", [](const std::string& p) { fs::create_directory(p); },
                       [](const std::string& p) { return fs::is_directory(p); },
                       QStringLiteral("通常のファイルではありません。")}),
    [](const auto& info) { return std::string(info.param.name); });

// The file beside the executable explains the format in its 15 header lines and holds no
// record; a record added below the header is the first user idiom.
TEST(UserIdioms, ShippedFileIsAHeaderOfFifteenLines)
{
    const std::string shipped = BuiltDataDir() + "/../" + kUserFile;
    const std::string bytes = ReadBytes(shipped);
    ASSERT_FALSE(bytes.empty()) << shipped;

    // Code page 932, CR LF after every line, the last included, and nothing else.
    const std::vector<AnsiString> lines = SplitLines(bytes);
    ASSERT_EQ(lines.size(), 15u);
    std::string rebuilt;
    for (const AnsiString& l : lines) {
        EXPECT_EQ(FromAnsi(l).indexOf(QChar(0xFFFD)), -1) << l;
        rebuilt += l + "\r\n";
    }
    EXPECT_EQ(rebuilt, bytes);
    EXPECT_TRUE(FromAnsi(lines[0]).contains(QStringLiteral("追加問題")));

    {
        GameHarness h(WithUserFile(bytes));
        ExpectFreshUserTables(h.form(), 0);
        EXPECT_TRUE(h.dialogs.told.empty());
    }
    GameHarness h(WithUserFile(bytes + ToAnsi(A.idiom) + "\r\n" + ToAnsi(A.meaning) + "\r\n" + ToAnsi(A.reading) +
                               "\r\n"));
    EXPECT_EQ(UserEntries(h.form()), std::vector<Entry>{A});
}

} // namespace
