// Lookup, stored entries and the reader's failures, on archives laid out byte by byte.
#include "archive_util.h"
#include "qdarc.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace qdatest;

namespace {

const std::string kBadHeader = "QDAアーカイブとして扱えるデータではありません";

// The id goes into the text as given, so it must already be UTF-8, even where the lookup itself is
// passed Shift-JIS bytes.
std::string NotFound(const std::string& utf8Id)
{
    return "アーカイブ内には指定されたID '" + utf8Id + "' を持つデータが見つかりません";
}

// The worked block: expands to "abab".
const std::vector<uint8_t> kAbab = Hex("FF 61 62 FE 02 00 00 00 80 80");

enum class Outcome { Bytes, QDAError, StreamError };

struct LookupCase {
    // Serves as the GoogleTest parameter name and as part of the temporary file's name, so it must
    // be unique in its list and hold only characters GoogleTest accepts there.
    const char* Name;
    RawArchive Archive;
    std::string Id;
    Outcome Expect;
    std::vector<uint8_t> Bytes; // Outcome::Bytes: the entry; other outcomes: unused
    // Left empty, it skips the comparison of the text; the exception type and the Japanese wording
    // are still checked.
    std::string Message;        // Outcome::QDAError: the exact message
};

// Leaves the offset and both sizes unset, so that Build supplies values fitting the data. A case
// then overrides just the field it is about.
RawEntry Entry(std::string name, std::vector<uint8_t> data) { return RawEntry{std::move(name), std::move(data), {}, {}, {}}; }

// Each push_back copies the archive, so a later change to it does not reach the cases already
// added. It does carry over into the next ones of the same block, which is why some fields are
// reset with {} in between.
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
        // The entry with 83 61 stands first in the directory, so a comparison that folded the
        // second byte would return "di" instead of "a".
        cases.push_back({"ShiftJisTrailByteKeptAsIs", a, "\x83\x41.bmp", Outcome::Bytes, Bytes("a"), ""});
        // The lookup gets the bytes 83 5A, while the message must show the same character
        // converted to UTF-8.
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
        // The id matches both names once letter case is ignored; directory order decides.
        cases.push_back({"FirstOfDuplicates", a, "Dup", Outcome::Bytes, Bytes("first"), ""});
    }
    {
        RawArchive a;
        a.Entries = {Entry("dup", Bytes("first")), Entry("dup", Bytes("second"))};
        // The first matching name ends the search even though its offset of 0 means that there is
        // no data. Going on to the next entry would wrongly return "second".
        a.Entries[0].Offset = 0;
        cases.push_back({"OffsetZeroHidesLaterDuplicate", a, "dup", Outcome::QDAError, {}, NotFound("dup")});
    }
    {
        RawArchive a = two();
        a.Entries[0].Offset = 0;
        cases.push_back({"OffsetZeroIsMissing", a, "Title.bmp", Outcome::QDAError, {}, NotFound("Title.bmp")});
    }
    // Both entries are still in the file, but a count of zero or less must make the directory
    // empty. INT32_MIN covers the far end of the signed range.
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
        // The cut falls at byte 624. The second entry would take bytes 524 to 791, so just its
        // first 100 bytes are left.
        a.CutAt = 256 + 268 + 100;
        cases.push_back({"PartialEntryTakesNoPart", a, "jumper_r.bmp", Outcome::QDAError, {}, NotFound("jumper_r.bmp")});
        // Its data lay beyond the cut: a stored entry still comes back at full size.
        cases.push_back({"WholeEntryBeforeCutTakesPart", a, "Title.bmp", Outcome::Bytes, Bytes(std::string(5, '\0')), ""});
    }
    {
        RawArchive a = two();
        // The directory ends where the file can no longer fill a whole entry: the 5 + 6 data bytes
        // after the two real entries are too few for a third one of 268 bytes.
        a.Count = 1000000;
        cases.push_back({"CountBeyondFileKeepsWholeEntries", a, "jumper_r.bmp", Outcome::Bytes, Bytes("jumper"), ""});
    }
    {
        RawArchive a;
        // The name fills its 256-byte field with no room for a terminator, so the reader has to
        // stop at the field's end by itself.
        a.Entries = {Entry(std::string(256, 'N'), Bytes("full name"))};
        cases.push_back({"NameWithoutZeroByte", a, std::string(256, 'n'), Outcome::Bytes, Bytes("full name"), ""});
    }
    // Nonzero is not enough to turn on expansion: these values all leave the data stored, whereas
    // the compressed cases below use exactly 1.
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
        // The block yields four bytes, so the last two of the six stay zero.
        a.Entries[0].Unpacked = 6;
        cases.push_back({"CompressedTooFewBlocksFillsZero", a, "abab", Outcome::Bytes, Bytes(std::string("abab\0\0", 6)), ""});
        a.Entries[0].Unpacked = 3;
        cases.push_back({"CompressedLargerThanUnpackedSize", a, "abab", Outcome::QDAError, {}, ""});
        a.Entries[0].Unpacked = 4;
        // The block is ten bytes long. With nine, its length field still promises two codes but
        // just one follows, which is an error and not a short result.
        a.Entries[0].Stored = 9;
        cases.push_back({"StoredSizeCutsBlock", a, "abab", Outcome::QDAError, {}, ""});
        // This is the only entry, so the file ends right after its ten bytes; reading stops there
        // and the block is still whole.
        a.Entries[0].Stored = 20;
        cases.push_back({"StoredSizeBeyondFileIsCut", a, "abab", Outcome::Bytes, Bytes("abab"), ""});
        // A negative size is reported as EStreamError, unlike damaged data, which gives EQDAError.
        a.Entries[0].Stored = -1;
        cases.push_back({"NegativeStoredSize", a, "abab", Outcome::StreamError, {}, ""});
        // Back to the fitting stored size, so that the negative unpacked size alone causes the
        // failure.
        a.Entries[0].Stored = {};
        a.Entries[0].Unpacked = -4;
        cases.push_back({"NegativeUnpackedSizeCompressed", a, "abab", Outcome::StreamError, {}, ""});
        a.Entries[0].Unpacked = 4;
        // Nothing can be read at 1 MiB in so small a file. No blocks at all is valid input and
        // leaves the four bytes zero.
        a.Entries[0].Offset = 1 << 20;
        cases.push_back({"CompressedOffsetBeyondFile", a, "abab", Outcome::Bytes, Bytes(std::string(4, '\0')), ""});
    }
    {
        RawArchive a = two();
        // The second entry is used here because its data comes last in the file: asking for more
        // than its six bytes meets the end of the file and not another entry's data.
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
        // 256 + 2 * 268 is 792, or 0x318, stored with the low byte first as 18 03 00 00. An offset
        // counted from the end of the header or directory would give other bytes.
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
        // The magic takes bytes 4 to 7, so a file of seven bytes lacks its last character.
        a.CutAt = 7;
        cases.push_back({"FileTooShortForMagic", a, "Title.bmp", Outcome::QDAError, {}, kBadHeader});
        // With the magic complete but the rest of the header cut off, the file passes as an
        // archive without entries, so the error is about the id and not the header.
        a.CutAt = 8;
        cases.push_back({"MagicOnlyIsEmpty", a, "Title.bmp", Outcome::QDAError, {}, NotFound("Title.bmp")});
        // Zero is a real cut here and leaves an empty file; it does not mean that the file stays
        // whole.
        a.CutAt = 0;
        cases.push_back({"EmptyFile", a, "Title.bmp", Outcome::QDAError, {}, kBadHeader});
    }
    return cases;
}

