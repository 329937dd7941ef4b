// The writer against the reader: compressed data expand to what went in, and whole
// archives come back entry by entry.
#include "archive_util.h"
#include "picture.h"
#include "qdarc.h"
#include "qdawriter.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace qdatest;

namespace {

// One row of the table behind the Compress tests. Make is a function, so a row's bytes are built
// when its test body runs, not when the table is put together.
struct DataCase {
    const char* Name;
    std::function<std::vector<uint8_t>()> Make;
    // The limit leaves room for the overhead of tiny inputs: 8.0 lets one byte grow to eight.
    // Empty input skips this check.
    double MaxRatio;    // compressed size / size at most this
    // Lower bound on the block count that ReferenceExpand reports, so a large input must really
    // have been split up.
    size_t MinBlocks;
};

// Cycles through unit until size bytes are filled: "abc" with size 5 gives "abcab". The unit must
// not be empty, because its length is the divisor of the index.
std::vector<uint8_t> Repeat(const std::string& unit, size_t size)
{
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i)
        out[i] = uint8_t(unit[i % unit.size()]);
    return out;
}

std::vector<DataCase> DataCases()
{
    // The rows range from incompressible to highly regular. In EveryByteValue no adjacent pair
    // occurs twice, so 256 bytes may grow to 307. RunsOfOneValue cycles run lengths 1 to 9 against
    // values 0 to 4; 9 and 5 share no factor, so 45 runs cover every combination.
    return {
        {"Empty", [] { return std::vector<uint8_t>(); }, 1.0, 0},
        {"OneByte", [] { return Hex("7F"); }, 8.0, 1},
        {"EveryByteValue", [] { std::vector<uint8_t> v(256); for (int i = 0; i < 256; ++i) v[size_t(i)] = uint8_t(i); return v; }, 1.2, 2},
        {"Random", [] { return RandomBytes(200000, 1); }, 1.03, 10},
        {"RandomFewValues", [] { return RandomBytes(100000, 2, 4); }, 0.5, 10},
        {"Zeros", [] { return std::vector<uint8_t>(1 << 20, 0); }, 0.01, 100},
        {"ShortCycle", [] { return Repeat("abc", 300000); }, 0.02, 30},
        {"Text", [] { return Repeat("the jumper hops from barrel to barrel; ", 100000); }, 0.1, 10},
        {"RunsOfOneValue", [] { std::vector<uint8_t> v; for (int i = 0; i < 3000; ++i) v.insert(v.end(), size_t(1 + i % 9), uint8_t(i % 5)); return v; }, 0.3, 2},
        {"Picture", [] { return MakePictureBmp(640, 480); }, 0.8, 50},
    };
}

class Compress : public ::testing::TestWithParam<DataCase> {};

TEST_P(Compress, ExpandsToInput)
{
    const DataCase& c = GetParam();
    std::vector<uint8_t> data = c.Make();
    std::vector<uint8_t> packed = CompressBytePairs(data);

    // The plain decoder checks the format; the reader's own expansion must agree.
    size_t written = 0, blocks = 0;
    auto reference = ReferenceExpand(packed, int32_t(data.size()), &written, &blocks);
    // Must stop the test on failure, since the result is dereferenced below.
    ASSERT_TRUE(reference);
    EXPECT_EQ(written, data.size());
    EXPECT_TRUE(*reference == data);
    EXPECT_GE(blocks, c.MinBlocks);

    TMemoryStream in(packed);
    auto out = ExpandBytePairs(in, int32_t(data.size()));
    EXPECT_TRUE(out->Memory == data);

    // An empty input has no ratio; the division would be by zero.
    if (!data.empty()) {
        EXPECT_LE(double(packed.size()) / double(data.size()), c.MaxRatio) << packed.size() << " of " << data.size();
    }
}

// The row's Name becomes part of the test name, so it must be unique and hold just letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Archive, Compress, ::testing::ValuesIn(DataCases()),
                         [](const ::testing::TestParamInfo<DataCase>& info) { return std::string(info.param.Name); });

TEST(CompressBytePairs, ManyRandomShapes)
{
    // Small inputs of every alphabet size: tables with few and many pairs, long and short
    // literal runs among the codes.
    std::mt19937 gen(7);
    for (int round = 0; round < 300; ++round) {
        size_t size = gen() % 20000;
        int alphabet = 1 + int(gen() % 256);
        std::vector<uint8_t> data = RandomBytes(size, uint32_t(gen()), alphabet);
        // Adding modulo 256 moves the data to other byte values without changing how many distinct
        // ones there are: with shift 254, value 3 becomes 1.
        uint8_t shift = uint8_t(gen());
        for (auto& b : data)
            b = uint8_t(b + shift);
        std::vector<uint8_t> packed = CompressBytePairs(data);
        auto reference = ReferenceExpand(packed, int32_t(data.size()));
        ASSERT_TRUE(reference && *reference == data) << "round " << round;
    }
}

