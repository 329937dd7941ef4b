// The saved-game files: the 744-byte record, its reading at start-up, its writing, and
// the user idioms of a saved round in "Data/tuika.ini".
#include "files.h"
#include "harness.h"
#include "permissions.h"

#include "dialogs.h"
#include "folderlock.h"
#include "inifile.h"

#include <QFile>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Copies the object as raw bytes, reserved bytes included, so comparisons see more than the named
// fields. This works as a picture of the file because the fields follow each other without a gap,
// which FieldOffsets below pins down.
std::string RecordBytes(const TSaveRecord& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

// Reads the four bytes from the highest down, so the result is the little-endian value whatever
// the byte order of the host: 04 03 02 01 gives 0x01020304. An offset too near the end makes at()
// throw instead of reading past the string.
int32_t Int32At(const std::string& bytes, size_t offset)
{
    uint32_t v = 0;
    // The uint8_t cast keeps a byte of 0x80 or more from being sign-extended and flooding the
    // higher bits of v.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(bytes.at(offset + size_t(i)));
    return int32_t(v);
}

// Repeatable filler in which byte i depends on i and salt but not on size, so a shorter pattern is
// a prefix of a longer one with the same salt. The reading tests rely on that. Salt 0 starts 11,
// 48, 85; salt 1 starts at 112, so the files of the two modes cannot be mistaken for each other.
std::string Pattern(size_t size, int salt)
{
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = char((i * 37 + 11 + size_t(salt) * 101) & 0xFF);
    return s;
}

// dir() is joined without a separator, so it has to end in a slash.
std::string SaveFile(const GameHarness& h, int mode) { return h.dir() + "Data/Mode" + std::to_string(mode) + ".dat"; }

// Names in the folder, for comparing before and after a save. Directory iteration has no fixed
// order, hence the sort; without it equal folders could compare unequal.
std::vector<std::string> DataFolder(const GameHarness& h)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(h.dir() + "Data"))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// --- The record --------------------------------------------------------------------

struct FieldLayout {
    const char* name;
    // The layout the file format demands, written out by hand.
    size_t offset, size;
    // What the compiler made of the struct, filled in by FIELD.
    size_t actualOffset, actualSize;
};

// Pairs the expected numbers with offsetof and sizeof of the same member, and turns the member's
// name into the text shown on a mismatch. sizeof(type::name) needs no object.
#define FIELD(type, name, offset, size) {#name, offset, size, offsetof(type, name), sizeof(type::name)}

TEST(SaveRecord, FieldOffsets)
{
    // In each struct a field's offset is the previous offset plus the previous size, so hidden
    // padding would show up as a mismatch. Arrays are given whole: Tile is 8 sprites of 28 bytes,
    // 224, and Apple is 10 of 16 bytes, 160. The last field ends at 732 + 12 = 744, the record
    // size checked below.
    const FieldLayout fields[] = {
        FIELD(TSaveRecord, Jumper, 0, 28),
        FIELD(TSaveRecord, StepInterval, 28, 4),
        FIELD(TSaveRecord, Tile, 32, 224),
        FIELD(TSaveRecord, CurSrcIdx, 256, 8),
        FIELD(TSaveRecord, UsedBuiltin, 264, 170),
        FIELD(TSaveRecord, Reserved434, 434, 2),
        FIELD(TSaveRecord, UsedBuiltinCount, 436, 4),
        FIELD(TSaveRecord, PickEnabled, 440, 1),
        FIELD(TSaveRecord, Reserved441, 441, 3),
        FIELD(TSaveRecord, TargetBarrel, 444, 4),
        FIELD(TSaveRecord, AnsCount, 448, 4),
        FIELD(TSaveRecord, AnsBarrel, 452, 16),
        FIELD(TSaveRecord, AnsCheckDone, 468, 1),
        FIELD(TSaveRecord, ShowMeaning, 469, 2),
        FIELD(TSaveRecord, ShowReading, 471, 2),
        FIELD(TSaveRecord, IdiomDone, 473, 2),
        FIELD(TSaveRecord, Reserved475, 475, 1),
        FIELD(TSaveRecord, Solved, 476, 4),
        FIELD(TSaveRecord, Wrong, 480, 4),
        FIELD(TSaveRecord, WrongAt, 484, 12),
        FIELD(TSaveRecord, Score, 496, 4),
        FIELD(TSaveRecord, ScoreAt, 500, 12),
        FIELD(TSaveRecord, RoundScore, 512, 4),
        FIELD(TSaveRecord, BestScore, 516, 4),
        FIELD(TSaveRecord, RoundOver, 520, 1),
        FIELD(TSaveRecord, Reserved521, 521, 3),
        FIELD(TSaveRecord, ConsecWrong, 524, 4),
        FIELD(TSaveRecord, Misses, 528, 4),
        FIELD(TSaveRecord, HintUsed, 532, 1),
        FIELD(TSaveRecord, GameOver, 533, 1),
        FIELD(TSaveRecord, Cleared, 534, 1),
        FIELD(TSaveRecord, Bonus, 535, 1),
        FIELD(TSaveRecord, BonusTile, 536, 4),
        FIELD(TSaveRecord, Paused, 540, 1),
        FIELD(TSaveRecord, SavedTileVisible, 541, 8),
        FIELD(TSaveRecord, SavedShowMeaning, 549, 2),
        FIELD(TSaveRecord, Reserved551, 551, 1),
        FIELD(TSaveRecord, Mode, 552, 4),
        FIELD(TSaveRecord, Jumps, 556, 4),
        FIELD(TSaveRecord, Perfects, 560, 4),
        FIELD(TSaveRecord, Apple, 564, 160),
        FIELD(TSaveRecord, AppleCount, 724, 4),
        FIELD(TSaveRecord, ForcedBarrel, 728, 4),
        FIELD(TSaveRecord, ApplesAt, 732, 12),
        FIELD(TSprite, X, 0, 4),
        FIELD(TSprite, Y, 4, 4),
        FIELD(TSprite, VX, 8, 4),
        FIELD(TSprite, VY, 12, 4),
        FIELD(TSprite, Visible, 16, 1),
        FIELD(TSprite, Moving, 17, 1),
        FIELD(TSprite, Reserved, 18, 2),
        FIELD(TSprite, DirLeft, 20, 4),
        FIELD(TSprite, AnsIdx, 24, 4),
        FIELD(TApple, X, 0, 4),
        FIELD(TApple, Y, 4, 4),
        FIELD(TApple, BarrelIdx, 8, 4),
        FIELD(TApple, Active, 12, 1),
        FIELD(TApple, Reserved, 13, 3),
    };
    // EXPECT rather than ASSERT, so one shifted field also lists the later fields it pushed along.
    for (const FieldLayout& f : fields) {
        EXPECT_EQ(f.actualOffset, f.offset) << f.name;
        EXPECT_EQ(f.actualSize, f.size) << f.name;
    }
    EXPECT_EQ(sizeof(TSaveRecord), 744u);
    EXPECT_EQ(sizeof(TSprite), 28u);
    EXPECT_EQ(sizeof(TApple), 16u);
}

