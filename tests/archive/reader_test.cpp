// Lookup, stored entries and the reader's failures, on archives laid out byte by byte.
#include "archive_util.h"
#include "qdarc.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace qdatest;

namespace {

const std::string kBadHeader = "QDAアーカイブとして扱えるデータではありません";

std::string NotFound(const std::string& utf8Id)
{
    return "アーカイブ内には指定されたID '" + utf8Id + "' を持つデータが見つかりません";
}

// The worked block: expands to "abab".
const std::vector<uint8_t> kAbab = Hex("FF 61 62 FE 02 00 00 00 80 80");

enum class Outcome { Bytes, QDAError, StreamError };

struct LookupCase {
    const char* Name;
    RawArchive Archive;
    std::string Id;
    Outcome Expect;
    std::vector<uint8_t> Bytes; // Outcome::Bytes: the entry; other outcomes: unused
    std::string Message;        // Outcome::QDAError: the exact message
};

RawEntry Entry(std::string name, std::vector<uint8_t> data) { return RawEntry{std::move(name), std::move(data), {}, {}, {}}; }

std::vector<LookupCase> LookupCases()
{
    std::vector<LookupCase> cases;
    auto two = [](uint32_t compressed = 0) {
        RawArchive a;
        a.Compressed = compressed;
        a.Entries = {Entry("Title.bmp", Bytes("title")), Entry("jumper_r.BMP", Bytes("jumper"))};
        return a;
    };

    cases.push_back({"ExactName", two(), "Title.bmp", Outcome::Bytes, Bytes("title"), ""});
    cases.push_back({"LetterCaseIgnored", two(), "tITLE.BMP", Outcome::Bytes, Bytes("title"), ""});
    cases.push_back({"SecondEntry", two(), "JUMPER_R.bmp", Outcome::Bytes, Bytes("jumper"), ""});
    cases.push_back({"MissingShowsIdAsPassed", two(), "Nothing.BMP", Outcome::QDAError, {}, NotFound("Nothing.BMP")});
    cases.push_back({"PrefixIsNoMatch", two(), "Title", Outcome::QDAError, {}, NotFound("Title")});
    cases.push_back({"LongerIsNoMatch", two(), "Title.bmp2", Outcome::QDAError, {}, NotFound("Title.bmp2")});
    cases.push_back({"EmptyId", two(), "", Outcome::QDAError, {}, NotFound("")});
    {
        // ア is 83 41 and ヂ is 83 61: lower-casing the second byte would make them equal.
        RawArchive a;
        a.Entries = {Entry("\x83\x61.bmp", Bytes("di")), Entry("\x83\x41.BMP", Bytes("a"))};
        cases.push_back({"ShiftJisTrailByteKeptAsIs", a, "\x83\x41.bmp", Outcome::Bytes, Bytes("a"), ""});
        cases.push_back({"ShiftJisIdInMessageAsUtf8", a, "\x83\x5a.bmp", Outcome::QDAError, {}, NotFound("セ.bmp")});
    }
    {
        // Half-width katakana are single bytes: the capital after one is lower-cased.
        RawArchive a;
        a.Entries = {Entry("\xb1z", Bytes("x"))};
        cases.push_back({"HalfWidthKanaThenLetter", a, "\xb1Z", Outcome::Bytes, Bytes("x"), ""});
    }
    {
        RawArchive a;
        a.Entries = {Entry("dup", Bytes("first")), Entry("DUP", Bytes("second"))};
        cases.push_back({"FirstOfDuplicates", a, "Dup", Outcome::Bytes, Bytes("first"), ""});
    }
    {
        RawArchive a;
        a.Entries = {Entry("dup", Bytes("first")), Entry("dup", Bytes("second"))};
        a.Entries[0].Offset = 0;
        cases.push_back({"OffsetZeroHidesLaterDuplicate", a, "dup", Outcome::QDAError, {}, NotFound("dup")});
    }
    {
        RawArchive a = two();
        a.Entries[0].Offset = 0;
        cases.push_back({"OffsetZeroIsMissing", a, "Title.bmp", Outcome::QDAError, {}, NotFound("Title.bmp")});
    }
    for (int32_t count : {0, -1, INT32_MIN}) {
        RawArchive a = two();
        a.Count = count;
        cases.push_back({count == 0 ? "CountZero" : count == -1 ? "CountMinusOne" : "CountMin", a, "Title.bmp",
                         Outcome::QDAError, {}, NotFound("Title.bmp")});
    }
    {
        RawArchive a = two();
        a.Count = 1;
        cases.push_back({"CountLimitsDirectory", a, "jumper_r.bmp", Outcome::QDAError, {}, NotFound("jumper_r.bmp")});
    }
    {
        // The file ends inside the second directory entry.
        RawArchive a = two();
        a.Count = 1000000;
        a.CutAt = 256 + 268 + 100;
        cases.push_back({"PartialEntryTakesNoPart", a, "jumper_r.bmp", Outcome::QDAError, {}, NotFound("jumper_r.bmp")});
        // Its data lay beyond the cut: a stored entry still comes back at full size.
        cases.push_back({"WholeEntryBeforeCutTakesPart", a, "Title.bmp", Outcome::Bytes, Bytes(std::string(5, '\0')), ""});
    }
    {
        RawArchive a = two();
        a.Count = 1000000;
        cases.push_back({"CountBeyondFileKeepsWholeEntries", a, "jumper_r.bmp", Outcome::Bytes, Bytes("jumper"), ""});
    }
    {
        RawArchive a;
        a.Entries = {Entry(std::string(256, 'N'), Bytes("full name"))};
        cases.push_back({"NameWithoutZeroByte", a, std::string(256, 'n'), Outcome::Bytes, Bytes("full name"), ""});
    }
    for (uint32_t flag : {0u, 2u, 0xFFFFFFFFu, 0x100u}) {
        RawArchive a = two(flag);
        cases.push_back({flag == 0 ? "CompressedZeroIsStored" : flag == 2 ? "CompressedTwoIsStored"
                         : flag == 0x100 ? "CompressedHighByteIsStored" : "CompressedAllOnesIsStored",
                         a, "title.bmp", Outcome::Bytes, Bytes("title"), ""});
    }
    {
        RawArchive a;
        a.Compressed = 1;
        a.Entries = {Entry("abab", kAbab)};
        a.Entries[0].Unpacked = 4;
        cases.push_back({"CompressedEntry", a, "ABAB", Outcome::Bytes, Bytes("abab"), ""});
        a.Entries[0].Unpacked = 6;
        cases.push_back({"CompressedTooFewBlocksFillsZero", a, "abab", Outcome::Bytes, Bytes(std::string("abab\0\0", 6)), ""});
        a.Entries[0].Unpacked = 3;
        cases.push_back({"CompressedLargerThanUnpackedSize", a, "abab", Outcome::QDAError, {}, ""});
        a.Entries[0].Unpacked = 4;
        a.Entries[0].Stored = 9;
        cases.push_back({"StoredSizeCutsBlock", a, "abab", Outcome::QDAError, {}, ""});
        a.Entries[0].Stored = 20;
        cases.push_back({"StoredSizeBeyondFileIsCut", a, "abab", Outcome::Bytes, Bytes("abab"), ""});
        a.Entries[0].Stored = -1;
        cases.push_back({"NegativeStoredSize", a, "abab", Outcome::StreamError, {}, ""});
        a.Entries[0].Stored = {};
        a.Entries[0].Unpacked = -4;
        cases.push_back({"NegativeUnpackedSizeCompressed", a, "abab", Outcome::StreamError, {}, ""});
        a.Entries[0].Unpacked = 4;
        a.Entries[0].Offset = 1 << 20;
        cases.push_back({"CompressedOffsetBeyondFile", a, "abab", Outcome::Bytes, Bytes(std::string(4, '\0')), ""});
    }
    {
        RawArchive a = two();
        a.Entries[1].Unpacked = -1;
        cases.push_back({"NegativeUnpackedSizeStored", a, "jumper_r.bmp", Outcome::StreamError, {}, ""});
        a.Entries[1].Unpacked = 0;
        cases.push_back({"StoredUnpackedSizeZero", a, "jumper_r.bmp", Outcome::Bytes, {}, ""});
        a.Entries[1].Unpacked = 3;
        cases.push_back({"StoredReadsUnpackedSizeOnly", a, "jumper_r.bmp", Outcome::Bytes, Bytes("jum"), ""});
        a.Entries[1].Unpacked = 9;
        cases.push_back({"StoredShortFileFillsZero", a, "jumper_r.bmp", Outcome::Bytes, Bytes(std::string("jumper\0\0\0", 9)), ""});
        a.Entries[1].Stored = -5; // not used for stored entries
        a.Entries[1].Unpacked = {};
        cases.push_back({"StoredIgnoresStoredSize", a, "jumper_r.bmp", Outcome::Bytes, Bytes("jumper"), ""});
        a.Entries[1].Offset = 1 << 20;
        cases.push_back({"StoredOffsetBeyondFile", a, "jumper_r.bmp", Outcome::Bytes, Bytes(std::string(6, '\0')), ""});
        // 256 is the first directory entry, whose offset field holds 256 + 2 * 268.
        a.Entries[1].Offset = 256;
        a.Entries[1].Unpacked = 4;
        cases.push_back({"OffsetsAreAbsolute", a, "jumper_r.bmp", Outcome::Bytes, Hex("18 03 00 00"), ""});
    }
    {
        RawArchive a = two();
        a.Magic = "qda0";
        cases.push_back({"MagicIsCaseSensitive", a, "Title.bmp", Outcome::QDAError, {}, kBadHeader});
        a.Magic = "QDA1";
        cases.push_back({"WrongMagic", a, "Title.bmp", Outcome::QDAError, {}, kBadHeader});
        a.Magic = "QDA0";
        a.CutAt = 7;
        cases.push_back({"FileTooShortForMagic", a, "Title.bmp", Outcome::QDAError, {}, kBadHeader});
        a.CutAt = 8;
        cases.push_back({"MagicOnlyIsEmpty", a, "Title.bmp", Outcome::QDAError, {}, NotFound("Title.bmp")});
        a.CutAt = 0;
        cases.push_back({"EmptyFile", a, "Title.bmp", Outcome::QDAError, {}, kBadHeader});
    }
    return cases;
}

class Lookup : public ::testing::TestWithParam<LookupCase> {};

void Check(const LookupCase& c, const std::function<std::unique_ptr<TMemoryStream>()>& extract)
{
    switch (c.Expect) {
    case Outcome::Bytes: {
        auto result = extract();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->Position(), 0);
        EXPECT_EQ(result->Memory, c.Bytes);
        break;
    }
    case Outcome::QDAError:
        try {
            extract();
            ADD_FAILURE() << "no EQDAError";
        } catch (const EQDAError& e) {
            if (!c.Message.empty()) {
                EXPECT_EQ(e.what(), c.Message);
            }
        }
        break;
    case Outcome::StreamError:
        EXPECT_THROW(extract(), EStreamError);
        break;
    }
}