class Lookup : public ::testing::TestWithParam<LookupCase> {};

// Runs one extraction and compares it with the case, whether it reads from memory or from a file.
// An exception of a type not expected passes through to GoogleTest, which reports it as a failure.
// A failed ASSERT leaves this function only, so the caller's own checks and clean-up still run.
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
            EXPECT_TRUE(InJapanese(e.what())) << e.what();
        }
        break;
    case Outcome::StreamError:
        try {
            extract();
            ADD_FAILURE() << "no EStreamError";
        } catch (const EStreamError& e) {
            EXPECT_TRUE(InJapanese(e.what())) << e.what();
        }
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
        // The stream is a temporary, destroyed at the end of the statement, so the file is flushed
        // and closed before it is read and before descriptors are counted.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The directory iterator holds a descriptor of its own while it counts. It is included in both
    // counts, so comparing them still works.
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

// Entries up to kMaxQDAEntrySize come back at full size (a stored entry the file holds in
// part and an expansion from too few blocks end in zeros); a larger size is refused before
// the entry's memory is taken. Each case reads its archive from a file in a child process,
// whose peak resident size shows what the load cost.
struct SizeCase {
    const char* Name;
    RawArchive Archive;
    size_t Head;        // bytes shown one by one before the value of the rest
    std::string Expect; // as Describe puts it, or the EQDAError's message
    int64_t MaxGrowth;  // bytes the load may add to the peak resident size
};