#undef FIELD

// The file is the record's image: little-endian integers, one-byte flags, reserved
// bytes 0; the next start reads it back byte for byte.
TEST(SaveRecord, FileHoldsTheImageByteForByte)
{
    GameHarness h;
    h.StartGame(1);
    TForm1& f = h.form();
    // Four different bytes, so a swapped byte order cannot go unnoticed; the negative values
    // further down do the same for the sign.
    f.Score = 0x01020304;
    f.TargetBarrel = -1;
    f.CurSrcIdx[0] = 7;
    // 169 is the last index of the 170-entry UsedBuiltin. Setting the first and last elements of
    // the arrays catches a wrong length as well as a wrong start.
    f.CurSrcIdx[1] = 169;
    f.UsedBuiltin[0] = 1;
    f.UsedBuiltin[169] = 1;
    f.Tile[7].AnsIdx = 6;
    f.Tile[7].DirLeft = 0x0A0B0C0D;
    // The apple is reset as a whole before two of its fields are set, so its other fields do not
    // depend on what the round had put there.
    f.Apple[9] = TApple{};
    f.Apple[9].BarrelIdx = 7;
    f.Apple[9].Active = 1;
    f.ApplesAt[2] = 9;
    f.Perfects = -1;
    f.Jumper.X = -300;
    f.SavedShowMeaning[1] = 1;
    f.SaveGame(1);

    const std::string bytes = ReadBytes(SaveFile(h, 1));
    ASSERT_EQ(bytes.size(), 744u);
    // The file must match the image kept in memory, and that image must have been refreshed from
    // the live fields, which the literal checks after this line establish.
    EXPECT_EQ(bytes, RecordBytes(f.Save[1]));
    EXPECT_EQ(bytes.substr(496, 4), std::string("\x04\x03\x02\x01", 4));
    // Offsets inside arrays are base + index * element size + field offset. Tile[7].DirLeft is at
    // 32 + 7 * 28 + 20 = 248, Apple[9].BarrelIdx at 564 + 9 * 16 + 8 = 716, and ApplesAt[2] at 732
    // + 2 * 4 = 740.
    struct {
        size_t offset;
        int32_t value;
    } ints[] = {{0, -300},  {444, -1},          {256, 7}, {260, 169}, {32 + 7 * 28 + 20, 0x0A0B0C0D},
                {32 + 7 * 28 + 24, 6}, {564 + 9 * 16 + 8, 7}, {740, 9}, {560, -1}, {552, 1}};
    for (auto [offset, value] : ints)
        EXPECT_EQ(Int32At(bytes, offset), value) << offset;
    // UsedBuiltin[0] is at 264 and UsedBuiltin[169] at 264 + 169 = 433, the last byte before
    // Reserved434.
    EXPECT_EQ(uint8_t(bytes[264]), 1);
    EXPECT_EQ(uint8_t(bytes[433]), 1);
    EXPECT_EQ(uint8_t(bytes[564 + 9 * 16 + 12]), 1);
    EXPECT_EQ(uint8_t(bytes[550]), 1);
    // Outside the records, then inside the jumper, the tiles and the apples.
    std::vector<size_t> reserved = {434, 435, 441, 442, 443, 475, 521, 522, 523, 551, 18, 19};
    // Bytes 18 and 19 of each sprite. The jumper's pair is already in the list because it sits at
    // offset 0; the last tile adds 32 + 7 * 28 + 18 = 246 and 247.
    for (size_t t = 0; t < 8; ++t)
        for (size_t b : {18, 19})
            reserved.push_back(32 + t * 28 + b);
    // Bytes 13 to 15 of each apple; the last one reached is 564 + 9 * 16 + 15 = 723, just before
    // AppleCount at 724.
    for (size_t a = 0; a < 10; ++a)
        for (size_t b : {13, 14, 15})
            reserved.push_back(564 + a * 16 + b);
    for (size_t offset : reserved)
        EXPECT_EQ(bytes[offset], '\0') << offset;

    // Starting again in the same folder makes the game read the file it has just written, closing
    // the round trip.
    h.Restart();
    EXPECT_EQ(RecordBytes(h->Save[1]), bytes);
}

