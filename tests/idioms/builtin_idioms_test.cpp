// Checks the built-in question table row by row: the idioms must be the agreed ones in
// their fixed order (saved games refer to rows by number), and every reading and meaning
// must fit the tiles, the hiragana-only reading display and the one- or two-line meaning
// display.
#include "builtin_idioms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace {

constexpr int kRows = 170;
// Counted from the table itself, not from kRows, so that SetUp notices a row added or lost.
constexpr std::size_t kTableSize = sizeof(kBuiltinIdioms) / sizeof(kBuiltinIdioms[0]);

// The agreed idiom of every row; row 100 (a lord's popular name) is the one row whose
// idiom the table chooses, so it is left open here.
const std::array<const char16_t*, kRows> kExpectedIdioms = {
    u"挙措進退", u"気宇壮大", u"半死半生", u"千紫万紅", u"剛毅木訥",  // 0
    u"一心不乱", u"海千山千", u"同床異夢", u"付和雷同", u"縦横無尽",  // 5
    u"勢力伯仲", u"浅学非才", u"奇想天外", u"月下氷人", u"行雲流水",  // 10
    u"全知全能", u"人面獣心", u"余裕綽々", u"羊頭狗肉", u"阿鼻叫喚",  // 15
    u"急転直下", u"牛飲馬食", u"人跡未踏", u"順風満帆", u"五里霧中",  // 20
    u"三拝九拝", u"巧言令色", u"沈思黙考", u"清廉潔白", u"有為転変",  // 25
    u"雲散霧消", u"空理空論", u"群雄割拠", u"軽挙妄動", u"面従腹背",  // 30
    u"無病息災", u"無為無策", u"大器晩成", u"大言壮語", u"意志薄弱",  // 35
    u"以心伝心", u"紆余曲折", u"切磋琢磨", u"千客万来", u"前人未踏",  // 40
    u"隔靴掻痒", u"我田引水", u"画竜点睛", u"喜色満面", u"疑心暗鬼",  // 45
    u"喜怒哀楽", u"孤立無援", u"言語道断", u"荒唐無稽", u"枝葉末節",  // 50
    u"頑固一徹", u"旧態依然", u"馬耳東風", u"拍手喝采", u"千載一遇",  // 55
    u"閑話休題", u"興味津々", u"旭日昇天", u"公平無私", u"時代錯誤",  // 60
    u"終始一貫", u"粗製濫造", u"創意工夫", u"温故知新", u"気息奄々",  // 65
    u"博覧強記", u"絶体絶命", u"不撓不屈", u"物情騒然", u"一触即発",  // 70
    u"一心同体", u"栄枯盛衰", u"栄耀栄華", u"二律背反", u"破顔一笑",  // 75
    u"博学多才", u"一宿一飯", u"一騎当千", u"一挙両得", u"一刻千金",  // 80
    u"有象無象", u"一気呵成", u"不言実行", u"夫唱婦随", u"二股膏薬",  // 85
    u"天涯孤独", u"電光石火", u"天下泰平", u"平穏無事", u"平身低頭",  // 90
    u"変幻自在", u"傍若無人", u"茫然自失", u"満身創痍", u"焼肉定食",  // 95
    nullptr, u"無芸大食", u"大同小異", u"右往左往", u"曖昧模糊",  // 100
    u"悪戦苦闘", u"悪口雑言", u"暗中模索", u"異口同音", u"一期一会",  // 105
    u"一日千秋", u"一念発起", u"一網打尽", u"一目瞭然", u"一蓮托生",  // 110
    u"一喜一憂", u"一切合切", u"一世一代", u"一石二鳥", u"一刀両断",  // 115
    u"円満具足", u"岡目八目", u"音信不通", u"快刀乱麻", u"偕老同穴",  // 120
    u"臥薪嘗胆", u"勧善懲悪", u"完全無欠", u"艱難辛苦", u"危機一髪",  // 125
    u"起死回生", u"起承転結", u"虚々実々", u"欣喜雀躍", u"金科玉条",  // 130
    u"苦心惨憺", u"乾坤一擲", u"権謀術数", u"厚顔無恥", u"呉越同舟",  // 135
    u"孤軍奮闘", u"虎視眈々", u"後生大事", u"古色蒼然", u"五臓六腑",  // 140
    u"誇大妄想", u"才色兼備", u"三々五々", u"自画自賛", u"試行錯誤",  // 145
    u"千差万別", u"全身全霊", u"戦々恐々", u"前代未聞", u"前途多難",  // 150
    u"前途洋々", u"千変万化", u"即決即断", u"隠忍自重", u"大盤振舞",  // 155
    u"百鬼夜行", u"魑魅魍魎", u"百戦錬磨", u"眉目秀麗", u"百家争鳴",  // 160
    u"針小棒大", u"百花繚乱", u"風光明媚", u"不倶戴天", u"晴耕雨読",  // 165
};

