// What a frame queues, in order, with positions and tints; the blinks; the gauge captions.
#include "harness.h"
#include "play_support.h"

#include "random.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Quad {
    std::string tex;
    int x, y;
    uint32_t tint;
    bool operator==(const Quad&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Quad& q)
{
    char tint[16];
    std::snprintf(tint, sizeof tint, "%08X", q.tint);
    return os << q.tex << " (" << q.x << ", " << q.y << ") " << tint;
}

std::string TexName(const TForm1& f, const TDGTexture* t)
{
    const std::pair<const TDGTexture*, const char*> named[] = {
        {&f.BackgroundTex, "Background"}, {&f.BarrelTex, "Barrel"},       {&f.JumperTexR, "JumperR"},
        {&f.JumperTexL, "JumperL"},       {&f.AppleTex, "Apple"},         {&f.AppleCountTex, "AppleCount"},
        {&f.MsgBack1Tex, "MsgBack1"},     {&f.MsgBack2Tex, "MsgBack2"},   {&f.SolvedTex, "Solved"},
        {&f.WrongTex, "Wrong"},           {&f.ScoreTex, "Score"},         {&f.BestTex, "Best"},
        {&f.BannerTex, "Banner"},         {&f.Msg1Tex, "Msg1"},           {&f.Msg2Tex, "Msg2"},
        {&f.MissTex, "MissCaption"},      {&f.ConsecWrongTex, "ConsecWrongCaption"},
        {&f.PerfectTex, "PerfectCaption"}, {&f.CountdownTex, "Countdown"}, {&f.JumpsTex, "JumpsCaption"}};
    for (const auto& [tex, name] : named)
        if (tex == t)
            return name;
    for (int i = 0; i < 8; ++i)
        if (t == &f.TileTex[i])
            return "Tile" + std::to_string(i);
    for (int i = 0; i < 4; ++i)
        if (t == &f.MeaningTex[i])
            return "Meaning" + std::to_string(i);
    for (int i = 0; i < 2; ++i)
        if (t == &f.ReadingTex[i])
            return "Reading" + std::to_string(i);
    return "unknown";
}

// The quads of the frame drawn last.
std::vector<Quad> Drawn(GameHarness& h)
{
    std::vector<Quad> out;
    for (const TSXScene::Quad& q : h->FScene->LastRendered()) {
        // Every corner carries the tint; the picture is drawn at its own size, its whole
        // rectangle of the surface.
        for (const SpriteVertex& v : q.v)
            EXPECT_EQ(v.Color, q.v[0].Color);
        if (q.tex) {
            const float w = float(q.tex->Width), ht = float(q.tex->Height), u = q.tex->MaxU, v = q.tex->MaxV;
            const float want[4][4] = {{0, 0, 0, 0}, {w, 0, u, 0}, {0, ht, 0, v}, {w, ht, u, v}};
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(q.v[k].X, want[k][0]);
                EXPECT_EQ(q.v[k].Y, want[k][1]);
                EXPECT_EQ(q.v[k].U, want[k][2]);
                EXPECT_EQ(q.v[k].V, want[k][3]);
            }
        }
        EXPECT_EQ(q.x, float(int(q.x)));
        EXPECT_EQ(q.y, float(int(q.y)));
        out.push_back({TexName(h.form(), q.tex), int(q.x), int(q.y), q.v[0].Color});
    }
    return out;
}

int Count(const std::vector<Quad>& quads, const std::string& tex)
{
    int n = 0;
    for (const Quad& q : quads)
        n += q.tex == tex;
    return n;
}

const Quad* Find(const std::vector<Quad>& quads, const std::string& tex)
{
    for (const Quad& q : quads)
        if (q.tex == tex)
            return &q;
    return nullptr;
}

// A frame in which the jumper was stopped after it had been drawn: its drawn place is not
// where it stands now. The jumper, if drawn, came right after the background.
std::vector<Quad> WithoutJumper(std::vector<Quad> quads)
{
    for (size_t i = 0; i < quads.size(); ++i) {
        if (quads[i].tex.rfind("Jumper", 0) == 0) {
            EXPECT_EQ(i, 1u);
            quads.erase(quads.begin() + long(i));
            break;
        }
    }
    return quads;
}

// The quad of that texture, or a "missing" one.
Quad Get(const std::vector<Quad>& quads, const std::string& tex)
{
    const Quad* q = Find(quads, tex);
    return q ? *q : Quad{"missing " + tex, 0, 0, 0};
}

int H(const TDGTexture& t) { return int(t.Height); }
int W(const TDGTexture& t) { return int(t.Width); }

// The expected frame, built in drawing order.
class Picture {
public:
    explicit Picture(GameHarness& h) : f(h.form()) {}