// The order matters: EveryEntryComesBack looks up entry 1 under different letter case. The second
// byte of the Shift-JIS name is 0x41, the same as ASCII 'A', and the 256-character name fills its
// directory field with no terminating zero.
std::vector<QDAEntryData> SampleEntries()
{
    return {
        {"title.bmp", MakePictureBmp(320, 240)},
        {"Barrel.BMP", Repeat("barrel", 20000)},
        {"empty", {}},
        {"\x83\x41\x83\x8b.bmp", RandomBytes(30000, 5)}, // アル.bmp
        {std::string(256, 'x'), Hex("01 02 03")},
    };
}

// Each byte is widened before shifting, so a high byte of 0x80 or more does not overflow a signed
// int. Bytes 0C 01 00 00 give 268. The caller makes sure that four bytes exist at the offset.
uint32_t LE32(const std::vector<uint8_t>& v, size_t at)
{
    return uint32_t(v[at]) | uint32_t(v[at + 1]) << 8 | uint32_t(v[at + 2]) << 16 | uint32_t(v[at + 3]) << 24;
}

class Archive : public ::testing::TestWithParam<bool> {};

TEST_P(Archive, HeaderAndDirectory)
{
    const bool compress = GetParam();
    auto entries = SampleEntries();
    std::vector<uint8_t> archive = BuildQDAArchive(entries, compress);

    EXPECT_EQ(LE32(archive, 0), compress ? 1u : 0u);
    EXPECT_EQ(std::string(archive.begin() + 4, archive.begin() + 8), "QDA0");
    EXPECT_EQ(LE32(archive, 8), entries.size());
    EXPECT_TRUE(std::all_of(archive.begin() + 12, archive.begin() + 256, [](uint8_t b) { return b == 0; }));

    // Data start right after the directory: with five entries, at 256 + 5 * 268 = 1596.
    size_t expectOffset = 256 + entries.size() * 268;
    for (size_t i = 0; i < entries.size(); ++i) {
        // A 268-byte record holds the data offset, stored size and original size, four bytes each,
        // then 256 name bytes.
        size_t d = 256 + i * 268;
        SCOPED_TRACE(i);
        EXPECT_EQ(LE32(archive, d), expectOffset);
        uint32_t stored = LE32(archive, d + 4);
        EXPECT_EQ(LE32(archive, d + 8), entries[i].Data.size());
        if (!compress) {
            EXPECT_EQ(stored, entries[i].Data.size());
        }
        std::string name(reinterpret_cast<const char*>(&archive[d + 12]), 256);
        EXPECT_EQ(name.substr(0, entries[i].Name.size()), entries[i].Name);
        // For the 256-character name this range is empty, and all_of accepts it.
        EXPECT_TRUE(std::all_of(name.begin() + long(entries[i].Name.size()), name.end(), [](char ch) { return ch == 0; }));
        // Advancing by the stored size, not the original one, proves that entries lie back to back
        // in both modes.
        expectOffset += stored;
    }
    EXPECT_EQ(archive.size(), expectOffset);
}

TEST_P(Archive, EveryEntryComesBack)
{
    auto entries = SampleEntries();
    std::vector<uint8_t> bytes = BuildQDAArchive(entries, GetParam());
    TMemoryStream archive(bytes);
    for (const auto& e : entries) {
        // The extractions share one stream, so it is rewound before each.
        archive.Seek(0);
        auto out = ExtractQDAEntry(archive, e.Name);
        EXPECT_TRUE(out->Memory == e.Data) << e.Name;
    }
    archive.Seek(0);
    EXPECT_TRUE(ExtractQDAEntry(archive, "BARREL.bmp")->Memory == entries[1].Data);
}

TEST_P(Archive, PictureFromFileLoads)
{
    // The parameter and the process id keep the two modes and parallel runs from sharing a file.
    auto path = std::filesystem::path(::testing::TempDir()) /
                ("data-" + std::to_string(GetParam()) + "-" + std::to_string(getpid()) + ".qda");
    std::vector<uint8_t> bytes = BuildQDAArchive(SampleEntries(), GetParam());
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    auto out = ExtractQDAFile(path.string(), "Title.bmp");
    QImage image;
    ASSERT_TRUE(image.loadFromData(out->Memory.data(), int(out->Memory.size()), "BMP"));
    EXPECT_EQ(image.size(), QSize(320, 240));
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Archive, Archive, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Compressed" : "Stored"; });

// One character more than the longest name in SampleEntries, which still fits.
TEST(BuildQDAArchive, NameLongerThanDirectoryField)
{
    EXPECT_THROW(BuildQDAArchive({{std::string(257, 'x'), {}}}, false), std::length_error);
}

TEST(BuildQDAArchive, NoEntries)
{
    std::vector<uint8_t> archive = BuildQDAArchive({}, true);
    // With no entries the archive is just the 256-byte header.
    ASSERT_EQ(archive.size(), 256u);
    TMemoryStream in(archive);
    EXPECT_THROW(ExtractQDAEntry(in, "x"), EQDAError);
}

} // namespace