// Rows whose meaning is long enough to need two lines.
const std::set<int> kTwoLineRows = {
    5,   6,   7,   8,   14,  24,  29,  30,  32,  34,  37,  40,  42,  43,  45,  47,
    49,  50,  51,  52,  54,  56,  59,  63,  65,  67,  68,  71,  74,  89,  95,  96,
    103, 111, 121, 125, 129, 135, 139, 140, 141, 145, 147, 149, 155, 164};
// Rows whose meaning exactly fills one line.
const std::set<int> kFullLineRows = {15, 28, 115, 136, 154};
// Rows whose meaning holds a full stop.
const std::set<int> kSentenceRows = {13, 47, 50, 52, 54, 116, 134, 144, 151};
const std::set<int> kMiddleDotRows = {114, 131};
// Rows whose idiom holds 々. In rows 132, 147 and 152 it stands twice, so they also count as
// repeating a character.
const std::set<int> kIterationMarkRows = {17, 61, 69, 132, 141, 147, 152, 155};

constexpr char16_t kIterationMark = u'々';
constexpr char16_t kComma = u'、';
constexpr char16_t kFullStop = u'。';
constexpr char16_t kMiddleDot = u'・';

// Turns text into bytes that a failure message can show. It takes each UTF-16 unit as a whole
// character, so it is meant for text without surrogate pairs.
std::string Utf8(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Three bytes carry 4, 6 and 6 bits: 々, U+3005, gives E3 80 85.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Each of these three measures the text up to its ending zero, so the row must lie within the
// table and its pointer must not be null.
std::u16string_view Idiom(int row) { return kBuiltinIdioms[row].Idiom; }
std::u16string_view Reading(int row) { return kBuiltinIdioms[row].Reading; }
std::u16string_view Meaning(int row) { return kBuiltinIdioms[row].Meaning; }

// From ぁ to ゖ. The long-vowel mark ー lies outside, so a reading written with it fails.
bool IsHiragana(char16_t c) { return c >= 0x3041 && c <= 0x3096; }
// ー is U+30FC, past the end of the range, so it is named apart. The middle dot, U+30FB, falls
// between the two and stays out; IsMeaningPunctuation admits it.
bool IsKatakana(char16_t c) { return (c >= 0x30A1 && c <= 0x30FA) || c == u'ー'; }
// 々 is U+3005 and so no kanji here; tests that allow it name it themselves.
bool IsKanji(char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; }
bool IsMeaningPunctuation(char16_t c) {
    return c == kComma || c == kFullStop || c == kMiddleDot || c == u'「' || c == u'」';
}

// A set keeps one of each character, so 半死半生 leaves three out of four. 々 is compared as itself:
// 虚々実々 repeats a character, 余裕綽々 does not.
bool HasRepeatedCharacter(std::u16string_view idiom) {
    std::set<char16_t> seen(idiom.begin(), idiom.end());
    return seen.size() < idiom.size();
}

// Gives a set so that one comparison catches both a missing row and an extra one. pred is a plain
// function pointer, so a lambda passed here must capture nothing.
std::set<int> RowsWhere(bool (*pred)(int)) {
    std::set<int> rows;
    for (int row = 0; row < kRows; ++row)
        if (pred(row)) rows.insert(row);
    return rows;
}

// Checks the table's shape before each test. A failed ASSERT in SetUp keeps the test body from
// running, so the tests may index rows 0 to 169 and build views on their texts without checks of
// their own.
class BuiltinIdiomsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the loop, which would read past the end of a shorter table.
        ASSERT_EQ(kTableSize, static_cast<std::size_t>(kRows));
        for (int row = 0; row < kRows; ++row) {
            ASSERT_NE(kBuiltinIdioms[row].Idiom, nullptr) << "row " << row;
            ASSERT_NE(kBuiltinIdioms[row].Reading, nullptr) << "row " << row;
            ASSERT_NE(kBuiltinIdioms[row].Meaning, nullptr) << "row " << row;
        }
    }
};