    Picture& Add(const TDGTexture& t, int x, int y, uint32_t tint)
    {
        quads.push_back({TexName(f, &t), x, y, tint});
        return *this;
    }
    Picture& Centred(const TDGTexture& t, int y, uint32_t tint) { return Add(t, (560 - W(t)) / 2, y, tint); }
    Picture& Background() { return Add(f.BackgroundTex, 0, 0, 0xFFFFFFFF); }
    Picture& Jumper()
    {
        return Add(f.Jumper.DirLeft ? f.JumperTexL : f.JumperTexR, f.Jumper.X, f.Jumper.Y,
                   uint32_t(f.JumperAlpha) << 24 | 0xFFFFFF);
    }
    Picture& Barrels()
    {
        for (int i = 0; i < 8; ++i)
            Add(f.BarrelTex, f.Barrel[i].X, 280, 0xFFFFFFFF);
        return *this;
    }
    // Apples not laid, all at the one spot left of the jump gauge.
    Picture& SpareApples(int n)
    {
        for (int k = 0; k < n; ++k)
            Add(f.AppleTex, 10, 368, 0xFFFFFFFF);
        return *this;
    }
    Picture& AppleOn(int b)
    {
        return Add(f.AppleTex, f.Barrel[b].X + (W(f.BarrelTex) - W(f.AppleTex)) / 2, 280 - H(f.AppleTex) + 3,
                   0xFFFFFFFF);
    }
    Picture& AppleCount() { return Add(f.AppleCountTex, 0, 368 - H(f.AppleCountTex), 0xFFEC8193); }
    Picture& Tile(int i, uint32_t tint) { return Add(f.TileTex[i], f.Tile[i].X, f.Tile[i].Y, tint); }
    Picture& Tiles(uint32_t tint = 0xFFF0F008)
    {
        for (int i = 0; i < 8; ++i)
            Tile(i, tint);
        return *this;
    }
    Picture& Score() { return Add(f.ScoreTex, 250, 3, 0x99F7B50F); }
    Picture& Counters()
    {
        Add(f.BestTex, 250, H(f.ScoreTex) + 6, 0x99E7F3E7);
        Add(f.SolvedTex, 560 - W(f.SolvedTex) - 3, 3, 0x99E49BE2);
        return Add(f.WrongTex, 560 - W(f.WrongTex) - 3, H(f.SolvedTex) + 6, 0x99E51B1B);
    }
    Picture& Banner() { return Centred(f.BannerTex, 150, 0xAAFAE1FC); }
    Picture& Message1()
    {
        const int y = 150 + H(f.BannerTex) + 3;
        Centred(f.MsgBack1Tex, y, 0xFFFFFFFF);
        return Centred(f.Msg1Tex, y, 0xFF25E7F1);
    }
    Picture& Message2()
    {
        Centred(f.MsgBack2Tex, 150 + H(f.BannerTex) + H(f.MsgBack1Tex) + 6, 0xFFFFFFFF);
        return Centred(f.Msg2Tex, 150 + H(f.BannerTex) + H(f.Msg1Tex) + 6, 0xFF25E7F1);
    }
    Picture& Logo() { return Add(f.Msg2Tex, 560 - W(f.Msg2Tex) - 3, 368 - H(f.Msg2Tex) - 20, 0xAAFFFFFF); }
    Picture& MissAndWrongCaptions()
    {
        Add(f.MissTex, 392, 408 - H(f.MissTex), 0xFFEFE19C);
        return Add(f.ConsecWrongTex, 392, 368 - H(f.ConsecWrongTex), 0xFFEA893F);
    }
    Picture& PerfectCaption() { return Add(f.PerfectTex, 226, 368 - H(f.PerfectTex), 0xFFECDF81); }
    Picture& JumpsCaption(uint32_t tint) { return Add(f.JumpsTex, 60, 368 - H(f.JumpsTex), tint); }

    TForm1& f;
    std::vector<Quad> quads;
};

constexpr uint32_t kYellow = 0xFFF0F008, kGreen = 0xFF24E347, kMagenta = 0xFFE430E7;
constexpr uint32_t kJumpsRed = 0xFFE65D5D, kJumpsBlue = 0xFF94DEE6;

int Landing(const TForm1& f) { return f.JumpTo < 0 ? f.JumpTo + 8 : f.JumpTo > 7 ? f.JumpTo - 8 : f.JumpTo; }

// In the air on a jump from a take-off, so heading for Landing(f). (At the start of a
// round the jumper stands where the title prompt stopped it, often between two barrels,
// and first walks below the row to the next take-off window.)
bool Flying(const TForm1& f) { return f.TakeoffLatch == 0 && f.Jumper.Y < f.StandingY() - 8; }

// Picks barrel b while the jumper flies towards it, and waits for the landing that judges
// the pick. In the random-jump mode an apple laid on b first brings the jumper there
// sooner; the jump gauge is kept from running out on the way.
bool Pick(GameHarness& h, int b)
{
    TForm1& f = h.form();
    if (f.Mode == 1 && f.AppleCount >= 1 && f.ForcedBarrel < 0) {
        h.PointAt(h.BarrelPoint(b));
        h.SetButtons(false, true);
        h.Frame();
        h.SetButtons(false, false);
    }
    if (!h.FramesUntil([&] {
            f.Jumps = 0;
            return f.PickEnabled == 1 && Flying(f) && Landing(f) == b && h.clock.now - f.PickTime > 600;
        }))
        return false;
    h.PointAt(h.BarrelPoint(b));
    h.SetButtons(true, false);
    h.Frame();
    h.SetButtons(false, false);
    return f.TargetBarrel == b && h.FramesUntil([&] { return f.TargetBarrel == -1; });
}

// The barrel that still carries the tile with character c.
int BarrelOf(const TForm1& f, QChar c)
{
    for (int i = 0; i < 8; ++i)
        if (f.Tile[i].Visible && f.Tile[i].Y > f.Barrel[i].Y && f.TileChar[i] == c)
            return i;
    return -1;
}

// Collects idiom j's four characters; returns once the fourth has been picked and hit
// (the frame of the hit drawn), before it has flown to its slot.
bool CollectAllButLastFlight(GameHarness& h, int j)
{
    TForm1& f = h.form();
    for (int k = 0; k < 4; ++k) {
        const int b = BarrelOf(f, f.CurIdiom[j][k]);
        if (b < 0 || !Pick(h, b) || f.Tile[b].Moving != 1)
            return false;
        if (k < 3 && !h.FramesUntil([&] { return f.Tile[b].Moving == 0; }))
            return false;
    }
    return true;
}

} // namespace

TEST(FrameComposition, TitleScreenBeforeAndAfterThePrompt)
{
    GameHarness h;
    TForm1& f = h.form();
    h.Frame();
    ASSERT_LE(f.Jumper.Y, f.StandingY());
    // Nothing on the barrels, five spare apples, zero counters, the title banner and the
    // logo; the gauge captions are still empty pictures, queued all the same.
    Picture title(h);
    title.Background().Jumper().Barrels().SpareApples(5).AppleCount().Score().Counters().Banner().Logo();
    title.MissAndWrongCaptions().PerfectCaption().JumpsCaption(kJumpsRed);
    EXPECT_EQ(Drawn(h), title.quads);
    EXPECT_EQ(f.Apple[0].X, 10);
    EXPECT_EQ(f.Apple[4].Y, 368);
    EXPECT_EQ(f.MissTex.Width, 0u);
    EXPECT_EQ(f.BannerTex.Height, 100u);
    EXPECT_EQ(Drawn(h)[10], (Quad{"Apple", 10, 368, 0xFFFFFFFF}));

    // After the prompt (one-barrel mode chosen): message line 1 under the banner, no apples,
    // no jump caption.
    h.dialogs.answers = {mrNo};
    ASSERT_TRUE(h.FramesUntil([&] { return f.G1->Enabled(); }));
    h.Frame();
    Picture prompt(h);
    prompt.Background().Jumper().Barrels().Score().Counters().Banner().Message1().Logo();
    prompt.MissAndWrongCaptions().PerfectCaption();
    EXPECT_EQ(Drawn(h), prompt.quads);
    EXPECT_EQ(Get(Drawn(h), "Msg1").y, 253);
}

