// Code page 932 as Windows converts it: the player's files must come back byte for byte,
// and a character must come back as the same character.
#include "ansi.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

QString Text(const std::u16string& s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string Units(const QString& s)
{
    std::string out;
    for (QChar c : s) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%s%04X", out.empty() ? "" : " ", c.unicode());
        out += buf;
    }
    return out;
}

bool IsLead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Bytes and text that convert into each other, both ways.
struct Pair {
    std::string name;
    std::string bytes;
    std::u16string text;
};

void PrintTo(const Pair& c, std::ostream* os) { *os << c.name << " [" << Hex(c.bytes) << "]"; }

// Every byte that is not a lead byte is a character of its own.
std::vector<Pair> SingleBytes()
{
    std::vector<Pair> out;
    for (int b = 0; b < 256; ++b) {
        if (IsLead(b))
            continue;
        char16_t u = char16_t(b);
        if (b >= 0xA1 && b <= 0xDF)
            u = char16_t(0xFF61 + (b - 0xA1)); // half-width katakana
        else if (b == 0xA0)
            u = 0xF8F0;
        else if (b >= 0xFD)
            u = char16_t(0xF8F1 + (b - 0xFD));
        char name[16];
        std::snprintf(name, sizeof name, "byte%02X", b);
        out.push_back({name, std::string(1, char(b)), std::u16string(1, u)});
    }
    return out;
}

std::vector<Pair> DoubleBytes()
{
    return {
        // Lead bytes at both ends of their two ranges, trail bytes at the edges of theirs.
        {"lead81trail40", "\x81\x40", u"\u3000"},
        {"lead81trail5C", "\x81\x5C", u"\u2015"},
        {"lead81trail7C", "\x81\x7C", u"\uFF0D"},
        {"lead81trail7E", "\x81\x7E", u"\u00D7"},
        {"lead81trail80", "\x81\x80", u"\u00F7"},
        {"lead81trailFC", "\x81\xFC", u"\u25EF"},
        {"lead9Ftrail40", "\x9F\x40", u"\u6A97"},
        {"lead9Ftrail5C", "\x9F\x5C", u"\u6B43"},
        {"lead9Ftrail7C", "\x9F\x7C", u"\u6BEB"},
        {"lead9Ftrail7E", "\x9F\x7E", u"\u6BEF"},
        {"lead9Ftrail80", "\x9F\x80", u"\u9EBE"},
        {"lead9FtrailFC", "\x9F\xFC", u"\u6ECC"},
        {"leadE0trail40", "\xE0\x40", u"\u6F3E"},
        {"leadE0trail5C", "\xE0\x5C", u"\u6FEC"},
        {"leadE0trail7C", "\xE0\x7C", u"\u70DF"},
        {"leadE0trail7E", "\xE0\x7E", u"\u70DD"},
        {"leadE0trail80", "\xE0\x80", u"\u70D9"},
        {"leadE0trailFC", "\xE0\xFC", u"\u73F1"},
        {"leadFCtrail40", "\xFC\x40", u"\u9ADC"},
        {"leadFCtrail4B", "\xFC\x4B", u"\u9ED1"},
        // Trail bytes that look like ASCII.
        {"kanaSo", "\x83\x5C", u"\u30BD"},
        {"kanjiHyou", "\x95\x5C", u"\u8868"},
        {"kanaPo", "\x83\x7C", u"\u30DD"},
        {"firstKanji", "\x88\x9F", u"\u4E9C"},
        {"lastKanji", "\xEA\xA4", u"\u7199"},
        // NEC row 13.
        {"necCircledOne", "\x87\x40", u"\u2460"},
        {"necRomanNine", "\x87\x5C", u"\u2168"},
        {"necMilli", "\x87\x5F", u"\u3349"},
        {"necHeisei", "\x87\x7E", u"\u337B"},
        {"necQuote", "\x87\x80", u"\u301D"},
        {"necContourIntegral", "\x87\x93", u"\u222E"},
        {"necRightTriangle", "\x87\x99", u"\u22BF"},
        // IBM extensions.
        {"ibmSmallRomanOne", "\xFA\x40", u"\u2170"},
        {"ibmBrokenBar", "\xFA\x55", u"\uFFE4"},
        {"ibmQuote", "\xFA\x57", u"\uFF02"},
        {"ibmKanji5C", "\xFA\x5C", u"\u7E8A"},
        {"ibmKanji7C", "\xFA\x7C", u"\u50F4"},
        {"ibmTaka", "\xFB\xFC", u"\u9AD9"},
        // The user-defined area.
        {"userFirst", "\xF0\x40", u"\uE000"},
        {"userLast", "\xF9\xFC", u"\uE757"},
        // Texts of mixed characters.
        {"spaceOfSingleBytes", "a\xA0" "b", u"a\uF8F0b"},
        {"fiveWindowsBytes", "\x80\xA0\xFD\xFE\xFF", u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},
        {"trailsBesideAscii", "\x95\x5C\\\x83\x7C|~\x81\x80", u"\u8868\\\u30DD|~\u00F7"},
        {"kanjiKanaLatin", "\x8E\x6C\x8E\x9A\xB1" "A1", u"\u56DB\u5B57\uFF71A1"},
    };
}

