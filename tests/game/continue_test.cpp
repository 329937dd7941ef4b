// Every game the game saves can be continued and played on: random play in both modes and
// at every stage, and after each save the next run of the program continues the file, at
// the title prompt, through the mode menu while the title still waits, or through the mode
// menu during play. Then the cases mended one by one: at the title a game saved running
// waits paused and nothing of it is judged; a tile still flying is judged only while its
// round goes on; a new game has no round points to take back; a game saved as its jumper
// comes down on a barrel takes off from that barrel.
#include "play_support.h"
#include "snapshot.h"

#include <QPushButton>
#include <array>
#include <filesystem>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Actions of random play per test in CI; POMU_ACTIONS asks for more.
int Actions()
{
    const char* s = std::getenv("POMU_ACTIONS");
    return s && *s ? std::atoi(s) : 160;
}

std::string Bytes(const TSaveRecord& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

std::string ModeFile(const std::string& dir, int mode) { return dir + "Data/Mode" + std::to_string(mode) + ".dat"; }

TSaveRecord RecordOf(const std::string& bytes)
{
    TSaveRecord r{};
    std::memcpy(static_cast<void*>(&r), bytes.data(), std::min(bytes.size(), sizeof r));
    return r;
}

// The offsets where two records differ, for the failure message.
std::string Differences(const TSaveRecord& a, const TSaveRecord& b)
{
    const auto* pa = reinterpret_cast<const uint8_t*>(&a);
    const auto* pb = reinterpret_cast<const uint8_t*>(&b);
    std::ostringstream out;
    for (size_t i = 0; i < sizeof a; ++i)
        if (pa[i] != pb[i])
            out << " " << i << ":" << int(pa[i]) << "/" << int(pb[i]);
    return out.str();
}

// The player's own idioms, so that questions come from both tables and go through
// "Data/tuika.ini": one meaning takes two lines, one reading has blanks at its ends.
void WriteUserIdioms(const std::string& dir)
{
    const QString idioms[][3] = {
        {QStringLiteral("甲乙丙丁"), QStringLiteral("順番の名前"), QStringLiteral("こうおつへいてい")},
        {QStringLiteral("春夏秋冬"), QStringLiteral("四つの季節が巡って一年になり、また次の年が始まることのたとえ"),
         QStringLiteral("しゅんかしゅうとう")},
        {QStringLiteral("東西南北"), QStringLiteral("四つの方角"), QStringLiteral(" とうざいなんぼく ")},
        {QStringLiteral("松竹梅菊"), QStringLiteral("めでたい草木"), QStringLiteral("しょうちくばいきく")},
    };
    std::string bytes;
    for (int i = 0; i < 15; ++i)
        bytes += "\r\n";
    for (const auto& u : idioms)
        bytes += ToAnsi(u[0]) + "\r\n" + ToAnsi(u[1]) + "\r\n" + ToAnsi(u[2]) + "\r\n";
    WriteBytes(dir + "追加問題.txt", bytes);
}

bool CarriesTile(const TForm1& f, int b) { return f.Tile[b].Y > f.Barrel[b].Y; }

bool TileInFlight(const TForm1& f)
{
    for (const TSprite& t : f.Tile)
        if (t.Moving == 1)
            return true;
    return false;
}

// The mouse's buttons pressed on barrel b for one frame.
void Press(GameHarness& h, int b, bool left, bool right)
{
    h.PointAt(h.BarrelPoint(b));
    h.SetButtons(left, right);
    h.Frame();
    h.SetButtons(false, false);
}

// While the title waits, nothing of the game loaded moves or is judged, and nothing sounds.
void NothingMovesUnderTheTitle(GameHarness& h, int frames)
{
    TForm1& f = h.form();
    ASSERT_EQ(f.Waiting, 1);
    // The first frame places the apples anew.
    h.Frame();
    const TGameState before = f;
    const size_t sounds = h.sounds.size();
    h.Frames(frames);
    std::vector<std::string> changed;
#define CHANGED(field)                                                                                             \
    if (!snap::Same(f.field, before.field))                                                                        \
        changed.push_back(#field);
    SNAP_GAME_FIELDS(CHANGED)
    SNAP_MODE1_FIELDS(CHANGED)
#undef CHANGED
    EXPECT_TRUE(changed.empty()) << "changed under the title: " << snap::Joined(changed);
    EXPECT_EQ(h.sounds.size(), sounds);
    EXPECT_EQ(f.Waiting, 1);
}

// The barrel the jumper comes down on next, while it is in the air.
int Landing(const TForm1& f)
{
    if (f.Jumper.Moving != 1 || f.Jumper.Y >= f.StandingY() - 20)
        return -1;
    return ((f.JumpTo % 8) + 8) % 8;
}

// What a player could be waiting for, for the failure message.
std::string State(GameHarness& h)
{
    const TForm1& f = h.form();
    std::ostringstream out;
    out << "running " << int(f.Jumper.Moving) << ", paused " << int(f.Paused) << ", picking " << int(f.PickEnabled)
        << ", pick " << f.TargetBarrel << ", solved " << f.Solved << ", collected " << f.AnsCount << ", x "
        << f.Jumper.X << ", alpha " << f.JumperAlpha << ", round over " << int(f.RoundOver) << ", cancel "
        << f.BtnCancel->Enabled() << ", pause " << f.BtnPause->Enabled() << ", arrows " << f.BtnLeft->Enabled()
        << f.BtnRight->Enabled() << ", step " << f.StepInterval << " ms, jump " << f.JumpFrom << "→" << f.JumpTo;
    return out.str();
}

// Within a few seconds of play the player can pick, resume or cancel: resumes a paused game,
// starts the next round with an arrow when the jumper stands, and waits for picking to open;
// from 10 solved in the one-barrel mode that takes the fade of the jumper, as always there.
// `spent` frames have been played since the load.
bool CanGoOn(GameHarness& h, std::string& how, int spent = 0)
{
    TForm1& f = h.form();
    const int frames = (f.Mode == 0 && f.Solved >= 10 ? 700 : 300) - spent;
    for (int i = 0; i < frames; ++i) {
        if (f.Waiting == 0 && f.PickEnabled == 1 && drive::BarrelWithTile(f) >= 0) {
            how += "picks after " + std::to_string(i) + " frames";
            return true;
        }
        if (f.Waiting == 0 && f.Jumper.Moving == 1 && f.BtnCancel->Enabled()) {
            how += "can cancel after " + std::to_string(i) + " frames";
            return true;
        }
        if (f.Paused == 1 && f.BtnPause->Enabled()) {
            how += "resumes, ";
            f.BtnPause->Widget()->click();
        } else if (f.Jumper.Moving == 0 && f.Paused == 0 && (f.BtnRight->Enabled() || f.BtnLeft->Enabled())) {
            how += "arrow, ";
            (f.BtnRight->Enabled() ? f.BtnRight : f.BtnLeft)->Widget()->click();
        }
        h.Frame();
    }
    how += "stuck: " + State(h);
    return false;
}

// The jumper is on the picture: between the top of its arcs and its standing height, at
// most half of it past either edge.
bool OnThePicture(const TForm1& f)
{
    const int32_t half = f.JumperWidth() / 2;
    return jumperarc::ApexTop <= f.Jumper.Y && f.Jumper.Y <= f.StandingY() && -half <= f.Jumper.X &&
           f.Jumper.X <= f.ClientWidth() - half;
}

// What the first landing of a jumper loaded in the air came to.
struct Comedown {
    int frames = 0;         // from the load to the take-off tick
    int offPicture = 0;     // frames off the picture but on the wrap past an end of the row
    int barrel = -1;        // where it came down
    int32_t pick = -1;      // the pick pending at the load
    bool judgedThere = false;
    bool judgedBefore = false;  // the pick was judged before the landing
};

// Frames until the running jumper next comes down on a barrel, at most `limit`.
Comedown FirstComedown(GameHarness& h, int limit)
{
    TForm1& f = h.form();
    Comedown c;
    c.pick = f.TargetBarrel;
    // The step tick of the wrap is drawn from the arc it left, as always.
    int32_t x = f.Jumper.X;
    bool wrapTick = false;
    bool released = f.TakeoffLatch == 0;
    while (c.frames < limit && f.Jumper.Moving == 1) {
        h.Frame();
        c.frames += 1;
        if (f.Jumper.X != x) {
            wrapTick = std::abs(f.Jumper.X - x) > 10;
            x = f.Jumper.X;
        }
        c.offPicture += !wrapTick && !OnThePicture(f);
        if (released && f.TakeoffLatch == 1) {
            c.barrel = f.JumpFrom;
            c.judgedThere = c.pick >= 0 && f.TargetBarrel != c.pick;
            return c;
        }
        released = released || f.TakeoffLatch == 0;
        c.judgedBefore = c.judgedBefore || (c.pick >= 0 && f.TargetBarrel != c.pick);
    }
    return c;
}

// A one-barrel jump, the wrap past an end of the row included, in frames: 40 step ticks.
int OneBarrelJump(const TForm1& f) { return 40 * std::max(1, (f.StepInterval + 19) / 20) + 1; }

enum class Way { TitlePrompt, MenuAtTheTitle, MenuDuringPlay };

const char* Name(Way w)
{
    return w == Way::TitlePrompt ? "title prompt" : w == Way::MenuAtTheTitle ? "mode menu at the title" : "mode menu";
}

// Continues `mode` in a new run of the program on the same folder: at the title prompt,
// through the mode menu while the title still waits, or through the mode menu during a
// round of the other mode, which `rng` plays a little (sometimes leaving a pick pending),
// or `playOther` plays.
void ContinueInANewRun(GameHarness& h, int mode, Way way, std::mt19937* rng = nullptr,
                       const std::function<void(GameHarness&)>& playOther = {})
{
    h.dialogs.answers.clear();
    h.dialogs.defaultAnswer = mrNo;
    h.Restart();
    h.dialogs.asked.clear();
    h.dialogs.told.clear();
    TForm1& f = h.form();
    h.Advance(5000);
    if (way == Way::TitlePrompt) {
        h.dialogs.answers = {mode == 1 ? mrYes : mrNo, mrYes};
        ASSERT_TRUE(h.FramesUntil([&] { return f.G1->Enabled(); }, 2000));
    } else {
        // The other mode first, without its saved game.
        h.dialogs.answers = {mode == 1 ? mrNo : mrYes, mrNo};
        ASSERT_TRUE(h.FramesUntil([&] { return f.G1->Enabled(); }, 2000));
        h.dialogs.answers = {mrYes};
        if (way == Way::MenuDuringPlay) {
            f.BtnRight->Widget()->click();
            if (rng) {
                h.Frames(int((*rng)() % 80));
                const int b = Landing(f);
                if ((*rng)() % 2 == 0 && f.PickEnabled == 1 && b >= 0 && CarriesTile(f, b))
                    Press(h, b, true, false);
            }
            if (playOther)
                playOther(h);
            f.G1Click();
            h.dialogs.answers = {mrNo, mrYes};  // not saving the other mode's game; continuing
        }
        (mode == 0 ? f.MenuMode0 : f.MenuMode1)->Action()->trigger();
    }
    h.dialogs.answers.clear();
    const QString cont = QStringLiteral("以前の続きからゲームを始めますか？");
    ASSERT_NE(std::find(h.dialogs.asked.begin(), h.dialogs.asked.end(), cont), h.dialogs.asked.end());
    // The record is accepted.
    ASSERT_TRUE(h.dialogs.told.empty()) << h.dialogs.told.front().toStdString();
    ASSERT_EQ(f.Mode, mode);
    ASSERT_EQ(f.Waiting, way == Way::MenuDuringPlay ? 0 : 1);
}

// The saved record once the next run has continued it and saved it again at once: the
// jumper stands on the row; at the title a game saved running waits paused, as the close
// question pauses it.
TSaveRecord Resaved(TSaveRecord r, int32_t standingY, bool atTitle)
{
    r.Jumper.Y = standingY;
    if (atTitle && r.Jumper.Moving == 1 && r.Paused == 0 && r.GameOver == 0) {
        r.Paused = 1;
        r.Jumper.Moving = 0;
        r.Jumper.Visible = 1;
        r.PickEnabled = 0;
        r.TargetBarrel = -1;
        for (int i = 0; i < 8; ++i) {
            r.SavedTileVisible[i] = r.Tile[i].Visible;
            r.Tile[i].Visible = 0;
        }
        for (int j = 0; j < 2; ++j) {
            r.SavedShowMeaning[j] = r.ShowMeaning[j];
            r.ShowMeaning[j] = 0;
        }
    }
    return r;
}

// The files of one save, to be continued in the next run of the program.
struct SavedFiles {
    int index;
    int mode;
    Way way;
    std::string trail;  // the actions before the save
    std::vector<std::pair<std::string, std::optional<std::string>>> files;
};

// The next run of the program, in a folder of its own that gets the files of every save.
class NextRun {
public:
    NextRun() : h_({.seed = 777}) {}

    // Frames the longest first landing took after a load through the mode menu during play.
    int longestComedown = 0;

    void Continue(const SavedFiles& s, std::mt19937& rng)
    {
        const int mode = s.mode;
        const Way way = s.way;
        SCOPED_TRACE(testing::Message() << "save " << s.index << " of mode " << mode << ", after " << s.trail
                                        << "; continued through the " << Name(way));
        for (const auto& [name, bytes] : s.files) {
            fs::remove(h_.dir() + name);
            if (bytes)
                WriteBytes(h_.dir() + name, *bytes);
        }
        const TSaveRecord saved = RecordOf(ReadBytes(ModeFile(h_.dir(), mode)));
        const std::string ini = ReadBytes(h_.dir() + "Data/tuika.ini");
        ContinueInANewRun(h_, mode, way, &rng);
        if (testing::Test::HasFatalFailure())
            return;
        TForm1& f = h_.form();
        ASSERT_EQ(f.Solved, saved.Solved);
        ASSERT_EQ(f.AnsCount, saved.AnsCount);

        // Saved again, it gives back the same bytes but for what loading derives.
        const bool atTitle = way != Way::MenuDuringPlay;
        TSaveRecord expect = Resaved(saved, f.StandingY(), atTitle);
        // Running on, the jumper is in the air on the jump worked out from its place.
        if (!atTitle && f.Jumper.Moving == 1)
            expect.Jumper.Y = f.Jumper.Y;
        f.SaveGame(mode);
        TSaveRecord again = f.Save[mode];
        if (way == Way::TitlePrompt && mode == 1) {
            // A frame has been drawn, and drawing places the apples anew.
            for (int i = 0; i < 10; ++i) {
                again.Apple[i].X = expect.Apple[i].X;
                again.Apple[i].Y = expect.Apple[i].Y;
            }
        }
        EXPECT_TRUE(Bytes(again) == Bytes(expect)) << "offset:saved again/expected" << Differences(again, expect);
        EXPECT_EQ(ReadBytes(ModeFile(h_.dir(), mode)), Bytes(f.Save[mode]));
        EXPECT_EQ(ReadBytes(h_.dir() + "Data/tuika.ini"), ini);

        if (atTitle)
            NothingMovesUnderTheTitle(h_, 100);
        int spent = 0;
        if (way == Way::MenuDuringPlay && f.Jumper.Moving == 1) {
            // The jumper loaded goes on from where it is: it comes down on a barrel within a
            // one-barrel jump, drawn all the way, and a pick pending is judged there, but for
            // one that the countdown of the late one-barrel stages has already lost (it runs
            // from the pick time of the game replaced).
            const Comedown c = FirstComedown(h_, OneBarrelJump(f));
            spent = c.frames;
            longestComedown = std::max(longestComedown, c.frames);
            if (f.Jumper.Moving == 1 || c.barrel >= 0) {
                EXPECT_GE(c.barrel, 0) << "no landing in " << c.frames << " frames: " << State(h_);
                EXPECT_EQ(c.offPicture, 0);
                if (c.pick >= 0 && !(f.Mode == 0 && f.Solved >= 20 && f.Countdown == 0)) {
                    EXPECT_TRUE(c.judgedThere && !c.judgedBefore) << "pick " << c.pick << ", landed on " << c.barrel;
                }
            }
        }

        // Within a few seconds of the load the player can go on.
        std::string how;
        const bool goesOn = CanGoOn(h_, how, spent);
        EXPECT_TRUE(goesOn) << how << "; saved running " << int(saved.Jumper.Moving) << ", paused "
                            << int(saved.Paused) << ", game over " << int(saved.GameOver) << ", pick "
                            << saved.TargetBarrel << ", collected " << saved.AnsCount;
    }

private:
    GameHarness h_;
};

// Plays at random, as a player could: picks where the jumper comes down, the tiles an idiom
// needs or four that make none, misses, hints, cancels, pauses, menus opened, apples, stages,
// mode switches and new games, and saves through the menu, the mode switch and the close
// question at whatever frame they come.
class RandomPlay {
public:
    RandomPlay(GameHarness& h, uint32_t seed) : h_(h), f_(h.form()), rng_(seed), player_(h) {}

    std::mt19937& Rng() { return rng_; }
    int Below(int n) { return int(rng_() % uint32_t(n)); }
    int32_t Stage() { return stages_[Below(9)]; }
    bool Chance(int percent) { return Below(100) < percent; }

    int wrapSaves = 0, pendingSaves = 0, runningSaves = 0, flightSaves = 0;

    // One action; its name goes to `what`.
    void Act(std::string& what)
    {
        h_.dialogs.answers.clear();
        h_.dialogs.defaultAnswer = mrNo;
        // Weights of the actions; a paused game is mostly resumed soon.
        enum Action { Frames, PickLanding, PickNeeded, PickWrong, Miss, Hint, Cancel, PauseButton, MenuOpened,
                      Apple, ArrowButton, ModeSwitch, MenuSaving, CloseSaving, kinds };
        static const int weights[kinds] = {2, 1, 5, 1, 1, 1, 1, 1, 1, 1, 2, 1, 3, 1};
        static_assert(kinds == 14);
        int pick = Below(23);
        int action = 0;
        while (pick >= weights[action])
            pick -= weights[action++];
        if (f_.Paused == 1 && Chance(35))
            action = PauseButton;
        switch (action) {
        case Frames:
            what = "frames";
            // Now and then long enough for the wait after a judgement, or a fade.
            h_.Frames(Chance(20) ? 100 + Below(300) : 1 + Below(40));
            break;
        case PickLanding:
            what = "pick where it lands";
            PickWhenLandingOn([this] { return Landing(f_); });
            break;
        case PickNeeded:
            what = "pick the tiles the idiom needs";
            Group(true);
            break;
        case PickWrong:
            what = "pick tiles that make no idiom";
            Group(false);
            break;
        case Miss: {
            what = "miss";
            const int land = Landing(f_);
            for (int b = Below(8), n = 0; n < 8; ++n, b = (b + 1) % 8)
                if (b != land && CarriesTile(f_, b)) {
                    Press(b, true, false);
                    break;
                }
            break;
        }
        case Hint:
            what = "hint";
            f_.BtnHint->Widget()->click();
            break;
        case Cancel:
            what = "cancel";
            if (Chance(50))
                f_.BtnCancel->Widget()->click();
            break;
        case PauseButton:
            what = "pause button";
            f_.BtnPause->Widget()->click();
            break;
        case MenuOpened:
            what = "menu opened";
            f_.G1Click();
            h_.Frames(Below(20));
            break;
        case Apple:
            what = "apple";
            Press(Below(8), false, true);
            break;
        case ArrowButton:
            what = "arrow";
            Arrow();
            break;
        case ModeSwitch:
            what = "mode switch";
            // Save the game left? Continue the other? A new game?
            h_.dialogs.answers = {Chance(50) ? mrYes : mrNo, Chance(50) ? mrYes : mrNo, Chance(70) ? mrYes : mrNo};
            (f_.Mode == 0 ? f_.MenuMode1 : f_.MenuMode0)->Action()->trigger();
            break;
        case MenuSaving:
            what = "save from the menu";
            MenuSave();
            break;
        case CloseSaving:
            what = "save at the close question";
            if (Chance(30)) {
                h_.dialogs.answers = {mrYes};
                bool canClose = true;
                f_.FormCloseQuery(canClose);
            }
            break;
        }
        h_.dialogs.answers.clear();
    }

private:
    void Press(int b, bool left, bool right) { ::Press(h_, b, left, right); }

    // Picks the barrel `target` names once the jumper is about to come down on it.
    void PickWhenLandingOn(const std::function<int()>& target)
    {
        const int limit = f_.Mode == 0 && f_.Solved >= 10 ? 700 : 300;
        int b = -1;
        if (!h_.FramesUntil(
                [&] {
                    b = target();
                    return f_.Waiting == 0 && f_.PickEnabled == 1 && b >= 0 && b == Landing(f_) &&
                           CarriesTile(f_, b) && h_.clock.now - f_.PickTime > 500;
                },
                limit))
            return;
        Press(b, true, false);
    }

    // Picks tile t where the jumper lands on it; in the random-jump mode an apple laid on it
    // first sends the jumper there.
    void Aim(int t, int applePercent = 70)
    {
        if (t < 0)
            return;
        if (f_.Mode == 1 && f_.AppleCount >= 1 && f_.ForcedBarrel < 0 && Chance(applePercent))
            Press(t, false, true);
        // In the one-barrel mode the arrows turn the jumper towards it.
        if (f_.Mode == 0 && f_.Jumper.Moving == 1 && Chance(70))
            (f_.Barrel[t].X < f_.Jumper.X ? f_.BtnLeft : f_.BtnRight)->Widget()->click();
        PickWhenLandingOn([t] { return t; });
    }

    // Picks tiles of the group in progress one after the other, each once the one before has
    // arrived, sometimes stopping half-way: those of an idiom, or four that make none; a group
    // already wrong is finished with any tile.
    void Group(bool right)
    {
        for (int k = 0, misses = 0; k < 4 && misses < 2; ++k) {
            const int32_t collected = f_.AnsCount;
            int t = right ? player_.NextTile() : player_.WrongTile();
            for (int b = Below(8), n = 0; t < 0 && n < 8; ++n, b = (b + 1) % 8)
                if (CarriesTile(f_, b))
                    t = b;
            Aim(t, 100);
            // The landing, then the flight.
            if (!h_.FramesUntil([&] { return f_.AnsCount != collected && !TileInFlight(f_); }, 400))
                misses += 1, k -= 1;
            else if (Chance(10))
                return;
        }
    }

    void Arrow()
    {
        // A round about to start: sometimes at another stage of the game.
        if (f_.Jumper.Moving == 0 && f_.Paused == 0 && f_.GameOver == 0 && f_.Cleared == 0 && Chance(40))
            f_.Solved = Stage();
        (Chance(50) ? f_.BtnRight : f_.BtnLeft)->Widget()->click();
    }

    // The game menu opened, at once or while frames go on behind it (a pick pending keeps
    // the game running), then "保存(&S)" and Yes.
    void MenuSave()
    {
        // Saved already: nothing more is saved until play goes on, here through the menu's
        // pause and "再開".
        if (f_.SavedFlag == 1 && f_.Paused == 0)
            f_.G1Click();
        if (f_.SavedFlag == 1 && f_.Paused == 1)
            f_.BtnPause->Widget()->click();
        // In turn: at once; a pick pending, then the wrap tick; a pick pending, then frames;
        // a pick hit, then its flight.
        const int how = menuSaves_++ % 4;
        for (int tries = 0; how >= 1 && tries < 3 && f_.TargetBarrel < 0; ++tries)
            PickWhenLandingOn([this] { return Landing(f_); });
        if (how == 3) {
            // In the flight of the tile just hit, sometimes given up with キャンセル first.
            h_.FramesUntil([this] { return TileInFlight(f_); }, 200);
            if (Chance(50))
                f_.BtnCancel->Widget()->click();
        }
        f_.G1Click();
        if (how == 1 && f_.Jumper.Moving == 1) {
            // On the step tick that takes the jumper past an end of the row.
            int32_t x = f_.Jumper.X;
            const bool wrapped = h_.FramesUntil(
                [&] {
                    const bool jumped = std::abs(f_.Jumper.X - x) > 10;
                    x = f_.Jumper.X;
                    return f_.Jumper.Moving == 1 && jumped;
                },
                f_.Mode == 0 ? 1500 : 600);
            wrapSaves += wrapped && f_.S2->Enabled() && !f_.SavedFlag;
        } else if (how == 2) {
            h_.Frames(Below(60));
        }
        flightSaves += TileInFlight(f_) && f_.S2->Enabled() && !f_.SavedFlag;
        const bool saves = f_.S2->Enabled() && !f_.SavedFlag;
        pendingSaves += saves && f_.TargetBarrel >= 0;
        runningSaves += saves && f_.Jumper.Moving == 1;
        h_.dialogs.answers = {mrYes};
        f_.S2->Action()->trigger();
    }

    GameHarness& h_;
    TForm1& f_;
    std::mt19937 rng_;
    play::Player player_;
    const int32_t stages_[9] = {0, 5, 9, 10, 14, 19, 20, 25, 29};
    int menuSaves_ = 0;
};

class EverySave : public testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Modes, EverySave, testing::Values(0, 1),
                         [](const auto& info) { return "startingInMode" + std::to_string(info.param); });

} // namespace