TEST(FrameComposition, RoundInPlayWithAPickAndAnApple)
{
    GameHarness h;
    TForm1& f = h.form();
    h.StartGame(1);
    ASSERT_TRUE(h.FramesUntil([&] { return f.Jumper.Y < f.StandingY() - 20; }));
    Picture play(h);
    play.Background().Jumper().Barrels().SpareApples(5).AppleCount().Tiles().Score().Counters();
    play.MissAndWrongCaptions().PerfectCaption().JumpsCaption(kJumpsBlue);
    EXPECT_EQ(Drawn(h), play.quads);

    // A pick of barrel 6 turns its tile green and shows the countdown; an apple laid on
    // barrel 2 is the last of the five (Apple[4]) and is drawn above that barrel. Both early
    // in a jump, long before the next landing.
    ASSERT_TRUE(h.FramesUntil([&] { return Flying(f); }));
    h.PointAt(h.BarrelPoint(6));
    h.SetButtons(true, false);
    h.Frame();
    h.PointAt(h.BarrelPoint(2));
    h.SetButtons(false, true);
    h.Frame();
    h.SetButtons(false, false);
    ASSERT_EQ(f.TargetBarrel, 6);
    ASSERT_EQ(f.ForcedBarrel, 2);
    ASSERT_TRUE(Flying(f));
    Picture pick(h);
    pick.Background().Jumper().Barrels().SpareApples(4).AppleOn(2).AppleCount();
    for (int i = 0; i < 8; ++i)
        pick.Tile(i, i == 6 ? kGreen : kYellow);
    pick.Score().Counters().Centred(f.CountdownTex, 150, 0xCCC527AB);
    pick.MissAndWrongCaptions().PerfectCaption().JumpsCaption(kJumpsBlue);
    EXPECT_EQ(Drawn(h), pick.quads);
    EXPECT_EQ(f.Apple[4].X, f.Barrel[2].X + 10);
    EXPECT_EQ(f.Apple[4].Y, 280 - 34 + 3);
}

TEST(FrameComposition, GameOverAfterMissesEndsTheFrameAtTheLanding)
{
    GameHarness h;
    TForm1& f = h.form();
    h.StartGame(1);
    f.Misses = 4;
    f.UpdateBarCaption(*f.ProgressBarMissCount);
    // Pick a barrel the jumper is not going to land on: the landing is the fifth miss.
    ASSERT_TRUE(h.FramesUntil([&] { return Flying(f) && h.clock.now - f.PickTime > 600; }));
    const int target = (Landing(f) + 1) % 8;
    h.PointAt(h.BarrelPoint(target));
    h.SetButtons(true, false);
    h.Frame();
    h.SetButtons(false, false);
    ASSERT_EQ(f.TargetBarrel, target);
    const int landing = Landing(f);
    h.sounds.clear();
    ASSERT_TRUE(h.FramesUntil([&] { return f.GameOver == 1; }, 200));
    // The note of the take-off, the miss, the game over.
    EXPECT_EQ(h.sounds, (std::vector<int>{9 + landing, 4, 7}));
    // The frame of the landing shows the background alone.
    EXPECT_EQ(Drawn(h), Picture(h).Background().quads);

    // The next frame is complete: the game-over banner (84 pixels high) with message line 1
    // under it, the jumper standing.
    h.Frame();
    ASSERT_EQ(f.Jumper.Y, f.StandingY());
    Picture over(h);
    over.Background().Jumper().Barrels().SpareApples(5).AppleCount().Tiles().Score().Counters().Banner().Message1();
    over.MissAndWrongCaptions().PerfectCaption().JumpsCaption(kJumpsBlue);
    EXPECT_EQ(Drawn(h), over.quads);
    EXPECT_EQ(Get(Drawn(h), "Msg1").y, 150 + 84 + 3);
}

TEST(FrameComposition, FifthWrongAnswerEndsTheFrameAfterTheTiles)
{
    GameHarness h;
    TForm1& f = h.form();
    h.StartGame(1);
    f.ConsecWrong = 4;
    // Four characters that are neither idiom: idiom 0's first three and a fourth from the
    // other idiom.
    for (int k = 0; k < 4; ++k) {
        QChar c = f.CurIdiom[0][k];
        if (k == 3)
            for (QChar d : f.CurIdiom[1])
                if (d != f.CurIdiom[0][3] && BarrelOf(f, d) >= 0)
                    c = d;
        const int b = BarrelOf(f, c);
        ASSERT_GE(b, 0);
        ASSERT_TRUE(Pick(h, b));
        ASSERT_TRUE(h.FramesUntil([&] { return f.Tile[b].Moving == 0; }));
        if (k == 3)
            break;
    }
    // The frame in which the fourth tile arrived judged the group and ended the game after
    // the tiles had been queued.
    ASSERT_EQ(f.GameOver, 1);
    ASSERT_EQ(f.AnsCount, 4);
    Picture early(h);
    early.Background().Barrels().SpareApples(1).AppleCount().Tiles();
    EXPECT_EQ(WithoutJumper(Drawn(h)), early.quads);
    h.Frame();
    const std::vector<Quad> next = Drawn(h);
    EXPECT_EQ(Count(next, "Msg1"), 1);
    EXPECT_EQ(Count(next, "JumpsCaption"), 1);
}