TEST_P(Lookup, FromMemory)
{
    const LookupCase& c = GetParam();
    TMemoryStream archive(c.Archive.Build());
    Check(c, [&] { return ExtractQDAEntry(archive, c.Id); });
}

// The same archives read from a file also show that the file is closed on every path.
TEST_P(Lookup, FromFileClosesIt)
{
    const LookupCase& c = GetParam();
    // CTest may run the cases side by side.
    auto path = std::filesystem::path(::testing::TempDir()) / (std::string("lookup-") + c.Name + "-" + std::to_string(getpid()) + ".qda");
    {
        auto bytes = c.Archive.Build();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    auto openFiles = [] {
        size_t n = 0;
        for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
            ++n;
        return n;
    };
    size_t before = openFiles();
    Check(c, [&] { return ExtractQDAFile(path.string(), c.Id); });
    EXPECT_EQ(openFiles(), before);
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Archive, Lookup, ::testing::ValuesIn(LookupCases()),
                         [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.Name); });

TEST(ExtractQDAFile, MissingFileRaisesEFOpenError)
{
    auto path = std::filesystem::path(::testing::TempDir()) / ("no such archive " + std::to_string(getpid()) + ".qda");
    std::filesystem::remove(path);
    EXPECT_THROW(ExtractQDAFile(path.string(), "x"), EFOpenError);
}

