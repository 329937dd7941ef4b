// Byte-pair expansion: hand-made blocks, damaged blocks, and random blocks checked
// against a plain one-code-at-a-time decoder.
#include "archive_util.h"
#include "qdarc.h"

#include <gtest/gtest.h>

#include <optional>

using namespace qdatest;

namespace {

struct BlockCase {
    const char* Name;
    std::vector<uint8_t> Packed;
    int32_t UnpackedSize;
    std::optional<std::vector<uint8_t>> Expect; // nullopt: EQDAError
};

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Literal 0, then codes 1 to 255 each the pair (previous code, 0): the deepest chain a
// table can hold; expanding code 255 fills the stack to exactly 256 codes.
std::vector<uint8_t> Chain255()
{
    std::vector<uint8_t> t = {0x7F, 0x00};
    for (int c = 1; c < 256; ++c) {
        if (c == 128)
            t.push_back(0x7F);
        t.push_back(uint8_t(c - 1));
        t.push_back(0x00);
    }
    return Concat({t, Hex("01 00 00 00 FF")});
}

const std::vector<uint8_t> kWorked = Hex("FF 61 62 FE 02 00 00 00 80 80");
// 80 = 61 62, 81 = 80 80 and 82 = 81 81: eight bytes.
const std::vector<uint8_t> kEight = Hex("FF 61 62 01 80 80 81 81 FC");
// 80 = (81, 00) and 81 = (80, 00): the first half leads back to itself.
const std::vector<uint8_t> kLeftLoopTable = Hex("FF 81 00 00 80 00 FD");

std::vector<BlockCase> BlockCases()
{
    std::vector<BlockCase> cases = {
        {"WorkedBlock", kWorked, 4, Hex("61 62 61 62")},
        {"AllLiteralTable", Hex("FF 80 FE 03 00 00 00 41 80 FF"), 3, Hex("41 80 FF")},
        // A skip that stops short of 256 is followed by one entry, here a pair.
        {"SkipThenOneEntry", Hex("FF FF 41 FE 01 00 00 00 80"), 2, Hex("FF 41")},
        {"SkipLandingOn256EndsTable", Hex("FF 80 FE 01 00 00 00 5A"), 1, Hex("5A")},
        {"PackedLengthZero", Hex("FF 80 FE 00 00 00 00"), 0, Hex("")},
        {"PackedLengthZeroThenBlock", Hex("FF 80 FE 00 00 00 00 FF 80 FE 01 00 00 00 33"), 1, Hex("33")},
        {"NoBlocksLeavesZeros", Hex(""), 3, Hex("00 00 00")},
        {"TooFewBlocksLeaveZeros", kWorked, 7, Hex("61 62 61 62 00 00 00")},
        {"SecondBlockStartsFromLiterals", Concat({kWorked, Hex("FF 80 FE 01 00 00 00 80")}), 5, Hex("61 62 61 62 80")},
        // Code 80 was a pair in the first block: nothing of that may show after its end.
        {"LiteralAfterPairLeavesZeros", Concat({kWorked, Hex("FF 80 FE 01 00 00 00 80")}), 40,
         Concat({Hex("61 62 61 62 80"), std::vector<uint8_t>(35, 0)})},
        {"SecondBlockOwnPairs", Concat({kWorked, Hex("FF 63 64 FE 01 00 00 00 80")}), 6, Hex("61 62 61 62 63 64")},
        // 80: skip code 0 only; the entry is code 1.
        {"CountByte80SkipsOne", Hex("80 41 42 FE 81 FD 02 00 00 00 00 01"), 3, Hex("00 41 42")},
        {"CountByteZeroOneEntry", Hex("00 41 42 FF 81 FD 01 00 00 00 00"), 2, Hex("41 42")},
        {"LiteralEntryInGroup", Hex("01 00 41 42 FF 82 FC 02 00 00 00 00 01"), 3, Hex("00 41 42")},
        {"NestedPairs", Hex("FF 61 62 01 80 80 81 63 FC 01 00 00 00 82"), 5, Hex("61 62 61 62 63")},
        {"PairOfLaterCode", Hex("FF 81 81 00 61 62 FD 01 00 00 00 80"), 4, Hex("61 62 61 62")},
        {"SecondHalfPair", Hex("FF 61 62 00 63 80 FD 01 00 00 00 81"), 3, Hex("63 61 62")},
        {"Chain255FillsStackExactly", Chain255(), 256, std::vector<uint8_t>(256, 0)},
        {"UnusedLoopIsHarmless", Concat({kLeftLoopTable, Hex("02 00 00 00 41 42")}), 2, Hex("41 42")},
        {"ExactUnpackedSize", Hex("FF 80 FE 05 00 00 00 01 02 03 04 05"), 5, Hex("01 02 03 04 05")},
        // Codes of up to eight bytes are copied eight bytes at a time, longer ones exactly.
        {"EightByteCode", Concat({kEight, Hex("01 00 00 00 82")}), 8, Hex("61 62 61 62 61 62 61 62")},
        {"EightByteCodesUpToTheLastByte", Concat({kEight, Hex("04 00 00 00 82 82 82 82")}), 32,
         Concat({Hex("61 62 61 62 61 62 61 62"), Hex("61 62 61 62 61 62 61 62"), Hex("61 62 61 62 61 62 61 62"),
                 Hex("61 62 61 62 61 62 61 62")})},
        {"NineByteCode", Hex("FF 61 62 02 80 80 81 81 82 63 FB 01 00 00 00 83"), 9, Hex("61 62 61 62 61 62 61 62 63")},
        {"ShortCodesAroundALongOne", Hex("FF 61 62 02 80 80 81 81 82 63 FB 04 00 00 00 41 83 80 42"), 13,
         Hex("41 61 62 61 62 61 62 61 62 63 61 62 42")},
        // 41 was a literal of the first block; the second makes it a pair.
        {"LiteralOfFirstBlockIsPairInSecond", Hex("FF 80 FE 01 00 00 00 41 C0 61 62 FF C2 BC 01 00 00 00 41"), 3,
         Hex("41 61 62")},

        {"SkipPast256", Hex("FF 80 FF 00 00 00 00"), 0, std::nullopt},
        {"RunPast256", Concat({Hex("FF 80 7F"), std::vector<uint8_t>(128, 0x00), Hex("00 00 00 00")}), 0, std::nullopt},
        {"TableCutAfterSkip", Hex("FF"), 0, std::nullopt},
        {"TableCutInsidePair", Hex("FF 61"), 0, std::nullopt},
        {"TableCutBeforeCountByte", Hex("00 00"), 0, std::nullopt},
        {"PackedLengthCut", Hex("FF 80 FE 02 00"), 2, std::nullopt},
        {"PackedCodesCut", Hex("FF 80 FE 03 00 00 00 41 42"), 3, std::nullopt},
        {"HugePackedLength", Hex("FF 80 FE FF FF FF FF 41"), 1, std::nullopt},
        {"GarbageAfterBlock", Concat({kWorked, Hex("FF")}), 4, std::nullopt},
        {"LeftLoopOverflowsStack", Concat({kLeftLoopTable, Hex("01 00 00 00 80")}), 1 << 20, std::nullopt},
        {"RightLoopOverflowsOutput", Hex("FF 41 80 FE 01 00 00 00 80"), 1000, std::nullopt},
        {"MoreThanUnpackedSize", kWorked, 3, std::nullopt},
        {"LiteralsBeyondUnpackedSize", Hex("FF 80 FE 03 00 00 00 41 42 43"), 2, std::nullopt},
        {"SecondBlockBeyondUnpackedSize", Concat({kWorked, kWorked}), 6, std::nullopt},
        {"Chain255IntoTooSmallOutput", Chain255(), 255, std::nullopt},
        {"UnpackedSizeBeyondLimit", kWorked, kMaxQDAEntrySize + 1, std::nullopt},
        {"LargestUnpackedSize", kWorked, INT32_MAX, std::nullopt},
        {"EightByteCodeOneByteShort", Concat({kEight, Hex("01 00 00 00 82")}), 7, std::nullopt},
        {"EightByteCodesOneByteShort", Concat({kEight, Hex("04 00 00 00 82 82 82 82")}), 31, std::nullopt},
    };
    return cases;
}

class Expand : public ::testing::TestWithParam<BlockCase> {};

TEST_P(Expand, Block)
{
    const BlockCase& c = GetParam();
    TMemoryStream packed(c.Packed);
    if (!c.Expect) {
        try {
            ExpandBytePairs(packed, c.UnpackedSize);
            ADD_FAILURE() << "no EQDAError";
        } catch (const EQDAError& e) {
            EXPECT_TRUE(InJapanese(e.what())) << e.what();
        }
        return;
    }
    auto out = ExpandBytePairs(packed, c.UnpackedSize);
    EXPECT_EQ(out->Position(), 0);
    EXPECT_EQ(out->Memory, *c.Expect);
    EXPECT_EQ(packed.Position(), packed.Size());
}

INSTANTIATE_TEST_SUITE_P(Archive, Expand, ::testing::ValuesIn(BlockCases()),
                         [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.Name); });