TEST(FrameComposition, ClearShowsBothMessageLinesAndTheScoreBlinks)
{
    GameHarness h;
    TForm1& f = h.form();
    h.StartGame(1);
    f.Solved = 29;
    ASSERT_TRUE(CollectAllButLastFlight(h, 0));
    ASSERT_TRUE(h.FramesUntil([&] { return f.Cleared == 1; }, 100));
    ASSERT_EQ(f.NewRecord, 1);
    // The clear frame: meaning and reading of the idiom, the clear banner and both lines.
    Picture clear(h);
    clear.Background().Barrels().SpareApples(1).AppleCount().Tiles();
    clear.Add(f.MeaningTex[0], 20, 30 + H(f.TileTex[0]) + 3, 0xFF56E873);
    if (!f.MeaningLine[1].isEmpty())
        clear.Add(f.MeaningTex[1], 20, 30 + H(f.TileTex[0]) + H(f.MeaningTex[0]) + 6, 0xFF56E873);
    clear.Add(f.ReadingTex[0], 20, 30 - H(f.ReadingTex[0]) - 3, 0xFFF080A5);
    // The last pick's countdown is still up (less than 3000 ms ago).
    ASSERT_LT(f.LastFrameTime - f.PickTime, 3000u);
    clear.Score().Counters().Centred(f.CountdownTex, 150, 0xCCC527AB).Banner().Message1().Message2();
    clear.MissAndWrongCaptions().PerfectCaption().JumpsCaption(kJumpsBlue);
    EXPECT_EQ(WithoutJumper(Drawn(h)), clear.quads);
    EXPECT_EQ(f.BannerTex.Height, 100u);

    // The score is drawn for the first 300 ms, then off and on in turns of 300 ms; the best
    // score throughout.
    std::string pattern;
    for (int i = 0; i < 45; ++i) {
        h.Frame();
        pattern += Count(Drawn(h), "Score") ? '1' : '0';
        EXPECT_EQ(Count(Drawn(h), "Best"), 1);
    }
    // The clear frame was the first of the 300 ms; the 15th frame after it is 300 ms on.
    EXPECT_EQ(pattern, "11111111111111" "000000000000000" "1111111111111110");
}

TEST(FrameComposition, EighthHitShowsTheBackgroundAloneThenAFullFrame)
{
    GameHarness h;
    TForm1& f = h.form();
    h.StartGame(1);
    f.AnsCount = 7;
    const int b = 5;
    for (int i = 0; i < 8; ++i)
        if (i != b)
            f.Tile[i].Y = 30;
    ASSERT_TRUE(Pick(h, b));
    EXPECT_EQ(f.Jumper.Moving, 0);
    EXPECT_EQ(Drawn(h), Picture(h).Background().quads);
    h.Frame();
    EXPECT_GT(Drawn(h).size(), 20u);
    EXPECT_EQ(Drawn(h)[1].tex.substr(0, 6), "Jumper");
}

TEST(FrameComposition, JumperOnlyUpToItsStandingHeightAndWithItsAlpha)
{
    GameHarness h;
    TForm1& f = h.form();
    f.Jumper.Moving = 0;
    struct Case {
        int dy, alpha, dirLeft;
        const char* tex;  // nullptr: not drawn
        uint32_t tint;
    };
    for (const Case& c : {Case{0, 255, 0, "JumperR", 0xFFFFFFFF}, Case{1, 255, 0, nullptr, 0},
                          Case{-150, 255, 1, "JumperL", 0xFFFFFFFF}, Case{0, 128, 0, "JumperR", 0x80FFFFFF},
                          Case{0, 0, 1, "JumperL", 0x00FFFFFF}}) {
        f.Jumper.X = 100;
        f.Jumper.Y = f.StandingY() + c.dy;
        f.JumperAlpha = c.alpha;
        f.Jumper.DirLeft = c.dirLeft;
        h.Frame();
        const std::vector<Quad> q = Drawn(h);
        ASSERT_GE(q.size(), 2u);
        if (c.tex) {
            EXPECT_EQ(q[1], (Quad{c.tex, 100, f.StandingY() + c.dy, c.tint})) << c.dy;
        } else {
            EXPECT_EQ(q[1].tex, "Barrel") << c.dy;
        }
    }
    f.Jumper.Visible = 0;
    f.Jumper.Y = f.StandingY();
    h.Frame();
    EXPECT_EQ(Count(Drawn(h), "JumperR") + Count(Drawn(h), "JumperL"), 0);
}

TEST(FrameComposition, JumperIsInEveryFrameOfPlay)
{
    // Three minutes of each mode, the player picking each tile needed as the jumper heads
    // for its barrel and starting the next round when the arrows come back. The jumper is
    // missing only where the rules leave it out: the step that wraps past an end of the row
    // and the frames that a landing ends early. The first round starts where the title
    // prompt stopped the jumper, often beside a barrel rather than on it.
    for (int mode : {0, 1}) {
        GameHarness h({.seed = play::Seed(16 + uint32_t(mode))});
        TForm1& f = h.form();
        h.StartGame(mode);
        play::Player player(h);
        int takeOffs = 0, collected = 0, missing = 0, wraps = 0, ended = 0;
        std::pair<int, int> wrappedTo{-1, -1};  // where the last wrapping step put the jumper
        std::string firstMissing;
        int x = f.Jumper.X;
        uint8_t latch = f.TakeoffLatch;
        for (int frame = 0; frame < 9000; ++frame) {
            if (f.Jumper.Moving == 0 && f.BtnRight->Enabled()) {
                f.BtnRight->Widget()->click();
                x = f.Jumper.X;
                latch = f.TakeoffLatch;
            }
            const int t = player.NextTile();
            const bool pick = f.PickEnabled == 1 && Flying(f) && t >= 0 && Landing(f) == t &&
                              h.clock.now - f.PickTime > 600;
            if (pick) {
                h.PointAt(h.BarrelPoint(t));
                h.SetButtons(true, false);
            }
            const int32_t answered = f.AnsCount;
            h.Frame();
            h.SetButtons(false, false);
            collected += f.AnsCount > answered;

            const bool tookOff = latch == 0 && f.TakeoffLatch == 1;
            takeOffs += tookOff;
            bool drawn = false;
            for (const TSXScene::Quad& q : f.FScene->LastRendered())
                drawn = drawn || q.tex == &f.JumperTexR || q.tex == &f.JumperTexL;
            const std::pair<int, int> at{f.Jumper.X, f.Jumper.Y};
            if (std::abs(f.Jumper.X - x) > 4)
                wrappedTo = at;
            if (f.Jumper.Visible == 1 && !drawn) {
                if (f.FScene->LastRendered().size() == 1)
                    ++ended;
                else if (at == wrappedTo)
                    ++wraps;
                else if (missing++ == 0)
                    firstMissing = "frame " + std::to_string(frame) + " at (" + std::to_string(f.Jumper.X) + ", " +
                                   std::to_string(f.Jumper.Y) + "), jump of " + std::to_string(f.JumpLen) +
                                   " from barrel " + std::to_string(f.JumpFrom);
            }
            x = f.Jumper.X;
            latch = f.TakeoffLatch;
        }
        const std::string in = "mode " + std::to_string(mode);
        EXPECT_EQ(missing, 0) << in << ": frames without the jumper over " << takeOffs << " take-offs, the first "
                              << firstMissing << " (besides " << wraps << " of wrapping steps, " << ended
                              << " ended early)";
        // The play went on all along: jumps, tiles collected, wraps past the ends.
        EXPECT_GT(takeOffs, 80) << in;
        EXPECT_GT(collected, 8) << in;
        EXPECT_GT(wraps, 2) << in;
    }
}

