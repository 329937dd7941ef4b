#pragma once
// Helpers for the tests of tiles, scoring, bonus tiles and whole games: a player that picks
// the tiles the game's state says are needed, set-ups of a group about to be judged, and
// checks of what a text or picture texture shows.
#include "files.h"
#include "harness.h"

#include "random.h"

#include <QFile>
#include <array>
#include <cstdlib>
#include <cstring>
#include <QImage>
#include <QPushButton>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace play {

// POMU_SEED, when set, replaces the seed a test uses, to try other seeds by hand.
inline uint32_t Seed(uint32_t fallback)
{
    const char* s = std::getenv("POMU_SEED");
    return s && *s ? uint32_t(std::strtoul(s, nullptr, 10)) : fallback;
}

// The same text rendered by the same writer gives the same texture.
inline bool ShowsText(TForm1& f, const TDGTexture& tex, const QString& text, TSXTextWriter& writer)
{
    TDGTexture fresh;
    f.RenderTextTexture(fresh, TForm1::NoBackTex, ToAnsi(text), writer);
    return fresh.Width == tex.Width && fresh.Height == tex.Height && fresh.Pixels() == tex.Pixels();
}

inline bool ShowsPicture(TForm1& f, const TDGTexture& tex, const std::string& entry)
{
    TDGTexture fresh;
    f.LoadArchiveTexture(fresh, entry);
    return fresh.Width == tex.Width && fresh.Height == tex.Height && fresh.Pixels() == tex.Pixels();
}

// The last presented picture shows the background alone inside the rectangle.
inline bool BackgroundOnly(TForm1& f, int left, int top, int width, int height)
{
    const QImage& img = f.DG.FrontImage();
    const TDGTexture& bg = f.BackgroundTex;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            if ((img.pixel(x, y) & 0xFFFFFFu) != (bg.Pixel(uint32_t(x), uint32_t(y)) & 0xFFFFFFu))
                return false;
    return true;
}

// The miss gauge's caption is drawn late in every complete frame.
inline bool MissCaptionDrawn(TForm1& f)
{
    const TProgressBar& g = *f.ProgressBarMissCount;
    return !BackgroundOnly(f, g.Left(), g.Top() - int(f.MissTex.Height), int(f.MissTex.Width), int(f.MissTex.Height));
}

// Scripted draws of the generator: each Random(n) is recorded and answered from the queue,
// or with `otherwise` once it is empty.
struct Draws {
    std::vector<int32_t> asked;
    std::deque<int32_t> values;
    int32_t otherwise = 0;
    void Install()
    {
        SetRandomScript([this](int32_t n) {
            asked.push_back(n);
            int32_t v = otherwise;
            if (!values.empty()) {
                v = values.front();
                values.pop_front();
            }
            return n <= 0 ? 0 : v % n;
        });
    }
    ~Draws() { SetRandomScript(nullptr); }
};