class CodePage932 : public testing::TestWithParam<Pair> {};

TEST_P(CodePage932, BothWays)
{
    const Pair& c = GetParam();
    EXPECT_EQ(Units(FromAnsi(c.bytes)), Units(Text(c.text)));
    EXPECT_EQ(Hex(ToAnsi(Text(c.text))), Hex(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(SingleBytes, CodePage932, testing::ValuesIn(SingleBytes()),
                         [](const auto& info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(DoubleBytes, CodePage932, testing::ValuesIn(DoubleBytes()),
                         [](const auto& info) { return info.param.name; });

// Bytes read as text, and what that text is written as.
struct Reading {
    std::string name;
    std::string bytes;
    std::u16string text;
    std::string written;
};

void PrintTo(const Reading& c, std::ostream* os) { *os << c.name << " [" << Hex(c.bytes) << "]"; }

std::vector<Reading> Readings()
{
    std::vector<Reading> out = {
        // A character with two codes is written with the one Windows writes: NEC row 13
        // and the NEC-selected rows give way to the standard rows and the IBM rows.
        {"necNearlyEqual", "\x87\x90", u"\u2252", "\x81\xE0"},
        {"necBecause", "\x87\x9A", u"\u2235", "\x81\xE6"},
        {"necUnion", "\x87\x9C", u"\u222A", "\x81\xBE"},
        {"ibmRomanOne", "\xFA\x4A", u"\u2160", "\x87\x54"},
        {"ibmNot", "\xFA\x54", u"\uFFE2", "\x81\xCA"},
        {"ibmKabushiki", "\xFA\x58", u"\u3231", "\x87\x8A"},
        {"ibmBecause", "\xFA\x5B", u"\u2235", "\x81\xE6"},
        {"necSelectedFirst", "\xED\x40", u"\u7E8A", "\xFA\x5C"},
        {"necSelectedSmallRomanOne", "\xEE\xEF", u"\u2170", "\xFA\x40"},
        {"necSelectedNot", "\xEE\xF9", u"\uFFE2", "\x81\xCA"},
        {"necSelectedLast", "\xEE\xFC", u"\uFF02", "\xFA\x57"},
        // Bytes that are no character: one replacement character for each, written '?'.
        {"rowTheCodePageLacks", "A\x85\x40" "B", u"A\uFFFDB", "A?B"},
        {"pastTheEndOfARow", "\x82\xF2", u"\uFFFD", "?"},
        {"pastTheLastIbmCharacter", "\xFC\x4C", u"\uFFFD", "?"},
        {"leadFCtrailFC", "\xFC\xFC", u"\uFFFD", "?"},
        {"leadFCtrail5C", "\xFC\x5C", u"\uFFFD", "?"},
        {"leadFCtrail7C", "\xFC\x7C", u"\uFFFD", "?"},
        {"leadFCtrail7E", "\xFC\x7E", u"\uFFFD", "?"},
        {"leadFCtrail80", "\xFC\x80", u"\uFFFD", "?"},
        {"necRowGap", "\x87\x9D", u"\uFFFD", "?"},
        {"trail7F", "\x81\x7F", u"\uFFFD", "?"},
        {"trailOutsideItsRange", "\x81\x20" "ABC", u"\uFFFDABC", "?ABC"},
        {"twoBadPairs", "\x85\x40\x86\x9F", u"\uFFFD\uFFFD", "??"},
    };
    // A lead byte at the end of a text has no trail byte.
    for (int b = 0; b < 256; ++b) {
        if (!IsLead(b))
            continue;
        char name[24];
        std::snprintf(name, sizeof name, "loneLead%02XAtTheEnd", b);
        out.push_back({name, "a" + std::string(1, char(b)), u"a\uFFFD", "a?"});
    }
    return out;
}

class CodePage932Reading : public testing::TestWithParam<Reading> {};

TEST_P(CodePage932Reading, ReadAndWrittenBack)
{
    const Reading& c = GetParam();
    const QString read = FromAnsi(c.bytes);
    EXPECT_EQ(Units(read), Units(Text(c.text)));
    EXPECT_EQ(Hex(ToAnsi(read)), Hex(c.written));
}

INSTANTIATE_TEST_SUITE_P(CodePage932, CodePage932Reading, testing::ValuesIn(Readings()),
                         [](const auto& info) { return info.param.name; });

// Texts that the code page cannot hold: '?' once for each character.
struct Writing {
    const char* name;
    std::u16string text;
    std::string bytes;
};

void PrintTo(const Writing& c, std::ostream* os) { *os << c.name; }

class CodePage932Writing : public testing::TestWithParam<Writing> {};

TEST_P(CodePage932Writing, OutsideTheCodePage)
{
    const Writing& c = GetParam();
    EXPECT_EQ(Hex(ToAnsi(Text(c.text))), Hex(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(
    CodePage932, CodePage932Writing,
    testing::Values(Writing{"hangul", u"a\uAC00b", "a?b"},
                    Writing{"twoHangul", u"\uAC00\uB098", "??"},
                    Writing{"replacementCharacter", u"\uFFFD", "?"},
                    Writing{"pastTheUserArea", u"\uE758", "?"},
                    Writing{"pastTheWindowsSingles", u"\uF8F4", "?"},
                    Writing{"surrogatePair", u"a\U0001F600b", "a?b"},
                    Writing{"twoSurrogatePairs", u"\U0001F600\U00020BB7", "??"},
                    Writing{"loneHighSurrogateAtTheEnd", u"a\xD800", "a?"},
                    Writing{"highSurrogateBeforeAKanji", u"\xD800\u56DB", "?\x8E\x6C"},
                    Writing{"loneLowSurrogate", u"\xDC00" u"b", "?b"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every pair of a lead byte and any second byte is one character, and a character read
// comes back as itself in two bytes; so whatever is read, written and read again is the same.
TEST(CodePage932Property, EveryPairIsOneCharacterThatComesBack)
{
    int characters = 0;
    for (int lead = 0; lead < 256; ++lead) {
        if (!IsLead(lead))
            continue;
        for (int trail = 0; trail < 256; ++trail) {
            const std::string bytes{char(lead), char(trail)};
            const QString read = FromAnsi(bytes);
            ASSERT_EQ(read.size(), 1) << Hex(bytes);
            if (read[0] == QChar(0xFFFD))
                continue;
            ++characters;
            EXPECT_TRUE(trail >= 0x40 && trail <= 0xFC && trail != 0x7F) << Hex(bytes);
            const std::string written = ToAnsi(read);
            EXPECT_EQ(written.size(), 2u) << Hex(bytes);
            EXPECT_EQ(FromAnsi(written), read) << Hex(bytes);
        }
    }
    EXPECT_GT(characters, 7000);
}

// Whatever the game writes reads back without a replacement character, and is written
// again byte for byte: a file the game wrote survives every later unchanged write.
TEST(CodePage932Property, WhatIsWrittenReadsBackAndIsWrittenAgain)
{
    std::mt19937 gen(932);
    const std::vector<std::pair<char32_t, char32_t>> ranges = {
        {0x20, 0x7E},     {0x00, 0x1F},     {0x80, 0xFF},     {0x3000, 0x30FF},  {0x4E00, 0x9FFF},
        {0xFF01, 0xFF9F}, {0xE000, 0xE800}, {0xF8F0, 0xF8F4}, {0xAC00, 0xAC10},  {0x2100, 0x22FF},
        {0xD800, 0xDFFF}, {0x1F600, 0x1F64F}};
    for (int round = 0; round < 2000; ++round) {
        QString text;
        const int length = int(gen() % 12);
        for (int i = 0; i < length; ++i) {
            const auto& r = ranges[gen() % ranges.size()];
            const char32_t c = r.first + gen() % (r.second - r.first + 1);
            if (c > 0xFFFF)
                text += QString::fromUcs4(&c, 1);
            else
                text += QChar(char16_t(c));
        }
        const std::string written = ToAnsi(text);
        const QString read = FromAnsi(written);
        ASSERT_EQ(read.indexOf(QChar(0xFFFD)), -1) << Units(text);
        ASSERT_EQ(Hex(ToAnsi(read)), Hex(written)) << Units(text);
    }
    // Bytes of any kind: every character read but the replacement comes back as itself.
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(gen() % 16, '\0');
        for (char& b : bytes)
            b = char(gen());
        QString read = FromAnsi(bytes);
        const QString again = FromAnsi(ToAnsi(read));
        ASSERT_EQ(Units(again), Units(read.replace(QChar(0xFFFD), QChar(u'?')))) << Hex(bytes);
    }
}

} // namespace