TEST(FrameComposition, ApplesOnlyInTheRandomJumpMode)
{
    GameHarness h;
    TForm1& f = h.form();
    h.StartGame(1);
    f.Jumper.Moving = 0;
    struct Case {
        int mode, count;
        std::vector<int> laid;  // BarrelIdx of apples 0..count-1
        std::vector<int> inactive;
        int drawn;
    };
    for (const Case& c : {Case{1, 0, {}, {}, 0}, Case{1, 3, {-1, -1, 7}, {}, 3}, Case{1, 4, {-1, 0, -1, -1}, {2}, 3},
                          Case{0, 5, {-1, -1, -1, -1, -1}, {}, 0}}) {
        f.Mode = c.mode;
        f.AppleCount = c.count;
        for (int k = 0; k < 10; ++k) {
            f.Apple[k] = TApple{};
            f.Apple[k].X = f.Apple[k].Y = -999;
            f.Apple[k].Active = k < 5;
            f.Apple[k].BarrelIdx = k < int(c.laid.size()) ? c.laid[k] : -1;
        }
        for (int k : c.inactive)
            f.Apple[k].Active = 0;
        h.Frame();
        const std::vector<Quad> q = Drawn(h);
        EXPECT_EQ(Count(q, "Apple"), c.drawn) << c.count;
        EXPECT_EQ(Count(q, "AppleCount"), c.mode == 1 ? 1 : 0) << c.count;
        EXPECT_EQ(Count(q, "JumpsCaption"), c.mode == 1 ? 1 : 0) << c.count;
        for (int k = 0; k < 10; ++k) {
            const bool placed = c.mode == 1 && k < c.count && f.Apple[k].Active;
            if (!placed) {
                EXPECT_EQ(f.Apple[k].X, -999) << k;
            } else if (f.Apple[k].BarrelIdx == -1) {
                EXPECT_EQ(f.Apple[k].X, 10) << k;
                EXPECT_EQ(f.Apple[k].Y, 368) << k;
            } else {
                const int b = f.Apple[k].BarrelIdx;
                EXPECT_EQ(f.Apple[k].X, f.Barrel[b].X + (52 - 32) / 2) << k;
                EXPECT_EQ(f.Apple[k].Y, 280 - 34 + 3) << k;
            }
        }
    }
}

TEST(FrameComposition, TileTints)
{
    GameHarness h;
    TForm1& f = h.form();
    h.StartGame(1);
    f.Jumper.Moving = 0;
    struct Case {
        int target, bonus, bonusTile;
        uint32_t tint[3];  // tiles 2, 3, 4
    };
    for (const Case& c : {Case{-1, 0, 3, {kYellow, kYellow, kYellow}}, Case{3, 0, 3, {kYellow, kGreen, kYellow}},
                          Case{-1, 1, 3, {kYellow, kMagenta, kYellow}}, Case{3, 1, 3, {kYellow, kGreen, kYellow}},
                          Case{4, 1, 3, {kYellow, kMagenta, kGreen}}}) {
        f.TargetBarrel = c.target;
        f.Bonus = c.bonus;
        f.BonusTile = c.bonusTile;
        f.Tile[5].Visible = 0;
        h.Frame();
        const std::vector<Quad> q = Drawn(h);
        for (int i = 2; i <= 4; ++i) {
            const Quad* t = Find(q, "Tile" + std::to_string(i));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->tint, c.tint[i - 2]) << c.target << " " << int(c.bonus) << " tile " << i;
            EXPECT_EQ(t->x, f.Tile[i].X);
            EXPECT_EQ(t->y, f.Tile[i].Y);
        }
        EXPECT_EQ(Count(q, "Tile5"), 0);
    }
}