// "size bytes: the first bytes, then the value all the others have".
std::string Describe(const std::vector<uint8_t>& bytes, size_t head)
{
    std::string out = std::to_string(bytes.size()) + " bytes:";
    // Exactly a space, two digits and the terminating zero.
    char hex[4];
    for (size_t i = 0; i < std::min(head, bytes.size()); ++i) {
        std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
        out += hex;
    }
    if (bytes.size() > head) {
        // The first byte after the head is the reference; a single different byte in the rest
        // turns the text into "mixed".
        bool same = std::all_of(bytes.begin() + ptrdiff_t(head), bytes.end(), [&](uint8_t b) { return b == bytes[head]; });
        std::snprintf(hex, sizeof hex, "%02X", bytes[head]);
        out += std::string(", then ") + (same ? hex : "mixed");
    }
    return out;
}

// The text must match the reader's message word for word, as the child reports e.what() and the
// parent compares all of it.
std::string TooLarge(int64_t size)
{
    return "QDAアーカイブ内のデータが壊れています (展開後の大きさ " + std::to_string(size) + " が上限の " +
           std::to_string(kMaxQDAEntrySize) + " を超えています)";
}

// 80 = 41 41, and each code up to 97 twice the one before: 97 stands for 16 MiB of 41.
std::vector<uint8_t> SixteenMiBOfA()
{
    // FF skips codes 00 to 7F and is followed by the pair for code 80; 16 then opens a group of 23
    // entries, codes 81 to 97.
    std::vector<uint8_t> t = Hex("FF 41 41 16");
    // Each turn writes the entry of code c + 1 as the pair (c, c). Code 80 is 2 bytes long, so
    // after 23 doublings code 97 is 2 to the power of 24, or 16777216, bytes.
    for (int c = 0x80; c < 0x97; ++c)
        t.insert(t.end(), {uint8_t(c), uint8_t(c)});
    // E7 skips the remaining 104 codes, 98 to FF, which ends the table at 256. A packed length of
    // 1 and the single code 97 follow.
    for (uint8_t b : Hex("E7 01 00 00 00 97"))
        t.push_back(b);
    return t;
}

std::vector<SizeCase> SizeCases()
{
    constexpr int64_t MiB = 1 << 20;
    const int32_t max = kMaxQDAEntrySize;
    auto stored = [](int32_t unpacked) {
        RawArchive a;
        a.Entries = {Entry("big.bmp", Bytes("jumper"))};
        a.Entries[0].Unpacked = unpacked;
        return a;
    };
    auto compressed = [](std::vector<uint8_t> packed, int32_t unpacked) {
        RawArchive a;
        a.Compressed = 1;
        a.Entries = {Entry("big.bmp", std::move(packed))};
        a.Entries[0].Unpacked = unpacked;
        return a;
    };
    // The texts spell out 16777216, the present value of kMaxQDAEntrySize, and SixteenMiBOfA
    // expands to just that size, so a new limit means changing both. Accepted entries may cost
    // their own size plus 4 MiB; refused ones get the 4 MiB alone, which would not cover a buffer
    // of the requested size.
    return {
        {"StoredAtLimitEndsInZeros", stored(max), 6, "16777216 bytes: 6A 75 6D 70 65 72, then 00", max + 4 * MiB},
        {"StoredOneBeyondLimit", stored(max + 1), 0, TooLarge(max + 1), 4 * MiB},
        {"StoredLargestSize", stored(INT32_MAX), 0, TooLarge(INT32_MAX), 4 * MiB},
        {"CompressedAtLimit", compressed(SixteenMiBOfA(), max), 1, "16777216 bytes: 41, then 41", max + 4 * MiB},
        {"CompressedAtLimitEndsInZeros", compressed(kAbab, max), 4, "16777216 bytes: 61 62 61 62, then 00", max + 4 * MiB},
        {"CompressedOneBeyondLimit", compressed(SixteenMiBOfA(), max + 1), 0, TooLarge(max + 1), 4 * MiB},
        {"CompressedLargestSize", compressed(kAbab, INT32_MAX), 0, TooLarge(INT32_MAX), 4 * MiB},
    };
}

class EntrySize : public ::testing::TestWithParam<SizeCase> {};

