// The choice of a round's two idioms: draws, used flags, meaning lines and tiles.
#include "harness.h"

#include "random.h"

#include <QFile>
#include <algorithm>
#include <deque>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>

namespace {

struct UserIdiom {
    QString idiom, meaning, reading;
};

HarnessOptions WithUserIdioms(std::vector<UserIdiom> idioms)
{
    HarnessOptions o;
    o.prepare = [idioms = std::move(idioms)](const std::string& dir) {
        std::string bytes;
        for (int i = 0; i < 15; ++i)
            bytes += "\r\n";
        for (const UserIdiom& u : idioms)
            bytes += ToAnsi(u.idiom) + "\r\n" + ToAnsi(u.meaning) + "\r\n" + ToAnsi(u.reading) + "\r\n";
        QFile f(QString::fromStdString(dir + "追加問題.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
    };
    return o;
}

std::vector<UserIdiom> ThreeUserIdioms()
{
    return {{QStringLiteral("甲乙丙丁"), QStringLiteral("順番の名前"), QStringLiteral("こうおつへいてい")},
            {QStringLiteral("春夏秋冬"), QStringLiteral("四つの季節"), QStringLiteral("しゅんかしゅうとう")},
            {QStringLiteral("東西南北"), QStringLiteral("四つの方角"), QStringLiteral("とうざいなんぼく")}};
}

// Stands in for the generator while alive: answers planned draws in order (a plan entry
// names the range it expects), then draws uniformly; records every range asked.
class DrawScript {
public:
    explicit DrawScript(uint32_t seed = 7) : gen_(seed)
    {
        SetRandomScript([this](int32_t n) { return Draw(n); });
    }
    ~DrawScript() { SetRandomScript(nullptr); }
    DrawScript(const DrawScript&) = delete;
    DrawScript& operator=(const DrawScript&) = delete;

    void Plan(int32_t n, int32_t value) { plan_.push_back({n, value}); }
    // Planned answers for one range only; other ranges draw uniformly.
    void PlanFor(int32_t n, std::initializer_list<int32_t> values)
    {
        for (int32_t v : values)
            only_[n].push_back(v);
    }
    std::vector<int32_t> ranges;
    bool PlanUsed() const { return plan_.empty(); }
    size_t Count(int32_t n) const { return size_t(std::count(ranges.begin(), ranges.end(), n)); }

private:
    int32_t Draw(int32_t n)
    {
        ranges.push_back(n);
        if (!plan_.empty() && plan_.front().first == n) {
            const int32_t v = plan_.front().second;
            plan_.pop_front();
            return v;
        }
        auto it = only_.find(n);
        if (it != only_.end() && !it->second.empty()) {
            const int32_t v = it->second.front();
            it->second.pop_front();
            return v;
        }
        return n <= 0 ? 0 : int32_t(gen_() % uint32_t(n));
    }
    std::deque<std::pair<int32_t, int32_t>> plan_;
    std::map<int32_t, std::deque<int32_t>> only_;
    std::mt19937 gen_;
};

// Sets the used flags: the built-in rows listed are used, and so are the user entries.
void SetUsed(TForm1& f, const std::vector<int>& builtinUsed, const std::vector<int>& userUsed)
{
    std::fill(std::begin(f.UsedBuiltin), std::end(f.UsedBuiltin), 0);
    for (int r : builtinUsed)
        f.UsedBuiltin[r] = 1;
    f.UsedBuiltinCount = int32_t(builtinUsed.size());
    std::fill(f.UsedUser.begin(), f.UsedUser.end(), 0);
    for (int u : userUsed)
        f.UsedUser[size_t(u)] = 1;
    f.UsedUserCount = int32_t(userUsed.size());
}

std::vector<int> AllRowsBut(std::initializer_list<int> left)
{
    std::vector<int> rows;
    for (int r = 0; r < kBuiltinCount; ++r)
        if (std::find(left.begin(), left.end(), r) == left.end())
            rows.push_back(r);
    return rows;
}

// The flags and the counts agree.
void ExpectCountsMatchFlags(const TForm1& f)
{
    EXPECT_EQ(f.UsedBuiltinCount, std::count(std::begin(f.UsedBuiltin), std::end(f.UsedBuiltin), 1));
    EXPECT_EQ(f.UsedUserCount, std::count(f.UsedUser.begin(), f.UsedUser.end(), 1));
    EXPECT_EQ(f.UserIdioms.size(), size_t(f.UserCount));
    EXPECT_EQ(f.UserMeanings.size(), size_t(f.UserCount));
    EXPECT_EQ(f.UserReadings.size(), size_t(f.UserCount));
    EXPECT_EQ(f.UsedUser.size(), size_t(f.UserCount));
}

// Each tile shows its character, rendered in the tile font, centred on its own barrel.
void ExpectTilesLaidOut(TForm1& f)
{
    std::set<int32_t> ansIdx;
    for (int b = 0; b < 8; ++b) {
        SCOPED_TRACE(b);
        const TSprite& t = f.Tile[b];
        ASSERT_GE(t.AnsIdx, 0);
        ASSERT_LE(t.AnsIdx, 7);
        ansIdx.insert(t.AnsIdx);
        const QString expected = FromAnsi(ToAnsi(f.CurIdiom[t.AnsIdx / 4].mid(t.AnsIdx % 4, 1)));
        EXPECT_EQ(f.TileChar[b], expected);
        TDGTexture ref;
        f.RenderTextTexture(ref, TForm1::NoBackTex, ToAnsi(f.TileChar[b]), *f.FTileWriter);
        EXPECT_EQ(f.TileTex[b].Width, ref.Width);
        EXPECT_EQ(f.TileTex[b].Height, ref.Height);
        EXPECT_EQ(f.TileTex[b].Pixels(), ref.Pixels());
        EXPECT_EQ(t.X, f.Barrel[b].X + (f.BarrelWidth() - int32_t(ref.Width)) / 2);
        EXPECT_EQ(t.Y, f.Barrel[b].Y + (f.BarrelHeight() - int32_t(ref.Height)) / 2);
        // Still standing on its barrel, as picking and jumping judge it.
        EXPECT_GT(t.Y, f.Barrel[b].Y);
        EXPECT_EQ(t.Visible, 1);
    }
    EXPECT_EQ(ansIdx.size(), 8u);
}

bool SameTexture(const TDGTexture& a, const TDGTexture& b)
{
    return a.Width == b.Width && a.Height == b.Height && a.Pixels() == b.Pixels();
}

TDGTexture Rendered(TForm1& f, const QString& text, TSXTextWriter& writer)
{
    TDGTexture t;
    f.RenderTextTexture(t, TForm1::NoBackTex, ToAnsi(text), writer);
    return t;
}

// A round of mode 0 under way: nothing else draws while NewQuestion is called directly.
struct Round {
    explicit Round(HarnessOptions o = {}) : h(std::move(o)) { h.StartGame(0); }
    GameHarness h;
};

TEST(Questions, RoundStartLaysOutTheRound)
{
    GameHarness h;
    h.StartGame(0);
    ASSERT_EQ(h->Waiting, 0);
    for (int k = 0; k < 2; ++k) {
        ASSERT_GE(h->CurSrcIdx[k], 0);
        EXPECT_EQ(h->CurIdiom[k], h->Idioms[h->CurSrcIdx[k]]);
        EXPECT_EQ(h->CurMeaning[k], h->Meanings[h->CurSrcIdx[k]]);
        EXPECT_EQ(h->CurReading[k], h->Readings[h->CurSrcIdx[k]]);
        EXPECT_EQ(h->UsedBuiltin[h->CurSrcIdx[k]], 1);
    }
    EXPECT_NE(h->CurSrcIdx[0], h->CurSrcIdx[1]);
    EXPECT_EQ(h->UsedBuiltinCount, 2);
    ExpectTilesLaidOut(h.form());
}

TEST(Questions, WithoutUserIdiomsTheSetIsNeverDrawn)
{
    Round r;
    GameHarness& h = r.h;
    DrawScript draws;
    for (int i = 0; i < 200; ++i) {
        h->StartRound();
        ASSERT_GE(h->CurSrcIdx[0], 0);
        ASSERT_GE(h->CurSrcIdx[1], 0);
    }
    EXPECT_EQ(draws.Count(4), 0u);
    EXPECT_GT(draws.Count(kBuiltinCount), 400u);
    for (int32_t n : draws.ranges)
        EXPECT_TRUE(n == kBuiltinCount || n == 8 || n == 30) << n; // 30: the round's step interval
}

// Set draw, entry draws until a clear flag, then four barrel draws until a free barrel,
// for idiom 0 and then idiom 1.
TEST(Questions, OrderOfDraws)
{
    Round r(WithUserIdioms(ThreeUserIdioms()));
    TForm1& f = r.h.form();
    SetUsed(f, {10}, {1});
    DrawScript draws;
    const std::pair<int32_t, int32_t> plan[] = {
        // idiom 0: the user set, entry 1 (used) twice, then entry 2; barrels 3, 5, 0, 7
        {4, 0}, {3, 1}, {3, 1}, {3, 2}, {8, 3}, {8, 3}, {8, 5}, {8, 0}, {8, 0}, {8, 7},
        // idiom 1: the built-in set, row 10 (used) twice, then row 42; barrels 1, 2, 4, 6
        {4, 2}, {170, 10}, {170, 10}, {170, 42}, {8, 3}, {8, 1}, {8, 2}, {8, 5}, {8, 4}, {8, 6}};
    for (auto [n, v] : plan)
        draws.Plan(n, v);
    f.NewQuestion();
    EXPECT_TRUE(draws.PlanUsed());
    EXPECT_EQ(draws.ranges,
              (std::vector<int32_t>{4, 3, 3, 3, 8, 8, 8, 8, 8, 8, 4, 170, 170, 170, 8, 8, 8, 8, 8, 8}));

    EXPECT_EQ(f.CurSrcIdx[0], -1);
    EXPECT_EQ(f.CurIdiom[0], QStringLiteral("東西南北"));
    EXPECT_EQ(f.CurMeaning[0], QStringLiteral("四つの方角"));
    EXPECT_EQ(f.CurReading[0], QStringLiteral("とうざいなんぼく"));
    EXPECT_EQ(f.CurSrcIdx[1], 42);
    EXPECT_EQ(f.CurIdiom[1], f.Idioms[42]);
    EXPECT_EQ(f.CurMeaning[1], f.Meanings[42]);
    EXPECT_EQ(f.CurReading[1], f.Readings[42]);

    EXPECT_EQ(f.UsedUser, (std::vector<uint8_t>{0, 1, 1}));
    EXPECT_EQ(f.UsedUserCount, 2);
    EXPECT_EQ(f.UsedBuiltin[10], 1);
    EXPECT_EQ(f.UsedBuiltin[42], 1);
    EXPECT_EQ(f.UsedBuiltinCount, 2);
    ExpectCountsMatchFlags(f);

    // Idiom 0's characters on barrels 3, 5, 0, 7; idiom 1's on the four left, 1, 2, 4, 6.
    const int32_t expectedAnsIdx[8] = {2, 4, 5, 0, 6, 1, 7, 3};
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ(f.Tile[b].AnsIdx, expectedAnsIdx[b]) << b;
    EXPECT_EQ(f.TileChar[3], QStringLiteral("東"));
    EXPECT_EQ(f.TileChar[7], QStringLiteral("北"));
    ExpectTilesLaidOut(f);
}

// Which set each idiom comes from, given what is left and what Random(4) gives.
struct SetChoiceCase {
    const char* name;
    std::vector<int> builtinUsed;
    std::vector<int> userUsed; // of three user idioms
    std::vector<int32_t> fourDraws;
    bool user[2];
    size_t expectedFourDraws;
};

void PrintTo(const SetChoiceCase& c, std::ostream* os) { *os << c.name; }

class SetChoice : public ::testing::TestWithParam<SetChoiceCase> {};

TEST_P(SetChoice, FromTheDrawAndWhatIsLeft)
{
    const SetChoiceCase& c = GetParam();
    Round r(WithUserIdioms(ThreeUserIdioms()));
    TForm1& f = r.h.form();
    SetUsed(f, c.builtinUsed, c.userUsed);
    const int32_t usedBuiltin = f.UsedBuiltinCount, usedUser = f.UsedUserCount;
    DrawScript draws;
    for (int32_t v : c.fourDraws)
        draws.PlanFor(4, {v});
    f.NewQuestion();
    EXPECT_EQ(draws.Count(4), c.expectedFourDraws);
    int users = 0;
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(f.CurSrcIdx[k] == -1, c.user[k]) << k;
        users += c.user[k];
    }
    EXPECT_EQ(f.UsedUserCount, usedUser + users);
    EXPECT_EQ(f.UsedBuiltinCount, usedBuiltin + 2 - users);
    ExpectCountsMatchFlags(f);
}

INSTANTIATE_TEST_SUITE_P(
    Questions, SetChoice,
    ::testing::Values(SetChoiceCase{"DrawOfZeroTakesTheUserSet", {}, {}, {0, 0}, {true, true}, 2},
                      SetChoiceCase{"DrawsOfOneAndThreeTakeTheBuiltinSet", {}, {}, {1, 3}, {false, false}, 2},
                      SetChoiceCase{"DrawOfTwoThenZero", {}, {}, {2, 0}, {false, true}, 2},
                      SetChoiceCase{"NoBuiltinLeftTakesTheUserSetWhateverTheDraw", AllRowsBut({}), {}, {3, 2},
                                    {true, true}, 2},
                      // Idiom 0 takes the last built-in row; idiom 1 then has only the user set.
                      SetChoiceCase{"LastBuiltinRowThenTheUserSet", AllRowsBut({77}), {0}, {1, 1}, {false, true}, 2},
                      // With the last user idiom taken by idiom 0, no set draw for idiom 1.
                      SetChoiceCase{"LastUserIdiomThenNoSetDraw", {}, {0, 2}, {0}, {true, false}, 1},
                      SetChoiceCase{"NoUserIdiomLeftNoSetDraw", {}, {0, 1, 2}, {}, {false, false}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// When fewer than two idioms are left unasked, both sets start again before the draws.
struct ResetCase {
    const char* name;
    int users; // user idioms in the file (0 or 3)
    std::vector<int> builtinUsed;
    std::vector<int> userUsed;
    bool reset;
};

void PrintTo(const ResetCase& c, std::ostream* os) { *os << c.name; }

class UsedFlagReset : public ::testing::TestWithParam<ResetCase> {};

TEST_P(UsedFlagReset, WhenFewerThanTwoAreLeft)
{
    const ResetCase& c = GetParam();
    Round r(c.users ? WithUserIdioms(ThreeUserIdioms()) : HarnessOptions{});
    TForm1& f = r.h.form();
    SetUsed(f, c.builtinUsed, c.userUsed);
    std::vector<uint8_t> userBefore = f.UsedUser;
    uint8_t builtinBefore[kBuiltinCount];
    std::copy(std::begin(f.UsedBuiltin), std::end(f.UsedBuiltin), builtinBefore);
    DrawScript draws;
    f.NewQuestion();
    ExpectCountsMatchFlags(f);
    ASSERT_FALSE(f.CurSrcIdx[0] >= 0 && f.CurSrcIdx[0] == f.CurSrcIdx[1]);
    if (c.reset) {
        EXPECT_EQ(f.UsedBuiltinCount + f.UsedUserCount, 2);
    } else {
        // Exactly the idioms left were asked, and every earlier flag is still set.
        EXPECT_EQ(f.UsedBuiltinCount + f.UsedUserCount, int32_t(c.builtinUsed.size() + c.userUsed.size()) + 2);
        for (int row = 0; row < kBuiltinCount; ++row) {
            if (builtinBefore[row]) {
                EXPECT_EQ(f.UsedBuiltin[row], 1) << row;
            }
        }
        for (size_t u = 0; u < userBefore.size(); ++u) {
            if (userBefore[u]) {
                EXPECT_EQ(f.UsedUser[u], 1) << u;
            }
        }
        for (int k = 0; k < 2; ++k) {
            if (f.CurSrcIdx[k] >= 0) {
                EXPECT_EQ(builtinBefore[f.CurSrcIdx[k]], 0) << k;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Questions, UsedFlagReset,
    ::testing::Values(ResetCase{"TwoBuiltinLeftNoReset", 0, AllRowsBut({3, 150}), {}, false},
                      ResetCase{"OneBuiltinLeftResets", 0, AllRowsBut({3}), {}, true},
                      ResetCase{"NoneLeftResets", 0, AllRowsBut({}), {}, true},
                      ResetCase{"OneBuiltinOneUserLeftNoReset", 3, AllRowsBut({3}), {0, 1}, false},
                      ResetCase{"TwoUserLeftNoReset", 3, AllRowsBut({}), {0}, false},
                      ResetCase{"OneUserLeftResets", 3, AllRowsBut({}), {0, 2}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// With one row left the reset comes first, so the round may ask a row just played.
TEST(Questions, ResetComesBeforeTheDraws)
{
    Round r;
    TForm1& f = r.h.form();
    SetUsed(f, AllRowsBut({3}), {});
    DrawScript draws;
    draws.PlanFor(kBuiltinCount, {5, 5, 6});
    f.NewQuestion();
    EXPECT_EQ(f.CurSrcIdx[0], 5);
    EXPECT_EQ(f.CurSrcIdx[1], 6);
    EXPECT_EQ(f.UsedBuiltinCount, 2);
    EXPECT_EQ(draws.Count(kBuiltinCount), 3u);
}

// Exactly two left, both user idioms, every built-in row asked: the round asks those two.
TEST(Questions, EveryBuiltinAskedBothFromTheUserSet)
{
    Round r(WithUserIdioms(ThreeUserIdioms()));
    TForm1& f = r.h.form();
    SetUsed(f, AllRowsBut({}), {1});
    DrawScript draws;
    f.NewQuestion();
    EXPECT_EQ(f.CurSrcIdx[0], -1);
    EXPECT_EQ(f.CurSrcIdx[1], -1);
    std::set<QString> asked = {f.CurIdiom[0], f.CurIdiom[1]};
    EXPECT_EQ(asked, (std::set<QString>{QStringLiteral("甲乙丙丁"), QStringLiteral("東西南北")}));
    EXPECT_EQ(draws.Count(kBuiltinCount), 0u);
    EXPECT_EQ(f.UsedUserCount, 3);
    // The next round resets and draws from both sets again.
    f.NewQuestion();
    EXPECT_EQ(f.UsedBuiltinCount + f.UsedUserCount, 2);
    ExpectCountsMatchFlags(f);
}

// Many rounds with the real generator: the counts follow the flags, no entry twice in a
// round, and no repeat before the flags are cleared.
struct LongRunCase {
    const char* name;
    int users;
    int resetEvery; // rounds between resets
    int leftAtReset;
};

void PrintTo(const LongRunCase& c, std::ostream* os) { *os << c.name; }

class LongRun : public ::testing::TestWithParam<LongRunCase> {};

TEST_P(LongRun, FlagsAndCountsInStep)
{
    const LongRunCase& c = GetParam();
    std::vector<UserIdiom> users = ThreeUserIdioms();
    users.resize(size_t(c.users));
    Round r(c.users ? WithUserIdioms(users) : HarnessOptions{});
    TForm1& f = r.h.form();
    SetUsed(f, {}, {});
    std::set<std::pair<int, QString>> askedSinceReset;
    int rounds = 0, resets = 0;
    for (int i = 0; i < 3 * c.resetEvery + 1; ++i) {
        const int left = (kBuiltinCount - f.UsedBuiltinCount) + (f.UserCount - f.UsedUserCount);
        const int usedBefore = f.UsedBuiltinCount + f.UsedUserCount;
        f.NewQuestion();
        ++rounds;
        ExpectCountsMatchFlags(f);
        if (left < 2) {
            EXPECT_EQ(left, c.leftAtReset);
            EXPECT_EQ(rounds, c.resetEvery + 1);
            EXPECT_EQ(f.UsedBuiltinCount + f.UsedUserCount, 2);
            askedSinceReset.clear();
            rounds = 1;
            ++resets;
        } else {
            EXPECT_EQ(f.UsedBuiltinCount + f.UsedUserCount, usedBefore + 2);
        }
        for (int k = 0; k < 2; ++k) {
            const std::pair<int, QString> id{f.CurSrcIdx[k], f.CurSrcIdx[k] >= 0 ? QString() : f.CurIdiom[k]};
            EXPECT_TRUE(askedSinceReset.insert(id).second) << "asked twice: " << f.CurIdiom[k].toStdString();
        }
    }
    EXPECT_EQ(resets, 3);
}

INSTANTIATE_TEST_SUITE_P(Questions, LongRun,
                         ::testing::Values(LongRunCase{"BuiltinOnlyEightyFiveRounds", 0, 85, 0},
                                           LongRunCase{"OneUserIdiomLeavesOneOver", 1, 85, 1},
                                           LongRunCase{"ThreeUserIdioms", 3, 86, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A built-in idiom repeated in the user file can be asked from each set in one round.
TEST(Questions, SameTextFromBothSets)
{
    Round r(WithUserIdioms({{QStringLiteral("一石二鳥"), QStringLiteral("自分の意味"), QStringLiteral("じぶん")}}));
    TForm1& f = r.h.form();
    SetUsed(f, {}, {});
    DrawScript draws;
    draws.PlanFor(4, {1, 0});
    draws.PlanFor(kBuiltinCount, {118});
    f.NewQuestion();
    EXPECT_EQ(f.CurSrcIdx[0], 118);
    EXPECT_EQ(f.CurSrcIdx[1], -1);
    EXPECT_EQ(f.CurIdiom[0], f.CurIdiom[1]);
    EXPECT_EQ(f.CurMeaning[1], QStringLiteral("自分の意味"));
    EXPECT_EQ(f.UsedBuiltin[118], 1);
    EXPECT_EQ(f.UsedUser[0], 1);
    std::multiset<QString> chars(std::begin(f.TileChar), std::end(f.TileChar));
    for (const QString& c : {QStringLiteral("一"), QStringLiteral("石"), QStringLiteral("二"), QStringLiteral("鳥")})
        EXPECT_EQ(chars.count(c), 2u) << c.toStdString();
    ExpectTilesLaidOut(f);
}

// Meanings of up to 25 UTF-16 units stay on one line, longer ones break after unit 25.
struct MeaningCase {
    const char* name;
    int row;  // built-in row, or -1 for the user idiom
    int slot; // the question it is asked as
    int expectedLength;
};

void PrintTo(const MeaningCase& c, std::ostream* os) { *os << c.name; }

class MeaningLines : public ::testing::TestWithParam<MeaningCase> {};

const QString kLongUserMeaning = QStringLiteral("一二三四五").repeated(5) +
                                 QStringLiteral("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめも");

TEST_P(MeaningLines, SplitAfterTwentyFive)
{
    const MeaningCase& c = GetParam();
    Round r(WithUserIdioms({{QStringLiteral("長長長長"), kLongUserMeaning, QStringLiteral("ながい")}}));
    TForm1& f = r.h.form();
    SetUsed(f, {}, {});
    // Old pictures in all four meaning textures, to see which are rendered again.
    TDGTexture old[4];
    for (int i = 0; i < 4; ++i) {
        f.RenderTextTexture(f.MeaningTex[i], TForm1::NoBackTex, ToAnsi(QStringLiteral("旧") + QString::number(i)),
                            *f.FInfoWriter);
        old[i] = f.MeaningTex[i];
    }
    DrawScript draws;
    const int other = c.slot == 0 ? 1 : 0;
    // The other question is row 100 (one line); this one is the case's.
    for (int k = 0; k < 2; ++k) {
        const int row = k == c.slot ? c.row : 100;
        draws.Plan(4, row < 0 ? 0 : 1);
        if (row < 0)
            draws.Plan(1, 0);
        else
            draws.Plan(kBuiltinCount, row);
        for (int p = 0; p < 4; ++p)
            draws.Plan(8, 4 * k + p);
    }
    f.NewQuestion();
    ASSERT_TRUE(draws.PlanUsed());

    const QString m = c.row < 0 ? kLongUserMeaning : f.Meanings[c.row];
    ASSERT_EQ(m.size(), c.expectedLength);
    ASSERT_EQ(f.CurMeaning[c.slot], m);
    const QString first = f.MeaningLine[2 * c.slot], second = f.MeaningLine[2 * c.slot + 1];
    EXPECT_TRUE(SameTexture(f.MeaningTex[2 * c.slot], Rendered(f, first, *f.FInfoWriter)));
    if (m.size() <= 25) {
        EXPECT_EQ(first, m);
        EXPECT_TRUE(second.isEmpty());
        EXPECT_TRUE(SameTexture(f.MeaningTex[2 * c.slot + 1], old[2 * c.slot + 1]));
    } else {
        EXPECT_EQ(first, m.left(25));
        EXPECT_EQ(second, m.mid(25));
        EXPECT_EQ(first + second, m);
        if (c.row == 5) {
            EXPECT_EQ(second, QStringLiteral("と"));
        }
        EXPECT_TRUE(SameTexture(f.MeaningTex[2 * c.slot + 1], Rendered(f, second, *f.FInfoWriter)));
    }
    // Row 100's one line, its second texture left alone.
    EXPECT_EQ(f.MeaningLine[2 * other], f.Meanings[100]);
    EXPECT_TRUE(f.MeaningLine[2 * other + 1].isEmpty());
    EXPECT_TRUE(SameTexture(f.MeaningTex[2 * other + 1], old[2 * other + 1]));
    for (int k = 0; k < 2; ++k)
        EXPECT_TRUE(SameTexture(f.ReadingTex[k], Rendered(f, f.CurReading[k], *f.FInfoWriter))) << k;
}

INSTANTIATE_TEST_SUITE_P(Questions, MeaningLines,
                         ::testing::Values(MeaningCase{"Row15", 15, 0, 25}, MeaningCase{"Row28", 28, 1, 25},
                                           MeaningCase{"Row115", 115, 0, 25}, MeaningCase{"Row136", 136, 0, 25},
                                           MeaningCase{"Row154", 154, 1, 25}, MeaningCase{"Row5AsFirst", 5, 0, 26},
                                           MeaningCase{"Row5AsSecond", 5, 1, 26},
                                           MeaningCase{"Row164Longest", 164, 0, 38},
                                           MeaningCase{"UserMeaningOfSixty", -1, 1, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

// A repeated character stands on two tiles; characters of other widths get tiles of
// their own size, each centred on its own barrel.
TEST(Questions, TilesOfEveryCharacter)
{
    Round r(WithUserIdioms({{QStringLiteral("iW四ｱ"), QStringLiteral("幅の違う字"), QStringLiteral("はば")}}));
    TForm1& f = r.h.form();
    SetUsed(f, {}, {});
    DrawScript draws;
    draws.PlanFor(4, {1, 0});
    draws.PlanFor(kBuiltinCount, {2});
    f.NewQuestion();
    ASSERT_EQ(f.CurIdiom[0], QStringLiteral("半死半生"));
    ASSERT_EQ(f.CurSrcIdx[1], -1);
    ExpectTilesLaidOut(f);

    auto tileOf = [&](int ansIdx) {
        for (int b = 0; b < 8; ++b)
            if (f.Tile[b].AnsIdx == ansIdx)
                return b;
        return -1;
    };
    EXPECT_EQ(f.TileChar[tileOf(0)], QStringLiteral("半"));
    EXPECT_EQ(f.TileChar[tileOf(2)], QStringLiteral("半"));
    EXPECT_NE(tileOf(0), tileOf(2));
    const int i = tileOf(4), w = tileOf(5), kanji = tileOf(6), kana = tileOf(7);
    EXPECT_EQ(f.TileChar[i], QStringLiteral("i"));
    EXPECT_EQ(f.TileChar[w], QStringLiteral("W"));
    EXPECT_EQ(f.TileChar[kanji], QStringLiteral("四"));
    EXPECT_EQ(f.TileChar[kana], QStringLiteral("ｱ"));
    // The case means something only when the widths differ.
    EXPECT_LT(f.TileTex[i].Width, f.TileTex[w].Width);
    EXPECT_LT(f.TileTex[i].Width, f.TileTex[kanji].Width);
    EXPECT_NE(f.Tile[i].X - f.Barrel[i].X, f.Tile[kanji].X - f.Barrel[kanji].X);
}

} // namespace