// --- Reading at start-up -------------------------------------------------------------

struct ReadCase {
    const char* name;
    // Indexed by mode. 0 and -1 are different cases: an empty file exists, a missing one does not.
    int size[2]; // -1: no file
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class SaveFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(SaveFileRead, ImageTakesTheLeadingBytes)
{
    const ReadCase& c = GetParam();
    HarnessOptions o;
    // The files are put in place through the prepare hook because the images are read at start-up,
    // so writing them after the harness is built would be too late.
    o.prepare = [&](const std::string& dir) {
        for (int n = 0; n < 2; ++n)
            if (c.size[n] >= 0)
                WriteBytes(dir + "Data/Mode" + std::to_string(n) + ".dat", Pattern(size_t(c.size[n]), n));
    };
    GameHarness h(o);
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        // A size of -1 is clamped to 0 and one of 1000 to 744. Filling up with zeros then gives
        // the whole image: a 100-byte file yields its 100 bytes and 644 zeros, a missing file 744
        // zeros.
        std::string expected = Pattern(size_t(std::clamp(c.size[n], 0, 744)), n);
        expected.resize(744, '\0');
        EXPECT_EQ(RecordBytes(h->Save[n]), expected);
        // Reading never changes the file.
        if (c.size[n] >= 0) {
            EXPECT_EQ(ReadBytes(SaveFile(h, n)), Pattern(size_t(c.size[n]), n));
        }
    }
    // Missing, short and overlong files are all accepted without a message; being told is kept for
    // files that cannot be read.
    EXPECT_TRUE(h.dialogs.told.empty());
}