TEST_P(EverySave, ContinuesAndPlaysOn)
{
    const int mode = GetParam();
    const uint32_t seed = play::Seed(20240 + uint32_t(mode));
    SCOPED_TRACE(testing::Message() << "seed " << seed << " (POMU_SEED repeats it)");
    std::vector<SavedFiles> saves;
    std::array<int, 4> counts{};
    std::mt19937 rng(seed);
    {
        GameHarness h({.seed = seed, .prepare = WriteUserIdioms});
        RandomPlay play(h, seed);
        play::StartAt(h, mode, play.Stage());
        std::string files[2] = {ReadBytes(ModeFile(h.dir(), 0)), ReadBytes(ModeFile(h.dir(), 1))};
        std::string trail;
        const int actions = Actions();
        for (int a = 0; a < actions && !HasFailure(); ++a) {
            std::string what;
            play.Act(what);
            trail = (trail.size() > 300 ? "..." + trail.substr(trail.size() - 300) : trail) + what + "; ";
            // Nothing is refused or fails while playing, nor a game continued in the same run.
            ASSERT_TRUE(h.dialogs.told.empty())
                << "action " << a << ", after " << trail << ": " << h.dialogs.told.front().toStdString();
            for (int m = 0; m < 2; ++m) {
                const std::string now = ReadBytes(ModeFile(h.dir(), m));
                if (now == files[m])
                    continue;
                files[m] = now;
                // A clear marks the file; its game is not offered again.
                if (RecordOf(now).Cleared)
                    continue;
                SavedFiles s{int(saves.size()), m, Way(saves.size() % 3), trail, {}};
                for (const char* name : {"Data/Mode0.dat", "Data/Mode1.dat", "Data/tuika.ini"})
                    s.files.emplace_back(name, ReadBytesIfPresent(h.dir() + name));
                saves.push_back(std::move(s));
            }
        }
        counts = {play.pendingSaves, play.wrapSaves, play.runningSaves, play.flightSaves};
    }
    NextRun next;
    int ways[3] = {};
    for (const SavedFiles& s : saves) {
        if (HasFailure())
            break;
        ways[int(s.way)] += 1;
        next.Continue(s, rng);
    }
    RecordProperty("saves", int(saves.size()));
    RecordProperty("longestComedown", next.longestComedown);
    // The run in CI saved with a pick pending, on the wrap tick, with the jumper running and
    // with a tile in flight, and took each way of continuing (a seed given by hand may not).
    if (!std::getenv("POMU_SEED")) {
        for (int c : counts)
            EXPECT_GT(c, 0);
        for (int w = 0; w < 3; ++w)
            EXPECT_GT(ways[w], 0) << Name(Way(w));
    }
}