TEST(ExpandBytePairs, StartsAtStreamPosition)
{
    std::vector<uint8_t> bytes = Concat({Hex("EE EE EE"), kWorked});
    TMemoryStream packed(bytes);
    packed.Seek(3);
    EXPECT_EQ(ExpandBytePairs(packed, 4)->Memory, Hex("61 62 61 62"));
}

TEST(ExpandBytePairs, NegativeSizeRaisesEStreamError)
{
    TMemoryStream packed(kWorked);
    EXPECT_THROW(ExpandBytePairs(packed, -1), EStreamError);
}

// A stream that hands over at most three bytes a call, like a pipe.
class TrickleStream : public TStream {
public:
    explicit TrickleStream(std::vector<uint8_t> bytes) : inner_(std::move(bytes)) {}
    size_t Read(void* buffer, size_t count) override { return inner_.Read(buffer, std::min<size_t>(count, 3)); }
    int64_t Position() const override { return inner_.Position(); }
    void Seek(int64_t position) override { inner_.Seek(position); }
    int64_t Size() const override { return inner_.Size(); }

private:
    TMemoryStream inner_;
};

TEST(ExpandBytePairs, ReadsAnyStream)
{
    TrickleStream packed(Concat({kWorked, Hex("FF 80 FE 01 00 00 00 80")}));
    EXPECT_EQ(ExpandBytePairs(packed, 5)->Memory, Hex("61 62 61 62 80"));
    EXPECT_EQ(packed.Position(), packed.Size());
}