// A saved record with a byte pattern everywhere, its game not cleared, with this best score.
inline std::string PatternRecord(int32_t bestScore)
{
    std::string bytes(sizeof(TSaveRecord), '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 37 + 11) & 0xFF);
    bytes[offsetof(TSaveRecord, Cleared)] = 0;
    std::memcpy(&bytes[offsetof(TSaveRecord, BestScore)], &bestScore, 4);
    return bytes;
}

// StartGame without the five seconds of frames before the title prompt: the clock passes
// them at once, and the prompt comes as soon as the jumper is down near a barrel.
inline void QuickStart(GameHarness& h, int mode)
{
    h.Advance(5000);
    h.StartGame(mode);
}

// Past the title prompt in the given mode; `solved` idioms count as solved before the first
// round starts, so that the round is set up for that stage.
inline void StartAt(GameHarness& h, int mode, int32_t solved)
{
    h.Advance(5000);
    h.dialogs.answers = {mode == 1 ? mrYes : mrNo, mrNo};
    ASSERT_TRUE(h.FramesUntil([&] { return h->G1->Enabled(); }, 2000));
    h.dialogs.answers.clear();
    h->Solved = solved;
    h->BtnRight->Widget()->click();
    ASSERT_EQ(h->Waiting, 0);
    ASSERT_EQ(h->Jumper.Moving, 1);
}

// Lays out a round of our own: idiom k's character p on barrel at[4k + p].
inline void Lay(TForm1& f, const QString& idiom0, const QString& idiom1, const std::array<int, 8>& at)
{
    const QString idioms[2] = {idiom0, idiom1};
    for (int k = 0; k < 2; ++k) {
        f.CurIdiom[k] = idioms[k];
        f.CurReading[k] = QStringLiteral("よみ%1").arg(k);
        f.CurMeaning[k] = QStringLiteral("いみ%1").arg(k);
        f.MeaningLine[2 * k] = f.CurMeaning[k];
        f.MeaningLine[2 * k + 1].clear();
        f.IdiomDone[k] = 0;
        f.ShowMeaning[k] = 0;
        f.ShowReading[k] = 0;
        for (int p = 0; p < 4; ++p) {
            const int b = at[size_t(4 * k + p)];
            f.TileChar[b] = idioms[k].mid(p, 1);
            f.Tile[b].X = f.Barrel[b].X + 7;
            f.Tile[b].Y = f.Barrel[b].Y + 11;
            f.Tile[b].VX = f.Tile[b].VY = 0;
            f.Tile[b].Moving = 0;
            f.Tile[b].Visible = 1;
        }
    }
    f.AnsCount = 0;
}

// The tiles of these barrels stand in the first slots of the current group, as if they had
// arrived there: `base` is 0 for the round's first group, 4 for its second.
inline void Collected(TForm1& f, int base, const std::vector<int>& barrels)
{
    for (size_t k = 0; k < barrels.size(); ++k) {
        const int b = barrels[k];
        f.AnsBarrel[k] = b;
        f.Tile[b].X = f.AnsSlot[k].X;
        f.Tile[b].Y = f.AnsSlot[k].Y;
        f.Tile[b].Moving = 0;
    }
    f.AnsCount = base + int32_t(barrels.size());
    f.AnsCheckDone = 0;
}

// Tile b is on its way to the group's next slot and arrives with its next step.
inline void OnItsWay(TForm1& f, int b)
{
    const int k = f.AnsCount % 4;
    f.AnsBarrel[k] = b;
    f.Tile[b].Moving = 1;
    f.Tile[b].VX = 0;
    f.Tile[b].VY = -1;
    f.Tile[b].Y = f.AnsSlot[k].Y;
}

// Plays by the game's state: finds the tiles the group in progress needs and picks each
// just as the jumper comes down on its barrel.
class Player {
public:
    explicit Player(GameHarness& h) : h(h), f(h.form()) {}

    GameHarness& h;
    TForm1& f;
    // Flights are cut short to their last step (the flight itself is tested on its own).
    bool fastFlights = true;
    // In mode 1 an apple is laid on every picked barrel while apples are left.
    bool withApples = false;
    // In mode 0 from 10 solved the fade is cut short (it is tested on its own).
    bool fastFades = true;

    QString Prefix() const
    {
        QString s;
        for (int k = 0; k < f.AnsCount % 4; ++k)
            s += f.TileChar[f.AnsBarrel[k]];
        return s;
    }

    bool OnBarrel(int i) const
    {
        return f.Tile[i].Visible == 1 && f.Tile[i].Moving == 0 && f.Tile[i].Y > f.Barrel[i].Y;
    }

    // The tile with the next character of an idiom the group can still make; -1 if none.
    int NextTile() const
    {
        const int n = f.AnsCount % 4;
        const QString prefix = Prefix();
        for (int j = 0; j < 2; ++j) {
            if (f.IdiomDone[j] || f.CurIdiom[j].left(n) != prefix)
                continue;
            for (int i = 0; i < 8; ++i)
                if (OnBarrel(i) && f.TileChar[i] == f.CurIdiom[j].mid(n, 1))
                    return i;
        }
        return -1;
    }

    // A tile that makes the group wrong: the group follows four tiles on their barrels,
    // chosen at its start, whose characters make neither idiom.
    int WrongTile()
    {
        const int n = f.AnsCount % 4;
        if (n == 0) {
            wrongPlan_.clear();
            std::vector<int> free;
            for (int i = 0; i < 8; ++i)
                if (OnBarrel(i))
                    free.push_back(i);
            if (free.size() < 4)
                return -1;
            const size_t m = free.size();
            for (size_t a = 0; a < m && wrongPlan_.empty(); ++a)
                for (size_t b = 0; b < m && wrongPlan_.empty(); ++b)
                    for (size_t c = 0; c < m && wrongPlan_.empty(); ++c)
                        for (size_t d = 0; d < m && wrongPlan_.empty(); ++d) {
                            if (a == b || a == c || a == d || b == c || b == d || c == d)
                                continue;
                            const QString s = f.TileChar[free[a]] + f.TileChar[free[b]] + f.TileChar[free[c]] +
                                              f.TileChar[free[d]];
                            if (s != f.CurIdiom[0] && s != f.CurIdiom[1])
                                wrongPlan_ = {free[a], free[b], free[c], free[d]};
                        }
        }
        return wrongPlan_.size() == 4 ? wrongPlan_[size_t(n)] : -1;
    }

    // Frames until picking is open; in mode 0 from 10 solved that takes the fade.
    bool WaitPickable()
    {
        if (f.PickEnabled == 1)
            return true;
        if (f.Mode == 0 && f.Solved >= 10) {
            if (f.Jumper.Visible == 1) {
                if (fastFades && f.JumperAlpha > 1)
                    f.JumperAlpha = 1;
                if (!h.FramesUntil([&] { return f.Jumper.Visible == 0; }, 600))
                    return Fail("the jumper never faded out");
            }
            if (fastFades)
                h.Advance(3000);
        }
        if (!h.FramesUntil([&] { return f.PickEnabled == 1; }, 400))
            return Fail("picking never opened");
        return true;
    }

    // Picks barrel t in the frame whose step tick is the jumper's take-off from barrel
    // `landOn` (t unless given), so the pick is judged at once with the countdown at 1000.
    bool Pick(int t, int landOn = -1)
    {
        if (landOn < 0)
            landOn = t;
        if (f.PickEnabled != 1)
            return Fail("picking is closed");
        // The jumper has just come down on its barrel.
        f.Jumper.X = f.StandingX(landOn);
        f.Jumper.Y = f.StandingY();
        f.TakeoffLatch = 0;
        // Past the half second between picks, and the step timer due.
        h.Advance(600);
        const bool apple = withApples && f.Mode == 1 && f.AppleCount >= 1 && f.ForcedBarrel < 0;
        h.PointAt(h.BarrelPoint(t));
        h.SetButtons(true, apple);
        h.Frame();
        h.SetButtons(false, false);
        if (f.TargetBarrel != -1)
            return Fail("the pick was not judged in its frame");
        return true;
    }

    // The tile in flight arrives (and a group's fourth is judged in that frame).
    bool AwaitArrival()
    {
        int flying = -1;
        for (int i = 0; i < 8; ++i)
            if (f.Tile[i].Moving == 1)
                flying = i;
        if (flying < 0)
            return Fail("no tile in flight");
        const int32_t before = f.AnsCount;
        if (fastFlights)
            f.Tile[flying].Y = f.AnsSlot[f.AnsCount % 4].Y;
        if (!h.FramesUntil([&] { return f.AnsCount != before || f.Tile[flying].Moving == 0; }, 200))
            return Fail("the tile never arrived");
        return true;
    }

    // Collects the group in progress: its right idiom, or four tiles that make no idiom.
    bool CollectGroup(bool right = true)
    {
        return CollectFour([&](int) { return right ? NextTile() : WrongTile(); });
    }

    // Collects the characters of idiom k in their order, found by the tiles' places in the
    // idiom, whatever characters the tiles show.
    bool CollectIdiomInOrder(int k)
    {
        return CollectFour([&](int p) {
            for (int i = 0; i < 8; ++i)
                if (f.Tile[i].AnsIdx == 4 * k + p && OnBarrel(i))
                    return i;
            return -1;
        });
    }

    // Four picks, each of the tile `choose` gives for the pick's number, each flown home.
    bool CollectFour(const std::function<int(int)>& choose)
    {
        for (int k = 0; k < 4; ++k) {
            if (!WaitPickable())
                return false;
            const int t = choose(k);
            if (t < 0)
                return Fail("no tile to pick");
            if (!Pick(t))
                return false;
            if (f.Tile[t].Moving != 1)
                return Fail("the pick missed");
            if (!AwaitArrival())
                return false;
        }
        return true;
    }

    // Seven seconds after the first group the second idiom's turn begins.
    bool AwaitSecondIdiom()
    {
        h.Advance(7000);
        if (!h.FramesUntil([&] { return f.RoundOver == 0; }, 200))
            return Fail("the mid-round reset never came");
        return true;
    }

    // One round: both groups as asked; the next round is started by the right arrow.
    bool PlayRound(bool firstRight = true, bool secondRight = true)
    {
        if (!CollectGroup(firstRight))
            return false;
        if (f.GameOver || f.Cleared)
            return true;
        if (!AwaitSecondIdiom() || !CollectGroup(secondRight))
            return false;
        return true;
    }

    bool NextRound()
    {
        if (!f.BtnRight->Enabled())
            return Fail("the arrows are disabled after the round");
        f.BtnRight->Widget()->click();
        if (f.Jumper.Moving != 1)
            return Fail("the round did not start");
        return true;
    }

private:
    std::vector<int> wrongPlan_;
    bool Fail(const char* what)
    {
        ADD_FAILURE() << what << " (solved " << f.Solved << ", AnsCount " << f.AnsCount << ")";
        return false;
    }
};

} // namespace play