TEST(FrameComposition, MeaningLinesAndReadings)
{
    GameHarness h;
    TForm1& f = h.form();
    h.StartGame(1);
    f.Jumper.Moving = 0;
    for (int i = 0; i < 4; ++i)
        f.RenderTextTexture(f.MeaningTex[i], TForm1::NoBackTex, "m" + std::string(i + 1, 'x'), *f.FInfoWriter);
    ASSERT_NE(f.MeaningTex[0].Height, 0u);
    const int below = 30 + H(f.TileTex[0]) + 3;
    struct Case {
        uint8_t show0, show1, reading0, reading1;
        const char* line1;  // MeaningLine[1]; line 3 is always set
        std::vector<Quad> expected;
    };
    const int second0 = below + H(f.MeaningTex[0]) + 3, second1 = below + H(f.MeaningTex[2]) + 3;
    const int above0 = 30 - H(f.ReadingTex[0]) - 3, above1 = 30 - H(f.ReadingTex[1]) - 3;
    for (const Case& c :
         {Case{0, 0, 0, 0, "x", {}},
          Case{1, 0, 0, 0, "", {{"Meaning0", 20, below, 0xFF56E873}}},
          Case{1, 0, 1, 0, "x", {{"Meaning0", 20, below, 0xFF56E873}, {"Meaning1", 20, second0, 0xFF56E873},
                                 {"Reading0", 20, above0, 0xFFF080A5}}},
          Case{0, 1, 0, 1, "x", {{"Meaning2", 20, below, 0xFF56E873}, {"Meaning3", 20, second1, 0xFF56E873},
                                 {"Reading1", 20, above1, 0xFFF080A5}}},
          // Both shown: drawn over each other, idiom 0 first.
          Case{1, 1, 1, 1, "x", {{"Meaning0", 20, below, 0xFF56E873}, {"Meaning1", 20, second0, 0xFF56E873},
                                 {"Reading0", 20, above0, 0xFFF080A5}, {"Meaning2", 20, below, 0xFF56E873},
                                 {"Meaning3", 20, second1, 0xFF56E873}, {"Reading1", 20, above1, 0xFFF080A5}}}}) {
        f.ShowMeaning[0] = c.show0;
        f.ShowMeaning[1] = c.show1;
        f.ShowReading[0] = c.reading0;
        f.ShowReading[1] = c.reading1;
        f.MeaningLine[0] = QStringLiteral("a");
        f.MeaningLine[1] = QString::fromLatin1(c.line1);
        f.MeaningLine[2] = QStringLiteral("b");
        f.MeaningLine[3] = QStringLiteral("c");
        h.Frame();
        std::vector<Quad> got;
        for (const Quad& q : Drawn(h))
            if (q.tex.rfind("Meaning", 0) == 0 || q.tex.rfind("Reading", 0) == 0)
                got.push_back(q);
        EXPECT_EQ(got, c.expected) << int(c.show0) << int(c.show1) << " line1 '" << c.line1 << "'";
    }
    // An empty first line hides that line only.
    f.ShowMeaning[0] = 1;
    f.ShowMeaning[1] = 0;
    f.ShowReading[0] = f.ShowReading[1] = 0;
    f.MeaningLine[0].clear();
    f.MeaningLine[1] = QStringLiteral("x");
    h.Frame();
    EXPECT_EQ(Count(Drawn(h), "Meaning0"), 0);
    EXPECT_EQ(Count(Drawn(h), "Meaning1"), 1);
}

TEST(FrameComposition, CountersAreRightAligned)
{
    GameHarness h;
    TForm1& f = h.form();
    f.RenderTextTexture(f.SolvedTex, TForm1::NoBackTex, ToAnsi(QStringLiteral("正解:")) + "7", *f.FScoreWriter);
    f.RenderTextTexture(f.WrongTex, TForm1::NoBackTex, ToAnsi(QStringLiteral("不正解:")) + "1234", *f.FScoreWriter);
    f.RenderTextTexture(f.ScoreTex, TForm1::NoBackTex, "1", *f.FScoreWriter);
    h.Frame();
    const std::vector<Quad> q = Drawn(h);
    EXPECT_EQ(Get(q, "Solved"), (Quad{"Solved", 560 - W(f.SolvedTex) - 3, 3, 0x99E49BE2}));
    EXPECT_EQ(Get(q, "Wrong"), (Quad{"Wrong", 560 - W(f.WrongTex) - 3, H(f.SolvedTex) + 6, 0x99E51B1B}));
    EXPECT_EQ(Get(q, "Best"), (Quad{"Best", 250, H(f.ScoreTex) + 6, 0x99E7F3E7}));
}

TEST(FrameComposition, CountdownHidesAtAMissAndThreeSecondsAfterThePick)
{
    // The same game twice, the second time with the clock wrapping round 1500 ms after the
    // pick.
    std::vector<std::string> traces[2];
    uint32_t pickAfter = 0;
    for (int run = 0; run < 2; ++run) {
        const uint32_t start = run == 0 ? 100000u : 0u - pickAfter - 1500u;
        GameHarness h({.clockStart = start});
        TForm1& f = h.form();
        h.StartGame(1);
        // A pick of barrel 2 while the jumper heads for another barrel: the landing is a
        // miss and the countdown goes at once.
        ASSERT_TRUE(h.FramesUntil([&] { return Flying(f) && Landing(f) != 2; }));
        h.PointAt(h.BarrelPoint(2));
        h.SetButtons(true, false);
        h.Frame();
        h.SetButtons(false, false);
        ASSERT_EQ(f.TargetBarrel, 2);
        EXPECT_EQ(Count(Drawn(h), "Countdown"), 1);
        ASSERT_TRUE(h.FramesUntil([&] { return f.TargetBarrel == -1; }));
        EXPECT_EQ(f.Misses, 1);
        EXPECT_EQ(f.ShowCountdown, 0);
        EXPECT_EQ(Count(Drawn(h), "Countdown"), 0);

        // A pick whose landing never comes (the jumper stopped): the countdown shows until
        // 3000 ms after the pick.
        f.Jumper.Moving = 0;
        f.TargetBarrel = 6;
        f.PickEnabled = 0;
        f.PickTime = f.LastFrameTime - 100;
        f.ShowCountdown = 1;
        const uint32_t pick = f.PickTime;
        if (run == 0)
            pickAfter = pick - start;
        for (int i = 0; i < 200; ++i) {
            h.Frame();
            const uint32_t since = f.LastFrameTime - pick;
            const Quad* q = Find(Drawn(h), "Countdown");
            EXPECT_EQ(q != nullptr, since < 3000) << since;
            if (q) {
                EXPECT_EQ(*q, (Quad{"Countdown", (560 - W(f.CountdownTex)) / 2, 150, 0xCCC527AB}));
            }
            traces[run].push_back(std::to_string(since) + (q ? "+" : "-"));
        }
        EXPECT_EQ(f.ShowCountdown, 0);
        if (run == 1) {
            EXPECT_EQ(pick, 0u - 1500u);
            EXPECT_LT(f.LastFrameTime, pick) << "the clock wrapped";
        }
    }
    EXPECT_EQ(traces[0], traces[1]);
}