// The parent writes the archive and forks; the child loads the entry and sends back its memory
// growth, a newline and a description of the result. The parent collects this through a pipe and
// does the checking, since a failure recorded in the child would be lost with it.
TEST_P(EntrySize, MemoryBoundedByLimit)
{
    const SizeCase& c = GetParam();
    auto path = std::filesystem::path(::testing::TempDir()) / (std::string("size-") + c.Name + "-" + std::to_string(getpid()) + ".qda");
    {
        auto bytes = c.Archive.Build();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The peak resident size never falls within a process, so a large case run earlier in the same
    // process could hide what a later one costs. A child for each case keeps the measurements
    // apart.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        auto peak = [] {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            // Linux gives ru_maxrss in KiB.
            return int64_t(usage.ru_maxrss) * 1024;
        };
        const int64_t before = peak();
        std::string seen;
        // No exception may leave this block, or the child would carry on inside its copy of the
        // test runner.
        try {
            auto result = ExtractQDAFile(path.string(), "BIG.bmp");
            seen = Describe(result->Memory, c.Head);
        } catch (const EQDAError& e) {
            seen = e.what();
        } catch (const std::exception& e) {
            seen = std::string("other exception: ") + e.what();
        }
        // The result is already freed here, but the peak still includes it.
        seen = std::to_string(peak() - before) + "\n" + seen;
        [[maybe_unused]] ssize_t n = write(fds[1], seen.data(), seen.size());
        // Ends the child without exit handlers or flushing stdio, so output buffered before the
        // fork is not printed twice.
        _exit(0);
    }
    // The parent has to close its copy of the write end; otherwise the loop below would never see
    // the end of the pipe and would hang.
    close(fds[1]);
    std::string report;
    char buffer[512];
    // Reading to the end comes before waitpid, so the child cannot block on a full pipe while the
    // parent waits for it to exit.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Removed ahead of the assertions, which leave the test when they fail.
    std::filesystem::remove(path);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not finish";
    // The first newline separates the growth from the description.
    const size_t newline = report.find('\n');
    ASSERT_NE(newline, std::string::npos) << report;
    EXPECT_EQ(report.substr(newline + 1), c.Expect);
    const int64_t growth = std::stoll(report.substr(0, newline));
    RecordProperty("peak_growth_bytes", std::to_string(growth));
    EXPECT_LE(growth, c.MaxGrowth);
}

INSTANTIATE_TEST_SUITE_P(Archive, EntrySize, ::testing::ValuesIn(SizeCases()),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.Name); });

TEST(ExtractQDAFile, MissingFileRaisesEFOpenError)
{
    auto path = std::filesystem::path(::testing::TempDir()) / ("no such archive " + std::to_string(getpid()) + ".qda");
    // Makes sure that the file is absent even if something left one of this name behind.
    std::filesystem::remove(path);
    try {
        ExtractQDAFile(path.string(), "x");
        ADD_FAILURE() << "no EFOpenError";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Error(), ENOENT);
        EXPECT_TRUE(InJapanese(e.what())) << e.what();
    }
}

TEST(ExtractQDAEntry, EveryCallReadsAfresh)
{
    RawArchive a;
    a.Entries = {Entry("a", Bytes("one")), Entry("b", Bytes("two"))};
    TMemoryStream archive(a.Build());
    EXPECT_EQ(ExtractQDAEntry(archive, "b")->Memory, Bytes("two"));
    // The first call has moved the stream, so it is wound back to the header. Asking for the later
    // entry first means the second call has to go back to earlier data.
    archive.Seek(0);
    EXPECT_EQ(ExtractQDAEntry(archive, "a")->Memory, Bytes("one"));
}

TEST(IsQDAHeader, LooksAtBytesFourToSevenOnly)
{
    uint8_t header[256];
    // The filler shows that the other header bytes have no influence on the answer.
    std::memset(header, 0xEE, sizeof header);
    std::memcpy(header + 4, "QDA0", 4);
    EXPECT_TRUE(IsQDAHeader(header));
    // The letter O in place of the digit 0: a single wrong byte is enough.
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
    // Zero-filled, so the three bytes read below form a terminated string for EXPECT_STREQ.
    char buffer[8] = {};
    EXPECT_EQ(f.Read(buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "789");
    EXPECT_EQ(f.Size(), 10);
    // Seeking past the end is allowed; the read that follows reports zero bytes and does not raise
    // an error.
    f.Seek(20);
    EXPECT_EQ(f.Read(buffer, sizeof buffer), 0u);
    std::filesystem::remove(path);
}

TEST(TMemoryStream, NegativeSizeRaisesEStreamError)
{
    TMemoryStream s;
    EXPECT_THROW(s.SetSize(-1), EStreamError);
    // The stream stays usable after the refused size, and the bytes it gains are zero.
    s.SetSize(3);
    EXPECT_EQ(s.Memory, Hex("00 00 00"));
}

} // namespace