// A well-formed table of random shape: random skips and groups, pairs mostly of lower
// codes (so that most expand) but now and then of any code (loops of both kinds).
std::vector<uint8_t> RandomBlock(std::mt19937& gen)
{
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(gen)); };
    std::vector<uint8_t> t;
    auto entry = [&](int code) {
        if (pick(3) == 0) {
            t.push_back(uint8_t(code));
            return;
        }
        int l = pick(10) == 0 || code == 0 ? pick(256) : pick(code);
        if (l == code)
            l = (l + 1) % 256;
        int r = pick(10) == 0 || code == 0 ? pick(256) : pick(code);
        t.push_back(uint8_t(l));
        t.push_back(uint8_t(r));
    };
    for (int pos = 0; pos < 256;) {
        if (pick(2) == 0) {
            int skip = 1 + pick(std::min(128, 256 - pos));
            t.push_back(uint8_t(127 + skip));
            pos += skip;
            if (pos < 256)
                entry(pos++);
        } else {
            int n = pick(std::min(128, 256 - pos));
            t.push_back(uint8_t(n));
            for (int i = 0; i <= n; ++i)
                entry(pos++);
        }
    }
    int count = pick(40);
    for (int i = 0; i < 4; ++i)
        t.push_back(uint8_t(count >> (8 * i)));
    for (int i = 0; i < count; ++i)
        t.push_back(uint8_t(pick(256)));
    return t;
}

TEST(ExpandBytePairs, AgreesWithReferenceOnRandomBlocks)
{
    std::mt19937 gen(20240601);
    int successes = 0, failures = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> packed;
        int blocks = 1 + int(gen() % 3);
        for (int b = 0; b < blocks; ++b) {
            auto block = RandomBlock(gen);
            packed.insert(packed.end(), block.begin(), block.end());
        }
        if (gen() % 8 == 0)
            packed.resize(gen() % (packed.size() + 1));
        // The size the entry needs, then sizes around it.
        size_t used = 0;
        int32_t size = int32_t(gen() % 2000);
        // Sizes near the end, and some well beyond it (the unfilled rest must be zero).
        if (ReferenceExpand(packed, 1 << 14, &used))
            size = std::max(0, int32_t(used) + (gen() % 4 ? int32_t(gen() % 7) - 3 : int32_t(gen() % 100)));
        auto expect = ReferenceExpand(packed, size);
        TMemoryStream in(packed);
        SCOPED_TRACE("round " + std::to_string(round));
        if (expect) {
            ++successes;
            std::unique_ptr<TMemoryStream> out;
            ASSERT_NO_THROW(out = ExpandBytePairs(in, size));
            ASSERT_EQ(out->Memory, *expect);
        } else {
            ++failures;
            ASSERT_THROW(ExpandBytePairs(in, size), EQDAError);
        }
    }
    // Both kinds must have been exercised for the comparison to mean anything.
    EXPECT_GT(successes, 300);
    EXPECT_GT(failures, 300);
}

} // namespace