TEST(FrameComposition, BannerAndMessageLines)
{
    GameHarness h;
    TForm1& f = h.form();
    h.StartGame(0);
    f.Jumper.Moving = 0;
    f.RenderTextTexture(f.Msg1Tex, &f.MsgBack1Tex, "line one", *f.FInfoWriter);
    f.RenderTextTexture(f.Msg2Tex, &f.MsgBack2Tex, "the second line", *f.FInfoWriter);
    f.LoadArchiveTexture(f.BannerTex, "miss.bmp");
    ASSERT_EQ(f.BannerTex.Height, 96u);
    struct Case {
        uint8_t banner, msg1, msg2, gameOver, cleared, bonus, waiting;
        bool line1, line2, logo;
    };
    for (const Case& c : {Case{1, 1, 1, 0, 0, 0, 0, false, false, false}, Case{0, 1, 1, 1, 0, 0, 0, true, false, false},
                          Case{0, 1, 1, 0, 1, 0, 0, true, true, false}, Case{1, 1, 1, 0, 0, 1, 0, true, false, false},
                          Case{1, 1, 1, 0, 0, 0, 1, true, false, true}, Case{1, 0, 1, 1, 1, 1, 1, false, true, true},
                          Case{1, 1, 0, 1, 1, 1, 1, true, false, false}}) {
        f.ShowBanner = c.banner;
        f.ShowMsg1 = c.msg1;
        f.ShowMsg2 = c.msg2;
        f.GameOver = c.gameOver;
        f.Cleared = c.cleared;
        f.Bonus = c.bonus;
        f.Waiting = c.waiting;
        h.Frame();
        std::vector<Quad> got;
        for (const Quad& q : Drawn(h))
            if (q.tex == "Banner" || q.tex.rfind("Msg", 0) == 0)
                got.push_back(q);
        Picture want(h);
        if (c.banner)
            want.Banner();
        // The banner picture's height counts also while no banner is shown.
        if (c.line1)
            want.Message1();
        if (c.line2)
            want.Message2();
        if (c.logo)
            want.Logo();
        EXPECT_EQ(got, want.quads) << int(c.banner) << int(c.msg1) << int(c.msg2) << " over " << int(c.gameOver)
                                   << " cleared " << int(c.cleared) << " bonus " << int(c.bonus) << " waiting "
                                   << int(c.waiting);
    }
    EXPECT_EQ(150 + 96 + 3, Picture(h).Message1().quads[0].y);
    // Line 2 lies under line 1, its backdrop counted by line 1's backdrop, its text by line
    // 1's text.
    const Picture two = Picture(h).Message2();
    EXPECT_EQ(two.quads[0].y, 150 + 96 + H(f.MsgBack1Tex) + 6);
    EXPECT_EQ(two.quads[0].x, (560 - W(f.MsgBack2Tex)) / 2);
}

TEST(FrameComposition, PerfectCaptionBlinksFromThePhaseItLastHad)
{
    uint32_t blinkAfter = 0;
    for (int run = 0; run < 2; ++run) {
        // The second time the clock wraps round 450 ms into the blink.
        const uint32_t start = run == 0 ? 100000u : 0u - blinkAfter - 450u;
        GameHarness h({.clockStart = start});
        TForm1& f = h.form();
        h.StartGame(1);
        f.Jumper.Moving = 0;
        EXPECT_EQ(f.PerfectBlinkOn, 0);
        h.Frame();
        f.PerfectBlink = 1;
        f.PerfectBlinkTime = f.LastFrameTime;
        const uint32_t blinkAt = f.PerfectBlinkTime;
        if (run == 0)
            blinkAfter = blinkAt - start;
        // Frames 70 ms apart: toggles at the first frame 300 ms or more after the last one.
        std::string p;
        for (int i = 0; i < 20; ++i) {
            h.Advance(53);
            h.Frame();
            p += Count(Drawn(h), "PerfectCaption") ? '1' : '0';
        }
        // Off for the first 350 ms (the first toggle, at 350, comes on), on until 700, ...
        EXPECT_EQ(p, "0000" "11111" "00000" "11111" "0");
        EXPECT_EQ(f.PerfectBlinkOn, 0);
        // A caption in the drawn phase is at its place.
        f.PerfectBlinkOn = 1;
        h.Frame();
        EXPECT_EQ(Get(Drawn(h), "PerfectCaption"), (Quad{"PerfectCaption", 226, 368 - H(f.PerfectTex), 0xFFECDF81}));
        // The blink stops: drawn. It starts again in the phase it stopped in (on).
        f.PerfectBlink = 0;
        f.PerfectBlinkOn = 1;
        h.Frame();
        EXPECT_EQ(Count(Drawn(h), "PerfectCaption"), 1);
        f.PerfectBlink = 1;
        f.PerfectBlinkTime = f.LastFrameTime;
        std::string again;
        for (int i = 0; i < 6; ++i) {
            h.Advance(53);
            h.Frame();
            again += Count(Drawn(h), "PerfectCaption") ? '1' : '0';
        }
        EXPECT_EQ(again, "1111" "00");
        if (run == 1) {
            EXPECT_LT(f.LastFrameTime, blinkAt) << "the clock wrapped";
        }
    }
}

TEST(FrameComposition, ScoreBlinkCountsFromTheFrameOfTheToggle)
{
    GameHarness h({.clockStart = 0xFFFFFFFFu - 400});
    TForm1& f = h.form();
    f.Jumper.Moving = 0;
    h.Frame();
    f.NewRecord = 1;
    f.RecordBlinkTime = f.LastFrameTime;
    std::string p;
    for (int i = 0; i < 20; ++i) {
        h.Advance(53);
        h.Frame();
        p += Count(Drawn(h), "Score") ? '1' : '0';
        EXPECT_EQ(Count(Drawn(h), "Best"), 1);
    }
    // 300 ms steps would toggle at 300, 600, 900 (frames 5, 9, 13); frame steps at 350, 700,
    // 1050 (frames 5, 10, 15).
    EXPECT_EQ(p, "1111" "00000" "11111" "00000" "1");
    EXPECT_LT(f.LastFrameTime, 0x10000u);
    // No longer blinking: the score keeps the phase it had.
    f.NewRecord = 0;
    h.Advance(1000);
    h.Frame();
    EXPECT_EQ(Count(Drawn(h), "Score"), 1);
}