TEST_F(BuiltinIdiomsTest, IdiomsAreTheAgreedOnesInRowOrder) {
    for (int row = 0; row < kRows; ++row) {
        // Row 100 is open in the list; going on would build a view from a null pointer.
        if (kExpectedIdioms[row] == nullptr) continue;
        EXPECT_EQ(Utf8(Idiom(row)), Utf8(kExpectedIdioms[row])) << "row " << row;
    }
}

TEST_F(BuiltinIdiomsTest, RowsGivenInFullAreExact) {
    struct Given {
        int Row;
        const char16_t* Idiom;
        const char16_t* Reading;
        const char16_t* Meaning;
    };
    // A sample held to the letter in all three columns, with edge cases among it: row 5's meaning
    // has 26 characters, the fewest for two lines, row 15's has 25, a full line, row 51's has 38
    // and row 169's has 7.
    const Given given[] = {
        {0, u"挙措進退", u"きょそしんたい", u"日常のちょっとした動作、身のこなし"},
        {5, u"一心不乱", u"いっしんふらん", u"心を一つのことに注いで、他のことに心を動かさないこと"},
        {15, u"全知全能", u"ぜんちぜんのう", u"あらゆる事を知り、あらゆる事を行うことのできる能力"},
        {51, u"孤立無援", u"こりつむえん",
         u"志や行動を共にする仲間がいず、ひとりぼっちで周囲から何の援助も得られないこと"},
        {99, u"焼肉定食", u"やきにくていしょく", u"食堂のメニューの一つ"},
        {152, u"戦々恐々", u"せんせんきょうきょう", u"恐れおののいてびくびくしている様子"},
        {169, u"晴耕雨読", u"せいこううどく", u"悠々自適の生活"},
    };
    for (const Given& g : given) {
        SCOPED_TRACE("row " + std::to_string(g.Row));
        EXPECT_EQ(Utf8(Idiom(g.Row)), Utf8(g.Idiom));
        EXPECT_EQ(Utf8(Reading(g.Row)), Utf8(g.Reading));
        EXPECT_EQ(Utf8(Meaning(g.Row)), Utf8(g.Meaning));
    }
}

// Does for row 100 what the agreed list does for the others, but loosely: any four different kanji
// pass, as long as the meaning holds 徳川.
TEST_F(BuiltinIdiomsTest, LordsPopularNameIsFourDifferentKanji) {
    const std::u16string_view idiom = Idiom(100);
    ASSERT_EQ(idiom.size(), 4u);
    EXPECT_FALSE(HasRepeatedCharacter(idiom)) << Utf8(idiom);
    for (char16_t c : idiom) EXPECT_TRUE(IsKanji(c)) << Utf8(idiom);
    EXPECT_EQ(idiom.find(kIterationMark), std::u16string_view::npos);
    // The meaning must say whose name it is.
    EXPECT_NE(Meaning(100).find(u"徳川"), std::u16string_view::npos) << Utf8(Meaning(100));
}

TEST_F(BuiltinIdiomsTest, IdiomsAreFourCharactersAndDistinct) {
    std::set<std::u16string_view> seen;
    for (int row = 0; row < kRows; ++row) {
        const std::u16string_view idiom = Idiom(row);
        EXPECT_EQ(idiom.size(), 4u) << "row " << row << " " << Utf8(idiom);
        for (char16_t c : idiom)
            EXPECT_TRUE(IsKanji(c) || c == kIterationMark) << "row " << row << " " << Utf8(idiom);
        // insert reports false when the set already holds an equal text. Views compare by
        // characters, not by address, and the later row is the one named.
        EXPECT_TRUE(seen.insert(idiom).second) << "row " << row << " repeats " << Utf8(idiom);
    }
}

TEST_F(BuiltinIdiomsTest, IterationMarkAppearsInExactlyItsRows) {
    EXPECT_EQ(RowsWhere([](int row) { return Idiom(row).find(kIterationMark) != std::u16string_view::npos; }),
              kIterationMarkRows);
}