INSTANTIATE_TEST_SUITE_P(SaveFiles, SaveFileRead,
                         ::testing::Values(ReadCase{"BothMissing", {-1, -1}}, ReadCase{"Mode0Empty", {0, -1}},
                                           ReadCase{"OneByteAndMissing", {1, -1}},
                                           ReadCase{"ShortAndOneShort", {100, 743}},
                                           ReadCase{"BothWhole", {744, 744}}, ReadCase{"Mode1Long", {-1, 1000}},
                                           ReadCase{"LongAndEmpty", {1000, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Continuing is offered for a file that exists, even an empty one, and not without it.
TEST(SaveFiles, ContinueOfferedOnlyWhenTheFileExists)
{
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        HarnessOptions o;
        // The same preparation serves both rounds of the loop: mode 0 has an empty file, mode 1
        // none, so only the mode started differs.
        o.prepare = [](const std::string& dir) { WriteBytes(dir + "Data/Mode0.dat", ""); };
        GameHarness h(o);
        h.StartGame(mode);
        const QString cont = QStringLiteral("以前の続きからゲームを始めますか？");
        // Searches all the questions asked, so the result does not depend on whether starting a
        // game asks others before or after this one.
        const bool asked = std::find(h.dialogs.asked.begin(), h.dialogs.asked.end(), cont) != h.dialogs.asked.end();
        EXPECT_EQ(asked, mode == 0);
        EXPECT_EQ(h->Save[1].BestScore, 0);
    }
}

// A saved-game file that exists but cannot be read: the start goes on, the player is
// told, and that mode starts afresh with its file left alone.
struct UnreadableSave {
    const char* name;
    // Puts the unreadable thing at the given path; it runs inside the prepare hook, before the
    // game starts.
    std::function<void(const std::string& path)> make;
    QString reason;  // the system's reason the player is given
};

void PrintTo(const UnreadableSave& c, std::ostream* os) { *os << c.name; }

class UnreadableSaveFile : public ::testing::TestWithParam<UnreadableSave> {};

// Opening alone proves too little: /proc/self/mem opens but fails on reading. So one byte is read
// as well; read() gives -1 on an error, while 0 bytes from an empty file still counts as readable.
bool Readable(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    char c;
    return f.read(&c, 1) >= 0;
}

TEST_P(UnreadableSaveFile, StartGoesOnAndThePlayerIsTold)
{
    const UnreadableSave& c = GetParam();
    // Declared before the harness, so it is in force while the prepare hook tests the file and
    // while the game starts, and it is released after the harness is gone.
    const FilePermissionsHold hold;
    // Starts as true so that the ASSERT below also fails if the prepare hook never ran.
    bool readable = true;
    HarnessOptions o;
    o.prepare = [&](const std::string& dir) {
        const std::string path = dir + "Data/Mode0.dat";
        c.make(path);
        // The result is carried out of the lambda because a failing ASSERT in there would leave
        // just the lambda, not the test.
        readable = Readable(path);
    };
    GameHarness h(o);
    ASSERT_FALSE(readable) << "the file stays readable";
    ASSERT_EQ(h.dialogs.told.size(), 1u);
    // The reason follows the fixed text after a carriage return, so this checks both the wording
    // and that the right system error was passed on.
    EXPECT_EQ(h.dialogs.told[0],
              QStringLiteral("「Data/Mode0.dat」を開けません。このモードは最初から始まります。\r") + c.reason);
    EXPECT_EQ(RecordBytes(h->Save[0]), std::string(744, '\0'));
    EXPECT_TRUE(h->StartupDone());
    h.StartGame(0);
    EXPECT_EQ(h.dialogs.asked.size(), 1u) << "no continue question for mode 0";
    EXPECT_EQ(h->Waiting, 0);
    // exists() follows a symbolic link and would judge its target, so the link itself is looked at
    // first. A file without permissions still exists, as looking it up needs rights on the folder
    // and not on the file.
    EXPECT_TRUE(fs::is_symlink(SaveFile(h, 0)) || fs::exists(SaveFile(h, 0)));
}

INSTANTIATE_TEST_SUITE_P(SaveFiles, UnreadableSaveFile,
                         ::testing::Values(UnreadableSave{"NoPermission",
                                                          [](const std::string& p) {
                                                              WriteBytes(p, Pattern(744, 0));
                                                              // Taken away after the writing, since the file could
                                                              // not be opened for writing afterwards.
                                                              fs::permissions(p, fs::perms::none);
                                                          },
                                                          QStringLiteral("アクセスが拒否されました。")},
                                           // A regular file whose read fails, for root too.
                                           UnreadableSave{"ReadFails",
                                                          [](const std::string& p) {
                                                              // Opening the link works, but reading at offset 0
                                                              // asks for the process's memory at address 0, which
                                                              // is not mapped, so the read gives an input/output
                                                              // error.
                                                              fs::create_symlink("/proc/self/mem", p);
                                                          },
                                                          QStringLiteral("入出力エラーが発生しました。")}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Writing ------------------------------------------------------------------------

// A round of mode 0 under way, started from a 1000-byte file of mode 0.
struct SavedRound {
    SavedRound()
        : h([] {
              HarnessOptions o;
              o.prepare = [](const std::string& dir) { WriteBytes(dir + "Data/Mode0.dat", Pattern(1000, 0)); };
              return o;
          }())
    {
        h.StartGame(0);
    }
    GameHarness h;
};

TEST(SaveFiles, SaveWrites744BytesOverALongerFile)
{
    SavedRound r;
    GameHarness& h = r.h;
    // Bytes the save should not touch are compared with this pattern in half-open ranges. 564 to
    // 744 takes in the apples, AppleCount, ForcedBarrel and ApplesAt; 556 to 560 is Jumps.
    const std::string old = Pattern(1000, 0);
    const std::vector<std::string> before = DataFolder(h);
    h->Score = 1234;
    h->SaveGame(0);
    const std::string bytes = ReadBytes(SaveFile(h, 0));
    ASSERT_EQ(bytes.size(), 744u);
    EXPECT_EQ(bytes, RecordBytes(h->Save[0]));
    EXPECT_EQ(Int32At(bytes, 496), 1234);
    EXPECT_EQ(Int32At(bytes, 552), 0);
    // A save of mode 0 leaves the mode-1 fields and the reserved bytes as the image held
    // them: here the old file's.
    for (auto [from, to] : std::vector<std::pair<size_t, size_t>>{
             {556, 560}, {564, 744}, {434, 436}, {441, 444}, {475, 476}, {521, 524}, {551, 552}})
        EXPECT_EQ(bytes.substr(from, to - from), old.substr(from, to - from)) << from;
    // The same names as before means no temporary file was left in the folder.
    EXPECT_EQ(DataFolder(h), before);
}

// The new file is written beside the old and renamed over it: another link to the old
// file keeps the old bytes, and nothing is left beside it.
TEST(SaveFiles, SaveGoesThroughAFileBesideTheOld)
{
    SavedRound r;
    GameHarness& h = r.h;
    const std::vector<std::string> before = DataFolder(h);
    // A hard link shares the old file's content, so writing in place would change it too, while a
    // rename only gives the name Mode0.dat to a new file. The link lies outside Data so that the
    // folder comparison below is not disturbed.
    fs::create_hard_link(SaveFile(h, 0), h.dir() + "old-link");
    h->SaveGame(0);
    EXPECT_EQ(ReadBytes(h.dir() + "old-link"), Pattern(1000, 0));
    EXPECT_EQ(ReadBytes(SaveFile(h, 0)).size(), 744u);
    EXPECT_EQ(DataFolder(h), before);
}

// A failed save (through the menu) is reported, keeps the old file whole and leaves the
// image and the saved mark as they were.
struct WriteFailure {
    const char* name;
    // Makes writing fail; false when it cannot here.
    std::function<bool(GameHarness&)> begin;
    // Undoes begin. It is also called when begin returned false, so it has to cope with a failure
    // that was only half set up.
    std::function<void(GameHarness&)> end;
};

void PrintTo(const WriteFailure& c, std::ostream* os) { *os << c.name; }

class FailedSave : public ::testing::TestWithParam<WriteFailure> {};

TEST_P(FailedSave, ReportedAndNothingLost)
{
    const WriteFailure& c = GetParam();
    SavedRound r;
    GameHarness& h = r.h;
    // Taken before the score changes. The live score of 4321 must not reach the image through a
    // save that failed.
    const std::string image = RecordBytes(h->Save[0]);
    const std::vector<std::string> before = DataFolder(h);
    h->Score = 4321;
    ASSERT_EQ(h->SavedFlag, 0);
    // Drops anything told earlier, because exactly one message is expected from the failing save.
    h.dialogs.told.clear();
    // The yes answers the question the menu item asks before it saves.
    h.dialogs.answers = {mrYes};
    {
        // The block limits the hold to the failing save, so the checks and the second save below
        // run without it.
        const FilePermissionsHold hold;
        const bool stopped = c.begin(h);
        if (stopped)
            h->S2->Action()->trigger();
        // Comes before the ASSERT, which returns from the test at once: a read-only folder or a
        // 100-byte file limit left in force would spoil the tests that follow.
        c.end(h);
        ASSERT_TRUE(stopped) << "writing cannot be stopped here";
    }
    ASSERT_FALSE(h.dialogs.asked.empty());
    EXPECT_TRUE(h.dialogs.asked.back().startsWith(QStringLiteral("ゲームを保存しますか？")));
    ASSERT_EQ(h.dialogs.told.size(), 1u);
    EXPECT_TRUE(h.dialogs.told[0].contains(QStringLiteral("Mode0.dat"))) << h.dialogs.told[0].toStdString();
    EXPECT_EQ(h->SavedFlag, 0);
    EXPECT_EQ(ReadBytes(SaveFile(h, 0)), Pattern(1000, 0));
    EXPECT_EQ(DataFolder(h), before);
    EXPECT_EQ(RecordBytes(h->Save[0]), image);
    // The game goes on, and the next save succeeds.
    h.dialogs.answers = {mrYes};
    h->S2->Action()->trigger();
    EXPECT_EQ(h->SavedFlag, 1);
    // 4321 at offset 496, the Score field, shows that the second save took the live state that the
    // failed one could not store.
    EXPECT_EQ(Int32At(ReadBytes(SaveFile(h, 0)), 496), 4321);
}

// begin and end are separate lambdas without captures, so the old limit and the old signal handler
// pass between them through these two globals.
rlimit g_fsize;
void (*g_xfsz)(int);

INSTANTIATE_TEST_SUITE_P(
    SaveFiles, FailedSave,
    ::testing::Values(
        WriteFailure{"ReadOnlyDataFolder",
                     [](GameHarness& h) {
                         // Without write permission on the folder no file can be created or
                         // renamed in it. Read and execute stay, so it can still be listed and
                         // Mode0.dat still opened.
                         fs::permissions(h.dir() + "Data", fs::perms::owner_read | fs::perms::owner_exec |
                                                               fs::perms::group_read | fs::perms::group_exec);
                         const std::string probe = h.dir() + "Data/probe";
                         QFile f(QString::fromStdString(probe));
                         // Some users, such as root, can write despite the permissions. Then the
                         // probe file is removed and false returned, so the test stops with its
                         // message instead of judging a save that was able to succeed.
                         if (f.open(QIODevice::WriteOnly)) {
                             f.close();
                             fs::remove(probe);
                             return false;
                         }
                         return true;
                     },
                     [](GameHarness& h) { fs::permissions(h.dir() + "Data", fs::perms::owner_all); }},
        // The disk takes only the first 100 bytes of any file.
        WriteFailure{"WriteCutShort",
                     [](GameHarness&) {
                         getrlimit(RLIMIT_FSIZE, &g_fsize);
                         // By default SIGXFSZ ends the process. With it ignored, a write past the
                         // limit fails with an error the game can report, so this must come before
                         // the limit is lowered.
                         g_xfsz = std::signal(SIGXFSZ, SIG_IGN);
                         rlimit small = g_fsize;
                         // Only the soft limit is lowered. The hard limit stays, which lets end
                         // raise the soft one again without special rights. 100 bytes is less than
                         // a record's 744, so the save is cut short.
                         small.rlim_cur = 100;
                         return setrlimit(RLIMIT_FSIZE, &small) == 0;
                     },
                     [](GameHarness&) {
                         // The limit goes back first, so there is no moment at which the small
                         // limit is in force with the old signal handling.
                         setrlimit(RLIMIT_FSIZE, &g_fsize);
                         std::signal(SIGXFSZ, g_xfsz);
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- "Data/tuika.ini" ----------------------------------------------------------------

std::string Crlf(std::initializer_list<QString> lines)
{
    std::string out;
    for (const QString& l : lines)
        out += ToAnsi(l) + "\r\n";
    return out;
}

struct IniWriteCase {
    const char* name;
    // Indexed by slot: true where the question is the player's own idiom, whose section the save
    // must write.
    bool user[2];
    std::string before; // empty: no file
    std::string after;  // empty: no file
};

void PrintTo(const IniWriteCase& c, std::ostream* os) { *os << c.name; }

// Idiom, meaning and reading, indexed by slot. They are stored under the keys Jukugo, Imi and
// Yomi, in that order.
const QString J[2] = {QStringLiteral("甲乙丙丁"), QStringLiteral("春夏秋冬")};
const QString I[2] = {QStringLiteral("順番の名前"), QStringLiteral("四つの季節")};
const QString Y[2] = {QStringLiteral("こうおつへいてい"), QStringLiteral("しゅんかしゅうとう")};

std::vector<IniWriteCase> IniWriteCases()
{
    // Holds both sections, so a case that saves one slot also shows that the other section
    // survives with its place and text unchanged.
    const std::string older = Crlf({QStringLiteral("[0]"), QStringLiteral("Jukugo=古古古古"),
                                    QStringLiteral("Imi=古い意味"), QStringLiteral("Yomi=ふるい"),
                                    QStringLiteral("[1]"), QStringLiteral("Jukugo=旧旧旧旧"),
                                    QStringLiteral("Imi=旧い意味"), QStringLiteral("Yomi=きゅう")});
    return {
        {"Slot0NewFile", {true, false}, "",
         Crlf({"[0]", "Jukugo=" + J[0], "Imi=" + I[0], "Yomi=" + Y[0]})},
        {"Slot1NewFile", {false, true}, "",
         Crlf({"[1]", "Jukugo=" + J[1], "Imi=" + I[1], "Yomi=" + Y[1]})},
        {"BothSlotsNewFile", {true, true}, "",
         Crlf({"[0]", "Jukugo=" + J[0], "Imi=" + I[0], "Yomi=" + Y[0], "[1]", "Jukugo=" + J[1], "Imi=" + I[1],
               "Yomi=" + Y[1]})},
        {"NoUserSlotNoFile", {false, false}, "", ""},
        {"NoUserSlotFileUntouched", {false, false}, older, older},
        {"BuiltinSlotKeepsItsSection", {false, true}, older,
         Crlf({QStringLiteral("[0]"), QStringLiteral("Jukugo=古古古古"), QStringLiteral("Imi=古い意味"),
               QStringLiteral("Yomi=ふるい"), "[1]", "Jukugo=" + J[1], "Imi=" + I[1], "Yomi=" + Y[1]})},
        {"UserSlotReplacedInPlace", {true, false}, older,
         Crlf({"[0]", "Jukugo=" + J[0], "Imi=" + I[0], "Yomi=" + Y[0], QStringLiteral("[1]"),
               QStringLiteral("Jukugo=旧旧旧旧"), QStringLiteral("Imi=旧い意味"), QStringLiteral("Yomi=きゅう")})},
    };
}

// Each case is combined with both modes, 7 * 2 = 14 tests, as the ini file should come out the
// same whichever mode saves.
class TuikaIniWrite : public ::testing::TestWithParam<std::tuple<IniWriteCase, int>> {};

TEST_P(TuikaIniWrite, SaveWritesTheUserSlots)
{
    const auto& [c, mode] = GetParam();
    GameHarness h;
    h.StartGame(mode);
    const std::string ini = h.dir() + "Data/tuika.ini";
    if (!c.before.empty())
        WriteBytes(ini, c.before);
    for (int k = 0; k < 2; ++k) {
        if (c.user[k]) {
            // -1 marks a slot as holding a user idiom, and the three texts then come from the Cur
            // fields. Slots not marked keep the built-in index StartGame chose, and the save must
            // write no section for them.
            h->CurSrcIdx[k] = -1;
            h->CurIdiom[k] = J[k];
            h->CurMeaning[k] = I[k];
            h->CurReading[k] = Y[k];
        }
    }
    h->SaveGame(mode);
    if (c.after.empty()) {
        EXPECT_FALSE(fs::exists(ini));
    } else {
        EXPECT_EQ(ReadBytes(ini), c.after);
    }
    // 256 and 260 are the two elements of CurSrcIdx in the record: the -1 goes into Mode0.dat or
    // Mode1.dat, while the text it stands for goes into tuika.ini.
    EXPECT_EQ(Int32At(ReadBytes(SaveFile(h, mode)), 256), h->CurSrcIdx[0]);
    EXPECT_EQ(Int32At(ReadBytes(SaveFile(h, mode)), 260), h->CurSrcIdx[1]);
}

INSTANTIATE_TEST_SUITE_P(SaveFiles, TuikaIniWrite, ::testing::Combine(::testing::ValuesIn(IniWriteCases()),
                                                                       ::testing::Values(0, 1)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "Mode" +
                                    std::to_string(std::get<1>(info.param));
                         });

// The sections are the question slots, shared by both modes: the last save of a slot by
// either mode is what loading either mode's game finds there.
TEST(SaveFiles, TuikaSectionsAreSharedByTheModes)
{
    GameHarness h;
    h.StartGame(1);
    const std::string ini = h.dir() + "Data/tuika.ini";
    h->CurSrcIdx[0] = -1;
    h->CurIdiom[0] = J[0];
    h->CurMeaning[0] = I[0];
    h->CurReading[0] = Y[0];
    h->SaveGame(1);
    // Switches the running game over by hand, so the same slot 0 is saved a second time, now by
    // mode 0 and with other texts.
    h->Mode = 0;
    h->CurIdiom[0] = J[1];
    h->CurMeaning[0] = I[1];
    h->CurReading[0] = Y[1];
    h->SaveGame(0);
    // One section only: the second save replaced the first one's [0] instead of adding another.
    EXPECT_EQ(ReadBytes(ini), Crlf({"[0]", "Jukugo=" + J[1], "Imi=" + I[1], "Yomi=" + Y[1]}));

    // Emptied so that the text checked below can have come only from loading.
    h->CurIdiom[0].clear();
    ASSERT_TRUE(h->LoadGame(1));
    EXPECT_EQ(h->Mode, 1);
    EXPECT_EQ(h->CurSrcIdx[0], -1);
    EXPECT_EQ(h->CurIdiom[0], J[1]);
    EXPECT_EQ(h->CurMeaning[0], I[1]);
    EXPECT_EQ(h->CurReading[0], Y[1]);
}

// What loading finds for a user-idiom slot when the file, the section or a key is missing.
struct IniReadCase {
    const char* name;
    const char* content; // nullptr: no file
    // The slot marked as a user idiom before loading, not necessarily the section that content
    // holds.
    int slot;
    QString idiom, meaning, reading;
};

void PrintTo(const IniReadCase& c, std::ostream* os) { *os << c.name; }

class TuikaIniRead : public ::testing::TestWithParam<IniReadCase> {};

// What loading gives for each missing key by itself: with only Jukugo present, the idiom comes
// from the file, and the meaning and reading from here.
const QString kDefIdiom = QStringLiteral("餃子定食");
const QString kDefMeaning = QStringLiteral("食堂のメニューの一つ");
const QString kDefReading = QStringLiteral("ぎょうざていしょく");

TEST_P(TuikaIniRead, LoadTakesTheSlotsSectionOrTheDefaults)
{
    const IniReadCase& c = GetParam();
    GameHarness h;
    h.StartGame(0);
    // Fills the image of mode 0 from a round of built-in idioms. Such a save writes no ini file,
    // which the ASSERT below makes sure of, so the case decides alone what is there.
    h->SaveGame(0);
    const std::string ini = h.dir() + "Data/tuika.ini";
    ASSERT_FALSE(fs::exists(ini));
    if (c.content)
        WriteBytes(ini, ToAnsi(QString::fromUtf8(c.content)));
    // Changed in memory, not in Mode0.dat: LoadGame starts from the image, so the slot comes back
    // as -1 although the file on disk still holds a built-in index.
    h->Save[0].CurSrcIdx[c.slot] = -1;
    // The other slot stays built-in; its idiom must still come from the Idioms table and not from
    // the ini file.
    const int32_t other = h->Save[0].CurSrcIdx[1 - c.slot];
    ASSERT_TRUE(h->LoadGame(0));
    EXPECT_EQ(h->CurSrcIdx[c.slot], -1);
    EXPECT_EQ(h->CurIdiom[c.slot], c.idiom);
    EXPECT_EQ(h->CurMeaning[c.slot], c.meaning);
    EXPECT_EQ(h->CurReading[c.slot], c.reading);
    EXPECT_EQ(h->CurIdiom[1 - c.slot], h->Idioms[other]);
    // Not among the user idioms: it joins them, already asked.
    ASSERT_EQ(h->UserCount, 1);
    EXPECT_EQ(h->UserIdioms.at(0), c.idiom);
    EXPECT_EQ(h->UserMeanings.at(0), c.meaning);
    EXPECT_EQ(h->UserReadings.at(0), c.reading);
    EXPECT_EQ(h->UsedUser.at(0), 1);
    EXPECT_EQ(h->UsedUserCount, 1);
    if (c.content) {
        EXPECT_EQ(ReadBytes(ini), ToAnsi(QString::fromUtf8(c.content))) << "loading never writes";
    }
}

INSTANTIATE_TEST_SUITE_P(
    SaveFiles, TuikaIniRead,
    ::testing::Values(
        IniReadCase{"NoFile", nullptr, 0, kDefIdiom, kDefMeaning, kDefReading},
        IniReadCase{"EmptyFile", "", 1, kDefIdiom, kDefMeaning, kDefReading},
        IniReadCase{"OtherSlotsSectionOnly", "[0]\r\nJukugo=甲乙丙丁\r\nImi=意味\r\nYomi=よみ\r\n", 1, kDefIdiom,
                    kDefMeaning, kDefReading},
        IniReadCase{"IdiomKeyOnly", "[1]\r\nJukugo=甲乙丙丁\r\n", 1, QStringLiteral("甲乙丙丁"), kDefMeaning,
                    kDefReading},
        IniReadCase{"ReadingMissing", "[0]\r\nJukugo=甲乙丙丁\r\nImi=順番の名前\r\n", 0, QStringLiteral("甲乙丙丁"),
                    QStringLiteral("順番の名前"), kDefReading},
        IniReadCase{"AllThree", "[1]\r\nYomi=こうおつ\r\nImi=順番の名前\r\nJukugo=甲乙丙丁\r\n", 1,
                    QStringLiteral("甲乙丙丁"), QStringLiteral("順番の名前"), QStringLiteral("こうおつ")}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A saved game of mode 0 whose question 1 is the player's idiom, in a running game.
void SaveWithTheIdiomInSlot1(GameHarness& h)
{
    // The save comes first so that the image describes a real round; then slot 1 is marked in the
    // image alone. No tuika.ini is written, which leaves each caller free to put its own obstacle
    // there.
    h.StartGame(0);
    h->SaveGame(0);
    h->Save[0].CurSrcIdx[1] = -1;
}

// Ends in a carriage return because the specific reason is appended to it.
const QString kContinueRefused = QStringLiteral("「Data/Mode0.dat」に保存されたゲームを続きから始められません。\r");

} // namespace

// A tuika.ini that is there but cannot be read is not taken for a missing one: continuing
// says why, with the system's reason, and that mode starts afresh instead of continuing with
// a stand-in idiom; the saved game is continued whole once the file can be read.
TEST(SaveFiles, TuikaIniThatCannotBeReadIsTold)
{
    const struct {
        const char* name;
        std::function<void(const std::string& path)> make;
        QString reason;
    } cases[] = {
        {"noPermission",
         [](const std::string& p) {
             WriteBytes(p, "[1]\r\nJukugo=" + ToAnsi(QStringLiteral("甲乙丙丁")) + "\r\n");
             fs::permissions(p, fs::perms::none);
         },
         QStringLiteral("アクセスが拒否されました。")},
        {"readFails", [](const std::string& p) { fs::create_symlink("/proc/self/mem", p); },
         QStringLiteral("入出力エラーが発生しました。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameHarness h;
        SaveWithTheIdiomInSlot1(h);
        const std::string ini = h.dir() + "Data/tuika.ini";
        c.make(ini);
        h.dialogs.told.clear();
        {
            // Covers just the load that must fail. Clearing away the file and loading again happen
            // after it is released.
            const FilePermissionsHold hold;
            EXPECT_FALSE(h->LoadGame(0));
        }
        // Compares the whole list, so a second message would fail as well as a wrong one. The text
        // has three parts: the refusal, the file at fault and the system's reason.
        EXPECT_EQ(h.dialogs.told,
                  std::vector<QString>{kContinueRefused + QStringLiteral("「Data/tuika.ini」を読み込めません。\r") + c.reason});
        EXPECT_EQ(h->UserCount, 0) << "a stand-in idiom joined the player's";
        // Removes the name itself; for the symbolic link the target is not touched. The image in
        // memory still marks slot 1, so the second load needs no new save.
        fs::remove(ini);
        WriteBytes(ini, "[1]\r\nJukugo=" + ToAnsi(QStringLiteral("甲乙丙丁")) + "\r\n");
        h.dialogs.told.clear();
        EXPECT_TRUE(h->LoadGame(0));
        EXPECT_EQ(h->CurIdiom[1], QStringLiteral("甲乙丙丁"));
        EXPECT_EQ(h.dialogs.told, std::vector<QString>{});
    }
}

// Where the undo file of a save belongs stands something that is no file: saves and loads
// of the player's idioms fail, naming it, and leave it as it is.
TEST(SaveFiles, UndoPlaceThatIsNoFileStopsSavesAndLoadsOfThePlayersIdioms)
{
    GameHarness h;
    SaveWithTheIdiomInSlot1(h);
    const std::string undo = h.dir() + "Data/tuika.ini.undo";
    // A folder stands for anything at that path that is not a regular file.
    fs::create_directory(undo);
    const QString named = QStringLiteral("「Data/tuika.ini.undo」を読み込めません。\r通常のファイルではありません。");
    h.dialogs.told.clear();
    EXPECT_FALSE(h->LoadGame(0));
    EXPECT_EQ(h.dialogs.told, std::vector<QString>{kContinueRefused + named});
    // The refused load left the earlier round running, so slot 0 is marked here to make the coming
    // save one that has a user idiom to write.
    h->CurSrcIdx[0] = -1;
    h->SavedFlag = 0;
    // Triggering a disabled QAction does nothing, so without this the save might not be tried at
    // all.
    h->S2->SetEnabled(true);
    h.dialogs.told.clear();
    h.dialogs.answers = {mrYes};
    h->S2->Action()->trigger();
    EXPECT_EQ(h.dialogs.told, std::vector<QString>{QStringLiteral("ゲームを保存できません。") + named});
    EXPECT_EQ(h->SavedFlag, 0);
    // The save stopped before it created the ini file, so no new idiom text stands without its
    // record.
    EXPECT_FALSE(fs::exists(h.dir() + "Data/tuika.ini"));
    EXPECT_TRUE(fs::is_directory(undo));
}

namespace {

// Whether another copy of the game could take the lock of the Data folder now.
bool AnotherCopyMayLock(const std::string& dir)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(FolderLock(dir + "Data", 0).Busy() ? 1 : 0);
    // If waitpid fills in nothing, -1 does not count as a normal exit, so the answer is false and
    // not a mistaken yes.
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// Whatever stops a continue or a save, the player is told only once the lock of the Data
// folder is let go: a second copy never waits on a box this one shows.
TEST(SaveFiles, LockIsLetGoBeforeThePlayerIsTold)
{
    const struct {
        const char* name;
        std::function<void(const std::string& dir)> make;
        bool save; // also tried: a save of the player's idioms
    } cases[] = {
        {"tuika.ini a folder", [](const std::string& dir) { fs::create_directory(dir + "Data/tuika.ini"); }, false},
        {"tuika.ini unreadable",
         [](const std::string& dir) {
             WriteBytes(dir + "Data/tuika.ini", "[1]\r\n");
             fs::permissions(dir + "Data/tuika.ini", fs::perms::none);
         },
         false},
        {"the undo file's place a folder",
         [](const std::string& dir) { fs::create_directory(dir + "Data/tuika.ini.undo"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameHarness h;
        SaveWithTheIdiomInSlot1(h);
        c.make(h.dir());
        std::vector<bool> mayLock;
        // Runs at the moment a message is shown, which is the only time the answer matters; asking
        // after LoadGame returned would not tell whether the lock was still held during the
        // message.
        h.dialogs.onTell = [&](const QString&) { mayLock.push_back(AnotherCopyMayLock(h.dir())); };
        {
            const FilePermissionsHold hold;
            EXPECT_FALSE(h->LoadGame(0));
            if (c.save) {
                h->CurSrcIdx[0] = -1;
                h->SavedFlag = 0;
                h->S2->SetEnabled(true);
                h.dialogs.answers = {mrYes};
                h->S2->Action()->trigger();
                EXPECT_EQ(h->SavedFlag, 0);
            }
        }
        // The callback refers to mayLock, which is destroyed before the harness, so it is taken
        // off before the scope ends.
        h.dialogs.onTell = nullptr;
        // The length counts the messages: one for the refused load, and a second where a save was
        // tried too. All entries must be true, so a message that did not appear fails just as one
        // shown under the lock does.
        EXPECT_EQ(mayLock, std::vector<bool>(c.save ? 2 : 1, true));
    }
}