TEST(ExtractQDAEntry, EveryCallReadsAfresh)
{
    RawArchive a;
    a.Entries = {Entry("a", Bytes("one")), Entry("b", Bytes("two"))};
    TMemoryStream archive(a.Build());
    EXPECT_EQ(ExtractQDAEntry(archive, "b")->Memory, Bytes("two"));
    archive.Seek(0);
    EXPECT_EQ(ExtractQDAEntry(archive, "a")->Memory, Bytes("one"));
}

TEST(IsQDAHeader, LooksAtBytesFourToSevenOnly)
{
    uint8_t header[256];
    std::memset(header, 0xEE, sizeof header);
    std::memcpy(header + 4, "QDA0", 4);
    EXPECT_TRUE(IsQDAHeader(header));
    header[7] = 'O';
    EXPECT_FALSE(IsQDAHeader(header));
}

TEST(TFileStream, SizePositionAndShortReads)
{
    auto path = std::filesystem::path(::testing::TempDir()) / ("stream-" + std::to_string(getpid()) + ".bin");
    std::ofstream(path, std::ios::binary) << "0123456789";
    TFileStream f(path.string());
    EXPECT_EQ(f.Size(), 10);
    f.Seek(7);
    EXPECT_EQ(f.Position(), 7);
    char buffer[8] = {};
    EXPECT_EQ(f.Read(buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "789");
    EXPECT_EQ(f.Size(), 10);
    f.Seek(20);
    EXPECT_EQ(f.Read(buffer, sizeof buffer), 0u);
    std::filesystem::remove(path);
}

TEST(TMemoryStream, NegativeSizeRaisesEStreamError)
{
    TMemoryStream s;
    EXPECT_THROW(s.SetSize(-1), EStreamError);
    s.SetSize(3);
    EXPECT_EQ(s.Memory, Hex("00 00 00"));
}

} // namespace