// A repeated character puts the same character on two tiles of a round; the count is a
// property of the agreed idioms, so it is checked on both the list and the table.
TEST_F(BuiltinIdiomsTest, TwentyFourIdiomsRepeatACharacter) {
    int inList = 0;
    for (const char16_t* idiom : kExpectedIdioms)
        if (idiom != nullptr && HasRepeatedCharacter(idiom)) ++inList;
    EXPECT_EQ(inList, 24);
    // The list counts 24 without row 100 and the table 24 with it, so row 100 must add none.
    EXPECT_EQ(RowsWhere([](int row) { return HasRepeatedCharacter(Idiom(row)); }).size(), 24u);
}

TEST_F(BuiltinIdiomsTest, ReadingsAreHiraganaOfFiveToTenCharacters) {
    for (int row = 0; row < kRows; ++row) {
        const std::u16string_view reading = Reading(row);
        SCOPED_TRACE("row " + std::to_string(row) + " " + Utf8(reading));
        EXPECT_GE(reading.size(), 5u);
        EXPECT_LE(reading.size(), 10u);
        for (char16_t c : reading) EXPECT_TRUE(IsHiragana(c));
    }
    std::size_t longest = 0;
    for (int row = 0; row < kRows; ++row) longest = std::max(longest, Reading(row).size());
    // The upper bound is reached, not just kept, and row 152 reaches it; other rows may do so as
    // well.
    EXPECT_EQ(longest, 10u);
    EXPECT_EQ(Reading(152).size(), longest);
}

// Catches slips in typing a reading: a small ゃゅょ must follow a kana of the i-row, two
// small kana meet only as ゃっ, ゅっ or ょっ, neither a small kana nor ん opens a word, and
// っ is never last.
TEST_F(BuiltinIdiomsTest, SmallKanaInReadingsStandWhereTheyCan) {
    const std::u16string_view iRow = u"きぎしじちぢにひびぴみり";
    const std::u16string_view small = u"ぁぃぅぇぉっゃゅょゎゕゖ";
    for (int row = 0; row < kRows; ++row) {
        const std::u16string_view reading = Reading(row);
        SCOPED_TRACE("row " + std::to_string(row) + " " + Utf8(reading));
        // front() and back() below need at least one character.
        ASSERT_FALSE(reading.empty());
        EXPECT_EQ(small.find(reading.front()), std::u16string_view::npos);
        EXPECT_NE(reading.front(), u'ん');
        EXPECT_NE(reading.back(), u'っ');
        // Starts at 1 because each kana is judged by the one before it. In row 152, せんせんきょうきょう, ょ
        // at 5 and at 8 both follow き, which is in iRow.
        for (std::size_t i = 1; i < reading.size(); ++i) {
            const char16_t c = reading[i];
            const char16_t before = reading[i - 1];
            if (c == u'ゃ' || c == u'ゅ' || c == u'ょ') {
                EXPECT_NE(iRow.find(before), std::u16string_view::npos) << "at " << i;
            }
            const bool afterYaYuYo = before == u'ゃ' || before == u'ゅ' || before == u'ょ';
            // Lets っ through after ゃ, ゅ or ょ but refuses other pairs of small kana: っっ fails here,
            // and っょ fails both here and above, since っ is not in iRow.
            if (small.find(c) != std::u16string_view::npos && !(c == u'っ' && afterYaYuYo)) {
                EXPECT_EQ(small.find(before), std::u16string_view::npos) << "at " << i;
            }
        }
    }
}

TEST_F(BuiltinIdiomsTest, MeaningLengthsFitTheirLines) {
    for (int row = 0; row < kRows; ++row) {
        const std::size_t n = Meaning(row).size();
        SCOPED_TRACE("row " + std::to_string(row) + " " + Utf8(Meaning(row)));
        // A line holds 25 characters. A row in neither set must stay below that, so a meaning that
        // grows or shrinks across 25 needs its row moved between the sets.
        if (kTwoLineRows.count(row)) {
            EXPECT_GE(n, 26u);
            EXPECT_LE(n, 38u);
        } else if (kFullLineRows.count(row)) {
            EXPECT_EQ(n, 25u);
        } else {
            EXPECT_GE(n, 7u);
            EXPECT_LE(n, 24u);
        }
    }
    // A set silently drops a number typed twice, so these sizes catch such a slip. Together the
    // groups account for the table: 46 + 5 + 119 = 170.
    EXPECT_EQ(kTwoLineRows.size(), 46u);
    EXPECT_EQ(kFullLineRows.size(), 5u);
    EXPECT_EQ(kRows - kTwoLineRows.size() - kFullLineRows.size(), 119u);
}