// --- The cases mended, one row each ---------------------------------------------------

namespace {

// "保存(&S)" and Yes; the game menu is opened first unless it is open already.
void SaveFromTheMenu(GameHarness& h, bool menuOpen = false)
{
    if (!menuOpen)
        h->G1Click();
    h.dialogs.answers = {mrYes};
    h->S2->Action()->trigger();
    ASSERT_EQ(h->SavedFlag, 1);
}

// A round whose jumper stopped on its last character while that tile flies to its place:
// barrels 7, 0 and 5 hold question 1's first three characters in the answer places, the
// tile of barrel 2 brings its fourth.
TSaveRecord OnTheLastCharacter(const TForm1& f, int mode)
{
    TSaveRecord r = snap::MakeRecord(f, mode);
    r.Paused = 0;
    r.Bonus = 0;
    r.RoundOver = 0;
    r.Jumper.Moving = 0;
    r.Jumper.VX = 0;
    r.Jumper.X = f.StandingX(2);
    r.Perfects = 2;
    r.TargetBarrel = -1;
    r.IdiomDone[0] = 1;
    r.IdiomDone[1] = 0;
    r.Solved = 5;
    r.AnsCount = 7;
    r.AnsCheckDone = 1;
    const int group[4] = {7, 0, 5, 2};
    for (int b = 0; b < 8; ++b) {
        r.Tile[b].X = f.AnsSlot[b % 4].X;
        r.Tile[b].Y = f.AnsSlot[b % 4].Y;
        r.Tile[b].VX = r.Tile[b].VY = 0;
        r.Tile[b].Moving = 0;
        r.Tile[b].Visible = 1;
    }
    for (int k = 0; k < 4; ++k)
        r.AnsBarrel[k] = group[k];
    TSprite& last = r.Tile[2];
    last.X = 200;
    last.Y = 250;
    last.VX = -3;
    last.VY = -6;
    last.Moving = 1;
    return r;
}

struct TitleCase {
    const char* name;
    int mode;
    Way way;
    // Plays and saves, or writes the saved game.
    std::function<void(GameHarness&, int mode)> save;
    bool running;  // the game was saved running
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class ContinuedAtTheTitle : public testing::TestWithParam<TitleCase> {};

void PickPending(GameHarness& h, int mode)
{
    h.StartGame(mode);
    ASSERT_TRUE(drive::CollectOne(h));
    ASSERT_GE(drive::PickWhereItLands(h), 0);
    SaveFromTheMenu(h);
    ASSERT_EQ(h->Save[mode].Paused, 0);
    ASSERT_GE(h->Save[mode].TargetBarrel, 0);
}

// The menu opened while the pick is pending, and 保存 once its tile flies.
void TileFlying(GameHarness& h, int mode)
{
    h.StartGame(mode);
    ASSERT_GE(drive::PickWhereItLands(h), 0);
    h->G1Click();
    ASSERT_TRUE(h.FramesUntil([&] { return TileInFlight(h.form()); }, 200));
    SaveFromTheMenu(h, true);
    ASSERT_EQ(h->Save[mode].Jumper.Moving, 1);
}

void LastTileFlying(GameHarness& h, int mode)
{
    WriteBytes(ModeFile(h.dir(), mode), Bytes(OnTheLastCharacter(h.form(), mode)));
}

} // namespace

// A game saved while it ran (the menu does not pause while a pick is pending) waits under
// the title, paused; nothing of it moves or is judged until the player goes on.
TEST_P(ContinuedAtTheTitle, NothingIsJudgedAndThePlayerGoesOn)
{
    const TitleCase& c = GetParam();
    GameHarness h;
    c.save(h, c.mode);
    const TSaveRecord saved = RecordOf(ReadBytes(ModeFile(h.dir(), c.mode)));
    ContinueInANewRun(h, c.mode, c.way);
    if (HasFatalFailure())
        return;
    TForm1& f = h.form();

    NothingMovesUnderTheTitle(h, 150);

    if (c.running) {
        // Paused, the pick dropped: "再開" leaves the title and the round goes on.
        EXPECT_EQ(f.Paused, 1);
        EXPECT_EQ(f.Jumper.Moving, 0);
        EXPECT_EQ(f.TargetBarrel, -1);
        EXPECT_EQ(f.BtnPause->Caption(), QStringLiteral("再開"));
        EXPECT_TRUE(f.BtnPause->Enabled());
        EXPECT_FALSE(f.BtnLeft->Enabled());
        EXPECT_FALSE(f.BtnRight->Enabled());
        for (const TSprite& t : f.Tile)
            EXPECT_EQ(t.Visible, 0);
        f.BtnPause->Widget()->click();
        EXPECT_EQ(f.Waiting, 0);
        EXPECT_EQ(f.ShowBanner, 0);
        EXPECT_EQ(f.Jumper.Moving, 1);
        EXPECT_TRUE(f.BtnCancel->Enabled());
        const int32_t collected = saved.AnsCount + (TileInFlight(f) ? 1 : 0);
        ASSERT_TRUE(h.FramesUntil([&] { return f.PickEnabled == 1; }, 200));
        ASSERT_TRUE(drive::CollectOne(h));
        EXPECT_EQ(f.AnsCount, collected + 1);
    } else {
        // The arrow leaves the title; the last tile lands and is judged first, then the
        // next arrow click starts the next round.
        EXPECT_TRUE(f.BtnRight->Enabled());
        f.BtnRight->Widget()->click();
        EXPECT_EQ(f.Waiting, 0);
        EXPECT_EQ(f.Jumper.Moving, 0);
        ASSERT_TRUE(h.FramesUntil([&] { return !TileInFlight(f); }, 200));
        h.Frame();
        EXPECT_EQ(f.Solved, saved.Solved + 1);
        EXPECT_EQ(f.IdiomDone[1], 1);
        EXPECT_EQ(f.AnsCount, 0);
        EXPECT_NE(std::find(h.sounds.begin(), h.sounds.end(), 0), h.sounds.end());
        f.BtnRight->Widget()->click();
        EXPECT_EQ(f.Jumper.Moving, 1);
        EXPECT_EQ(f.PickEnabled, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Continue, ContinuedAtTheTitle,
    testing::Values(TitleCase{"pickPendingMode0", 0, Way::TitlePrompt, PickPending, true},
                    TitleCase{"pickPendingMode1", 1, Way::TitlePrompt, PickPending, true},
                    TitleCase{"pickPendingThroughTheMenuMode0", 0, Way::MenuAtTheTitle, PickPending, true},
                    TitleCase{"pickPendingThroughTheMenuMode1", 1, Way::MenuAtTheTitle, PickPending, true},
                    TitleCase{"tileFlyingMode0", 0, Way::TitlePrompt, TileFlying, true},
                    TitleCase{"tileFlyingThroughTheMenuMode1", 1, Way::MenuAtTheTitle, TileFlying, true},
                    TitleCase{"lastTileFlyingMode0", 0, Way::TitlePrompt, LastTileFlying, false},
                    TitleCase{"lastTileFlyingThroughTheMenuMode1", 1, Way::MenuAtTheTitle, LastTileFlying, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A tile still flying in a saved game is judged once loaded only if its round goes on:
// not after キャンセル, a game over or a new game.
namespace {

struct FlightCase {
    const char* name;
    int mode;
    // A game played and saved in a run of its own, or a record made from MakeRecord.
    std::function<TSaveRecord()> played;
    std::function<void(TSaveRecord&, const TForm1&)> edit;
    bool judged;
};

void PrintTo(const FlightCase& c, std::ostream* os) { *os << c.name; }

class FlightWhenSaved : public testing::TestWithParam<FlightCase> {};

// The group's fourth tile flying, the jumper standing: as キャンセル leaves it.
void FourthInFlight(TSaveRecord& r, const TForm1&)
{
    r.Paused = 0;
    r.Bonus = 0;
    r.RoundOver = 0;
    r.Jumper.Moving = 0;
    r.AnsCount = 3;
    r.AnsCheckDone = 1;
    r.Tile[4].Visible = 1;
}

TSaveRecord CancelledInFlight(int mode)
{
    GameHarness h;
    h.StartGame(mode);
    TForm1& f = h.form();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(drive::CollectOne(h));
    EXPECT_GE(drive::PickWhereItLands(h), 0);
    EXPECT_TRUE(h.FramesUntil([&] { return TileInFlight(f); }, 200));
    f.BtnCancel->Widget()->click();
    f.SaveGame(mode);
    EXPECT_TRUE(TileInFlight(f));
    return f.Save[mode];
}

} // namespace

TEST_P(FlightWhenSaved, IsJudgedOnlyWhileItsRoundGoesOn)
{
    const FlightCase& c = GetParam();
    const TSaveRecord played = c.played ? c.played() : TSaveRecord{};
    GameHarness h;
    h.StartGame(1 - c.mode);
    TForm1& f = h.form();
    TSaveRecord r = played;
    if (c.edit) {
        r = snap::MakeRecord(f, c.mode);
        c.edit(r, f);
    }
    f.Save[c.mode] = r;
    ASSERT_TRUE(f.LoadGame(c.mode));
    const int32_t score = f.Score, wrong = f.Wrong, solved = f.Solved, collected = f.AnsCount;
    h.sounds.clear();
    ASSERT_TRUE(h.FramesUntil([&] { return !TileInFlight(f); }, 200));
    h.Frame();
    const bool judged = std::find(h.sounds.begin(), h.sounds.end(), 0) != h.sounds.end() ||
                        std::find(h.sounds.begin(), h.sounds.end(), 1) != h.sounds.end();
    EXPECT_EQ(judged, c.judged);
    if (!c.judged) {
        EXPECT_EQ(f.AnsCount, collected + 1);
        EXPECT_EQ(f.AnsCheckDone, 1);
        EXPECT_EQ(f.Score, score);
        EXPECT_EQ(f.Wrong, wrong);
        EXPECT_EQ(f.Solved, solved);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Continue, FlightWhenSaved,
    testing::Values(
        FlightCase{"afterCancelMode0", 0, [] { return CancelledInFlight(0); }, nullptr, false},
        FlightCase{"afterCancelMode1", 1, [] { return CancelledInFlight(1); }, nullptr, false},
        FlightCase{"afterCancelRecord", 0, nullptr, FourthInFlight, false},
        FlightCase{"afterGameOver", 1, nullptr,
                   [](TSaveRecord& r, const TForm1& f) { FourthInFlight(r, f), r.GameOver = 1; }, false},
        FlightCase{"afterNewGameOnTheLastCharacter", 0, nullptr,
                   [](TSaveRecord& r, const TForm1& f) {
                       r = OnTheLastCharacter(f, 0);
                       r.Perfects = 0;
                       r.Solved = 0;
                       r.Score = 0;
                   },
                   false},
        FlightCase{"onTheLastCharacter", 1, nullptr,
                   [](TSaveRecord& r, const TForm1& f) { r = OnTheLastCharacter(f, 1); }, true},
        FlightCase{"whileRunning", 0, nullptr,
                   [](TSaveRecord& r, const TForm1& f) {
                       FourthInFlight(r, f);
                       r.Jumper.Moving = 1;
                   },
                   true}),
    [](const auto& info) { return std::string(info.param.name); });

// A new game has no round points, and a cancel never takes the score below 0: continued
// from the mode menu while a pick is pending, a game that stands offers no キャンセル, one
// saved paused gives its round up after "再開" with the score left at 0; either saves and
// continues again.
namespace {

struct RoundPointsCase {
    const char* name;
    std::function<void(GameHarness&)> makeMode0;  // leaves a saved game of mode 0
    bool resumed;                                 // it was saved paused
};

void PrintTo(const RoundPointsCase& c, std::ostream* os) { *os << c.name; }

class RoundPointsAfterANewGame : public testing::TestWithParam<RoundPointsCase> {};

} // namespace

TEST_P(RoundPointsAfterANewGame, CancelKeepsTheScoreAtZero)
{
    GameHarness h;
    h.StartGame(1);
    TForm1& f = h.form();
    GetParam().makeMode0(h);
    // A round of mode 1 with a pick pending; over to the saved game of mode 0.
    if (f.Mode != 1 || f.Jumper.Moving != 1) {
        h.dialogs.answers = {mrYes};  // a new game (the game of mode 0 has just been saved)
        f.MenuMode1->Action()->trigger();
        f.BtnRight->Widget()->click();
    }
    ASSERT_EQ(f.Mode, 1);
    ASSERT_GE(drive::PickWhereItLands(h), 0);
    ASSERT_TRUE(f.BtnCancel->Enabled());
    h.dialogs.answers = {mrNo, mrYes};  // not saving mode 1; continuing mode 0
    f.MenuMode0->Action()->trigger();
    ASSERT_EQ(f.Mode, 0);
    ASSERT_TRUE(h.dialogs.told.empty());
    if (f.Paused == 1)
        f.BtnPause->Widget()->click();
    EXPECT_EQ(f.BtnCancel->Enabled(), f.Jumper.Moving == 1);
    EXPECT_EQ(f.Jumper.Moving, GetParam().resumed ? 1 : 0);
    f.BtnCancel->Widget()->click();
    EXPECT_EQ(f.Wrong, GetParam().resumed ? 1 : 0);
    EXPECT_EQ(f.Score, 0);
    EXPECT_TRUE(snap::Shows(f.ScoreTex, f, QStringLiteral("000000"), *f.FScoreWriter));
    f.SaveGame(0);
    EXPECT_TRUE(ValidSaveRecord(f.Save[0], 0));
    ContinueInANewRun(h, 0, Way::TitlePrompt);
}

INSTANTIATE_TEST_SUITE_P(
    Continue, RoundPointsAfterANewGame,
    testing::Values(
        // Points won in mode 1, then a new game of mode 0 saved before its first round.
        RoundPointsCase{"savedAfterANewGame",
                        [](GameHarness& h) {
                            play::Player p(h);
                            ASSERT_TRUE(p.WaitPickable());
                            ASSERT_TRUE(p.Pick(p.NextTile()));
                            ASSERT_EQ(h->RoundScore, 1000);
                            h.dialogs.answers = {mrNo, mrYes};  // not saving; a new game
                            h->MenuMode0->Action()->trigger();
                            ASSERT_EQ(h->Mode, 0);
                            EXPECT_EQ(h->RoundScore, 0);
                            h.dialogs.answers = {mrYes};
                            h->S2Click();
                            ASSERT_TRUE(fs::exists(ModeFile(h.dir(), 0)));
                            EXPECT_EQ(h->Save[0].Score, 0);
                            EXPECT_EQ(h->Save[0].RoundScore, 0);
                        },
                        false},
        // Such a game as a record that kept the round's points, saved paused: score 0, 1000
        // round points.
        RoundPointsCase{"recordWithRoundPoints",
                        [](GameHarness& h) {
                            TSaveRecord r = snap::MakeRecord(h.form(), 0);
                            r.Score = 0;
                            r.RoundScore = 1000;
                            r.Wrong = 0;
                            r.Bonus = 0;
                            r.RoundOver = 0;
                            r.Tile[4].Moving = 0;
                            h->Save[0] = r;
                            WriteBytes(ModeFile(h.dir(), 0), Bytes(r));
                        },
                        true}),
    [](const auto& info) { return std::string(info.param.name); });

// Resuming a saved game opens picking unless a tile still flies or the wait after the
// round's first judgement is on; a game whose wait was cut short by a resume (older
// versions opened picking then) has more than four collected and no wait to come.
namespace {

struct ResumeCase {
    const char* name;
    int32_t collected;
    uint8_t roundOver;
    bool picking;
};

void PrintTo(const ResumeCase& c, std::ostream* os) { *os << c.name; }

class ResumeOfASavedGame : public testing::TestWithParam<ResumeCase> {};

} // namespace

TEST_P(ResumeOfASavedGame, OpensPickingUnlessTheWaitIsOn)
{
    const ResumeCase& c = GetParam();
    GameHarness h;
    h.StartGame(0);
    TForm1& f = h.form();
    TSaveRecord r = snap::MakeRecord(f, 1);
    r.Solved = 3;
    r.AnsCount = c.collected;
    r.RoundOver = c.roundOver;
    r.Tile[4].Moving = 0;
    f.Save[1] = r;
    ASSERT_TRUE(f.LoadGame(1));
    ASSERT_EQ(f.Paused, 1);
    f.BtnPause->Widget()->click();
    EXPECT_EQ(f.PickEnabled, c.picking ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Continue, ResumeOfASavedGame,
                         testing::Values(ResumeCase{"inTheWait", 4, 1, false}, ResumeCase{"noWait", 5, 0, true},
                                         ResumeCase{"waitCutShort", 5, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The jump under way is not in the record: a game continued goes on from where its jumper
// is, whatever jump the game it replaces had under way. Saved mid-jump, on the step tick of
// a take-off and on that of the wrap past an end of the row, with a pick pending on the
// barrel the jumper comes down on next or on another one (on the one it has just left, after
// a take-off), continued through the mode menu while the other mode's jumper has just taken
// off (its latch held) or at the title; and a game saved paused in the air.
namespace {

enum class Moment { MidJump, TakeoffTick, WrapTick };

struct JumpCase {
    std::string name;
    int mode;
    Moment moment;
    bool pickAhead;  // else elsewhere; a game that waits paused drops its pick
    Way way;
    bool paused;     // saved again paused, as a game continued at the title saves
};

void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.name; }

// Where a jumper at x comes down next, moving left or right: the next barrel on, round the
// ring of eight.
int Ahead(const TForm1& f, int32_t x, bool left)
{
    for (int k = 0; k < 8; ++k) {
        const int b = left ? 7 - k : k;
        if (left ? f.StandingX(b) < x : f.StandingX(b) > x)
            return b;
    }
    return left ? 7 : 0;
}

// Plays the first round of the mode on to the moment.
bool Reach(GameHarness& h, Moment m)
{
    TForm1& f = h.form();
    switch (m) {
    case Moment::MidJump:
        return h.FramesUntil(
            [&] {
                for (int b = 0; b < 8; ++b)
                    if (std::abs(f.Jumper.X - f.StandingX(b)) < 20)
                        return false;
                return f.Jumper.X > f.StandingX(0) && f.Jumper.X < f.StandingX(7) &&
                       f.Jumper.Y < f.StandingY() - 20;
            },
            2000);
    case Moment::TakeoffTick:
        return h.FramesUntil([&] { return f.TakeoffLatch == 0; }, 2000) &&
               h.FramesUntil([&] { return f.TakeoffLatch == 1; }, 2000);
    case Moment::WrapTick: {
        int32_t x = f.Jumper.X;
        return h.FramesUntil(
            [&] {
                const bool wrapped = std::abs(f.Jumper.X - x) > 10;
                x = f.Jumper.X;
                return wrapped;
            },
            3000);
    }
    }
    return false;
}

std::vector<JumpCase> JumpCases()
{
    const char* moments[] = {"midJump", "takeoffTick", "wrapTick"};
    std::vector<JumpCase> cases;
    for (int mode = 0; mode < 2; ++mode) {
        const std::string m = "mode" + std::to_string(mode) + "_";
        for (int i = 0; i < 3; ++i) {
            for (bool ahead : {true, false})
                cases.push_back({m + moments[i] + (ahead ? "_pickAhead" : "_pickElsewhere") + "_duringPlay", mode,
                                 Moment(i), ahead, Way::MenuDuringPlay, false});
            const Way title = i == 2 ? Way::MenuAtTheTitle : Way::TitlePrompt;
            cases.push_back({m + moments[i] + (i == 2 ? "_menuAtTheTitle" : "_titlePrompt"), mode, Moment(i), true,
                             title, false});
        }
        cases.push_back({m + "pausedInTheAir_duringPlay", mode, Moment::MidJump, true, Way::MenuDuringPlay, true});
    }
    return cases;
}

class JumpWhenLoaded : public testing::TestWithParam<JumpCase> {};

} // namespace

TEST_P(JumpWhenLoaded, GoesOnFromWhereTheJumperIs)
{
    const JumpCase& c = GetParam();
    GameHarness h;
    TForm1& played = h.form();
    h.StartGame(c.mode);
    ASSERT_TRUE(Reach(h, c.moment));
    ASSERT_EQ(played.Jumper.Moving, 1);
    played.SaveGame(c.mode);
    TSaveRecord rec = played.Save[c.mode];
    const int32_t from = played.JumpFrom, to = played.JumpTo, len = played.JumpLen;
    if (c.moment == Moment::TakeoffTick) {
        ASSERT_EQ(rec.Jumper.X, played.StandingX(from) + rec.Jumper.VX);
    }
    if (c.moment == Moment::WrapTick) {
        ASSERT_GT(rec.Jumper.Y, played.StandingY()) << "the wrap's tick has the height from the arc it left";
    }
    const bool left = rec.Jumper.DirLeft == 1;
    const int ahead = Ahead(played, rec.Jumper.X, left);
    // Elsewhere: after a take-off the barrel just left, else the far side of the row.
    const int pick = c.pickAhead ? ahead : c.moment == Moment::TakeoffTick ? from : (ahead + 4) % 8;
    ASSERT_EQ(pick == ahead, c.pickAhead);
    // The pick came after the step tick: the menu's save was in the next frame's messages.
    rec.TargetBarrel = pick;
    rec.PickEnabled = 0;
    if (c.paused)
        rec = Resaved(rec, played.StandingY(), true);
    WriteBytes(ModeFile(h.dir(), c.mode), Bytes(rec));

    // The other mode's jumper has just taken off, its latch held.
    auto takeOff = [](GameHarness& g) {
        ASSERT_TRUE(g.FramesUntil([&] { return g->TakeoffLatch == 1; }, 200));
    };
    ContinueInANewRun(h, c.mode, c.way, nullptr, takeOff);
    if (HasFatalFailure())
        return;
    TForm1& f = h.form();
    ASSERT_EQ(f.Solved, rec.Solved);
    EXPECT_EQ(f.JumpLen, 1);
    if (c.way == Way::MenuDuringPlay && !c.paused) {
        ASSERT_EQ(f.Jumper.Moving, 1);
        ASSERT_EQ(f.TargetBarrel, pick);
        EXPECT_TRUE(f.BtnCancel->Enabled());
        if (c.mode == 0) {
            // One barrel at a time: the jump is the one saved, and so is the height but on the
            // wrap's tick, which has it from the arc it left.
            EXPECT_EQ(f.JumpFrom, from);
            EXPECT_EQ(f.JumpTo, to);
            EXPECT_EQ(f.JumpLen, len);
            if (c.moment != Moment::WrapTick) {
                EXPECT_EQ(f.Jumper.Y, rec.Jumper.Y);
            }
        }
    } else {
        // Paused: "再開" lets it go on.
        ASSERT_EQ(f.Paused, 1);
        ASSERT_EQ(f.TargetBarrel, -1);
        EXPECT_FALSE(f.BtnCancel->Enabled());
        f.BtnPause->Widget()->click();
        ASSERT_EQ(f.Jumper.Moving, 1);
    }
    const int32_t misses = f.Misses;
    h.sounds.clear();

    const Comedown down = FirstComedown(h, OneBarrelJump(f));
    EXPECT_EQ(down.offPicture, 0);
    const bool running = c.way == Way::MenuDuringPlay && !c.paused;
    if (running) {
        EXPECT_FALSE(down.judgedBefore) << "judged before the jumper came down on a barrel";
    }
    ASSERT_GE(down.barrel, 0) << "no landing within a one-barrel jump";
    if (running) {
        // Judged once, where it comes down: the next barrel on.
        EXPECT_EQ(down.barrel, ahead);
        EXPECT_TRUE(down.judgedThere);
        EXPECT_EQ(f.TargetBarrel, -1);
        EXPECT_EQ(f.Tile[pick].Moving, c.pickAhead ? 1 : 0);
        EXPECT_EQ(f.Misses, misses + (c.pickAhead ? 0 : 1));
        const int judgements = int(std::count(h.sounds.begin(), h.sounds.end(), 3) +
                                   std::count(h.sounds.begin(), h.sounds.end(), 4));
        EXPECT_EQ(judgements, 1);
    } else if (c.moment != Moment::TakeoffTick) {
        // Resumed in the air, at the standing height: on along that jump to the next barrel.
        EXPECT_EQ(down.barrel, ahead);
    }
    std::string how;
    EXPECT_TRUE(CanGoOn(h, how, down.frames)) << how;
}

INSTANTIATE_TEST_SUITE_P(Continue, JumpWhenLoaded, testing::ValuesIn(JumpCases()),
                         [](const auto& info) { return info.param.name; });

// A round stopped on its last character while that tile flies offers no キャンセル once
// loaded, as in play, whatever the game replaced offered: it is not given up, saved again
// in that flight and then judged too after the next load.
namespace {

class LastCharacterInFlight : public testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Continue, LastCharacterInFlight, testing::Values(0, 1),
                         [](const auto& info) { return "mode" + std::to_string(info.param); });

} // namespace

TEST_P(LastCharacterInFlight, OffersNoCancel)
{
    const int mode = GetParam();
    GameHarness h;
    h.StartGame(1 - mode);
    TForm1& f = h.form();
    ASSERT_TRUE(f.BtnCancel->Enabled());
    const TSaveRecord saved = OnTheLastCharacter(f, mode);
    f.Save[mode] = saved;
    ASSERT_TRUE(f.LoadGame(mode));
    EXPECT_FALSE(f.BtnCancel->Enabled());
    f.BtnCancel->Widget()->click();
    h.Frame();
    ASSERT_TRUE(TileInFlight(f));
    f.SaveGame(mode);

    ASSERT_TRUE(f.LoadGame(mode));
    h.sounds.clear();
    ASSERT_TRUE(h.FramesUntil([&] { return !TileInFlight(f); }, 200));
    h.Frame();
    // Judged once, as the round's own: no wrong answer from a cancel before it, and the
    // round's points kept.
    EXPECT_NE(std::find(h.sounds.begin(), h.sounds.end(), 0), h.sounds.end());
    EXPECT_EQ(f.Solved, saved.Solved + 1);
    EXPECT_EQ(f.Wrong, saved.Wrong);
    EXPECT_GT(f.Score, saved.Score);
}

// Between the step that brings the jumper down onto a barrel's standing X, just above its
// standing height, and the next step tick, which takes off from that barrel: a game saved
// then and continued through the mode menu during play takes off from that barrel on its
// first step tick, with that barrel's note, the next jump drawn, a pick pending judged there
// and, in the random-jump mode with picking open, the jump counted.
namespace {

enum class PickAt { There, Elsewhere, None };

struct LandingStepCase {
    const char* name;
    int mode;
    PickAt pick;
};

void PrintTo(const LandingStepCase& c, std::ostream* os) { *os << c.name; }

class SavedOnTheLandingStep : public testing::TestWithParam<LandingStepCase> {};

} // namespace

TEST_P(SavedOnTheLandingStep, TakesOffFromThatBarrel)
{
    const LandingStepCase& c = GetParam();
    GameHarness h;
    TForm1& played = h.form();
    h.StartGame(c.mode);
    int b = -1;
    ASSERT_TRUE(h.FramesUntil(
        [&] {
            for (int i = 0; i < 8; ++i)
                if (played.Jumper.X == played.StandingX(i) && played.Jumper.Y < played.StandingY() &&
                    played.Jumper.Y >= played.StandingY() - 5 && played.TakeoffLatch == 0 &&
                    played.Jumper.Moving == 1)
                    b = i;
            return b >= 0;
        },
        3000));
    played.SaveGame(c.mode);
    TSaveRecord rec = played.Save[c.mode];
    int other = -1;
    for (int i = 0; i < 8; ++i)
        if (i != b && CarriesTile(played, i) && other < 0)
            other = i;
    ASSERT_GE(other, 0);
    // The pick, if any, came in the frame of that step: the menu's save was in the next
    // frame's messages.
    rec.TargetBarrel = c.pick == PickAt::There ? b : c.pick == PickAt::Elsewhere ? other : -1;
    rec.PickEnabled = c.pick == PickAt::None ? 1 : 0;
    WriteBytes(ModeFile(h.dir(), c.mode), Bytes(rec));

    // The other mode's jumper has just taken off, its latch held.
    auto takeOff = [](GameHarness& g) { ASSERT_TRUE(g.FramesUntil([&] { return g->TakeoffLatch == 1; }, 200)); };
    ContinueInANewRun(h, c.mode, Way::MenuDuringPlay, nullptr, takeOff);
    if (HasFatalFailure())
        return;
    TForm1& f = h.form();
    ASSERT_EQ(f.Jumper.Moving, 1);
    ASSERT_EQ(f.Jumper.X, f.StandingX(b));
    h.sounds.clear();
    play::Draws draws;
    draws.Install();
    const uint32_t last = f.LastStepTime;
    ASSERT_TRUE(h.FramesUntil([&] { return f.LastStepTime != last; }, 10));

    EXPECT_EQ(f.JumpFrom, b);
    auto sounded = [&](int sound) { return std::count(h.sounds.begin(), h.sounds.end(), sound) == 1; };
    EXPECT_TRUE(sounded(9 + b)) << "the note of barrel " << b;
    // The next jump drawn: in the random-jump mode its step, direction and length; in the
    // one-barrel mode a direction for a pick judged.
    const std::vector<int32_t> drawn = c.mode == 1 ? std::vector<int32_t>{4, 2, 4}
                                       : c.pick == PickAt::None ? std::vector<int32_t>{}
                                                                : std::vector<int32_t>{2};
    EXPECT_EQ(draws.asked, drawn);
    EXPECT_EQ(f.TargetBarrel, -1);
    switch (c.pick) {
    case PickAt::There:
        EXPECT_EQ(f.Tile[b].Moving, 1);
        EXPECT_TRUE(sounded(3));
        break;
    case PickAt::Elsewhere:
        EXPECT_EQ(f.Misses, rec.Misses + 1);
        EXPECT_TRUE(sounded(4));
        break;
    case PickAt::None:
        if (c.mode == 1) {
            EXPECT_EQ(f.Jumps, rec.Jumps + 1);
        }
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Continue, SavedOnTheLandingStep,
                         testing::Values(LandingStepCase{"mode0_pickThere", 0, PickAt::There},
                                         LandingStepCase{"mode0_pickElsewhere", 0, PickAt::Elsewhere},
                                         LandingStepCase{"mode1_pickThere", 1, PickAt::There},
                                         LandingStepCase{"mode1_pickElsewhere", 1, PickAt::Elsewhere},
                                         LandingStepCase{"mode1_picking", 1, PickAt::None}),
                         [](const auto& info) { return std::string(info.param.name); });