TEST(FrameComposition, JumpCaptionRedBelowSix)
{
    GameHarness h;
    TForm1& f = h.form();
    h.StartGame(1);
    f.Jumper.Moving = 0;
    struct Case {
        int jumps;
        uint32_t tint;
    };
    for (const Case& c : {Case{0, kJumpsBlue}, Case{34, kJumpsBlue}, Case{35, kJumpsRed}, Case{40, kJumpsRed}}) {
        f.Jumps = c.jumps;
        f.UpdateBarCaption(*f.PBJumpCount);
        h.Frame();
        EXPECT_EQ(Get(Drawn(h), "JumpsCaption"), (Quad{"JumpsCaption", 60, 368 - H(f.JumpsTex), c.tint}))
            << c.jumps;
    }
}

TEST(FrameComposition, PausedHidesTilesMeaningsAndReadings)
{
    GameHarness h;
    TForm1& f = h.form();
    h.StartGame(1);
    f.ShowMeaning[0] = f.ShowReading[0] = 1;
    f.MeaningLine[0] = QStringLiteral("x");
    h->BtnPauseClick();
    h.Frame();
    for (const Quad& q : Drawn(h)) {
        EXPECT_NE(q.tex.substr(0, 4), "Tile");
        EXPECT_NE(q.tex.substr(0, 7), "Meaning");
        EXPECT_NE(q.tex.substr(0, 7), "Reading");
    }
    EXPECT_EQ(Count(Drawn(h), "Barrel"), 8);
}

TEST(UpdateBarCaption, SetsTheGaugeAndRendersItsCaption)
{
    GameHarness h;
    TForm1& f = h.form();
    struct Case {
        const char* name;
        TProgressBar* gauge;
        TDGTexture* tex;
        int mode, max, misses, consecWrong, perfects, jumps;
        int position;
        const char* caption;  // empty: nothing changes
    };
    const Case cases[] = {
        {"misses", f.ProgressBarMissCount.get(), &f.MissTex, 1, 5, 2, 0, 0, 0, 3, "クリックミス残り:3"},
        {"misses beyond max", f.ProgressBarMissCount.get(), &f.MissTex, 1, 5, 7, 0, 0, 0, 0, "クリックミス残り:0"},
        {"consec wrong", f.ProgressBarRenzokuFuseikai.get(), &f.ConsecWrongTex, 0, 5, 0, 4, 0, 0, 1,
         "連続不正解残り:1"},
        {"perfects", f.PBRenzokuPerfectClickCount.get(), &f.PerfectTex, 0, 4, 0, 0, 3, 0, 3, "連続完全クリック:3"},
        {"perfects broken", f.PBRenzokuPerfectClickCount.get(), &f.PerfectTex, 0, 4, 0, 0, -1, 0, 0,
         "連続完全クリック:0"},
        {"perfects beyond max", f.PBRenzokuPerfectClickCount.get(), &f.PerfectTex, 0, 4, 0, 0, 6, 0, 4,
         "連続完全クリック:4"},
        {"jumps", f.PBJumpCount.get(), &f.JumpsTex, 1, 40, 0, 0, 0, 13, 27, "ジャンプ回数残り:27"},
        {"jumps beyond max", f.PBJumpCount.get(), &f.JumpsTex, 1, 20, 0, 0, 0, 25, 0, "ジャンプ回数残り:0"},
        {"jumps in mode 0", f.PBJumpCount.get(), &f.JumpsTex, 0, 40, 0, 0, 0, 13, 1, ""},
    };
    for (const Case& c : cases) {
        f.Mode = c.mode;
        c.gauge->SetMax(c.max);
        c.gauge->SetPosition(1);
        f.Misses = c.misses;
        f.ConsecWrong = c.consecWrong;
        f.Perfects = c.perfects;
        f.Jumps = c.jumps;
        f.RenderTextTexture(*c.tex, TForm1::NoBackTex, "old", *f.FInfoWriter);
        const std::vector<uint32_t> before = c.tex->Pixels();
        const uint32_t beforeW = c.tex->Width;
        f.UpdateBarCaption(*c.gauge);
        EXPECT_EQ(c.gauge->Position(), c.position) << c.name;
        if (!*c.caption) {
            EXPECT_EQ(c.tex->Width, beforeW) << c.name;
            EXPECT_EQ(c.tex->Pixels(), before) << c.name;
            continue;
        }
        TDGTexture want;
        f.RenderTextTexture(want, TForm1::NoBackTex, ToAnsi(QString::fromUtf8(c.caption)), *f.FInfoWriter);
        EXPECT_EQ(c.tex->Width, want.Width) << c.name;
        EXPECT_EQ(c.tex->Height, want.Height) << c.name;
        EXPECT_EQ(c.tex->Pixels(), want.Pixels()) << c.name;
    }
    // Only its own gauge: the miss caption is left alone by the others.
    f.RenderTextTexture(f.MissTex, TForm1::NoBackTex, "keep", *f.FInfoWriter);
    const std::vector<uint32_t> miss = f.MissTex.Pixels();
    f.Mode = 1;
    f.UpdateBarCaption(*f.PBJumpCount);
    f.UpdateBarCaption(*f.ProgressBarRenzokuFuseikai);
    EXPECT_EQ(f.MissTex.Pixels(), miss);
}

TEST(UpdateBarCaption, CaptionsStandOnTheirGauges)
{
    GameHarness h;
    TForm1& f = h.form();
    h.StartGame(1);
    h.Frame();
    const std::vector<Quad> q = Drawn(h);
    ASSERT_GE(q.size(), 4u);
    const std::vector<Quad> tail(q.end() - 4, q.end());
    EXPECT_EQ(tail, (std::vector<Quad>{{"MissCaption", 392, 408 - H(f.MissTex), 0xFFEFE19C},
                                       {"ConsecWrongCaption", 392, 368 - H(f.ConsecWrongTex), 0xFFEA893F},
                                       {"PerfectCaption", 226, 368 - H(f.PerfectTex), 0xFFECDF81},
                                       {"JumpsCaption", 60, 368 - H(f.JumpsTex), kJumpsBlue}}));
    EXPECT_GT(f.MissTex.Height, 0u);
    EXPECT_EQ(f.PBJumpCount->Position(), 40);
}