TEST_F(BuiltinIdiomsTest, MeaningExtremesAreRows51And169) {
    std::size_t longest = 0;
    std::size_t shortest = SIZE_MAX;
    for (int row = 0; row < kRows; ++row) {
        longest = std::max(longest, Meaning(row).size());
        shortest = std::min(shortest, Meaning(row).size());
    }
    // Shows that the outer bounds of the length test, 7 and 38, are reached. Another row of the
    // same length would pass too.
    EXPECT_EQ(longest, 38u);
    EXPECT_EQ(Meaning(51).size(), 38u);
    EXPECT_EQ(shortest, 7u);
    EXPECT_EQ(Meaning(169).size(), 7u);
}

// Admits listed kinds of character only, so an unforeseen one fails as well, and the message gives
// its code in hexadecimal.
TEST_F(BuiltinIdiomsTest, MeaningsAreJapaneseTextOnly) {
    for (int row = 0; row < kRows; ++row) {
        const std::u16string_view meaning = Meaning(row);
        SCOPED_TRACE("row " + std::to_string(row) + " " + Utf8(meaning));
        for (char16_t c : meaning) {
            // Blanks, digits and Latin letters in either width are all outside these sets.
            EXPECT_TRUE(IsKanji(c) || c == kIterationMark || IsHiragana(c) || IsKatakana(c) ||
                        IsMeaningPunctuation(c))
                << "character U+" << std::hex << static_cast<int>(c);
        }
    }
}

// The characters refused here already lie outside the kinds allowed in the test before; this one
// still refuses them should those ranges be widened.
TEST_F(BuiltinIdiomsTest, MeaningsHoldNoBlanksDigitsOrLatinLetters) {
    for (int row = 0; row < kRows; ++row) {
        const std::u16string_view meaning = Meaning(row);
        SCOPED_TRACE("row " + std::to_string(row) + " " + Utf8(meaning));
        for (char16_t c : meaning) {
            EXPECT_FALSE(c == u' ' || c == u'　' || c == u'\t');
            EXPECT_FALSE((c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９'));
            EXPECT_FALSE((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'));
            EXPECT_FALSE((c >= u'Ａ' && c <= u'Ｚ') || (c >= u'ａ' && c <= u'ｚ'));
        }
    }
}

TEST_F(BuiltinIdiomsTest, FullStopsAndMiddleDotsOnlyInTheirRows) {
    // Whole sets are compared, so a full stop added to a meaning needs its row added to
    // kSentenceRows, and one taken out needs it removed.
    EXPECT_EQ(RowsWhere([](int row) { return Meaning(row).find(kFullStop) != std::u16string_view::npos; }),
              kSentenceRows);
    EXPECT_EQ(RowsWhere([](int row) { return Meaning(row).find(kMiddleDot) != std::u16string_view::npos; }),
              kMiddleDotRows);
}

// Punctuation separates text: it never opens a meaning, never follows other punctuation,
// and only a full stop may close one.
TEST_F(BuiltinIdiomsTest, PunctuationStandsBetweenWords) {
    for (int row = 0; row < kRows; ++row) {
        const std::u16string_view meaning = Meaning(row);
        SCOPED_TRACE("row " + std::to_string(row) + " " + Utf8(meaning));
        ASSERT_FALSE(meaning.empty());
        EXPECT_FALSE(IsMeaningPunctuation(meaning.front()));
        // Of the five marks only 。 may end a meaning; a closing 」 there fails too.
        EXPECT_TRUE(!IsMeaningPunctuation(meaning.back()) || meaning.back() == kFullStop);
        // Brackets count as punctuation, so 、「 and 。」 fail inside a meaning.
        for (std::size_t i = 1; i < meaning.size(); ++i)
            EXPECT_FALSE(IsMeaningPunctuation(meaning[i]) && IsMeaningPunctuation(meaning[i - 1]))
                << "at " << i;
    }
}

}  // namespace
