#pragma once
// What a player could tell apart of the main window: the whole game state, the textures,
// the buttons, gauges and menu items. Tests take one before and after an action and
// compare them field by field, so that a failure names what changed.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace snap {

template <typename T>
bool Same(const T& a, const T& b)
{
    if constexpr (std::is_array_v<T>) {
        for (size_t i = 0; i < std::extent_v<T>; ++i)
            if (!Same(a[i], b[i]))
                return false;
        return true;
    } else if constexpr (std::is_same_v<T, TSprite> || std::is_same_v<T, TApple> ||
                         std::is_same_v<T, TAnswerSlot> || std::is_same_v<T, TSaveRecord>) {
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    } else {
        return a == b;
    }
}

// Every field of the game state, by name.
#define SNAP_STATE_FIELDS(X)                                                                                       \
    X(AppDir) X(UsedBuiltin) X(UsedBuiltinCount) X(UserIdioms) X(UserMeanings) X(UserReadings) X(UsedUser)         \
    X(UserCount) X(UsedUserCount) X(CurIdiom) X(CurMeaning) X(CurReading) X(CurSrcIdx) X(MeaningLine) X(Mode)      \
    X(Solved) X(Wrong) X(Score) X(BestScore) X(RoundScore) X(Misses) X(ConsecWrong) X(Perfects) X(Jumps)           \
    X(AppleCount) X(ForcedBarrel) X(ScoreAt) X(WrongAt) X(ApplesAt) X(Waiting) X(Paused) X(GameOver) X(Cleared)   \
    X(SavedFlag) X(PickEnabled) X(RoundOver) X(HintUsed) X(Bonus) X(BonusTile) X(TargetBarrel) X(PickTime)        \
    X(Countdown) X(AnsCount) X(AnsBarrel) X(AnsCheckDone) X(ShowMeaning) X(ShowReading) X(IdiomDone) X(Jumper)    \
    X(JumperAlpha) X(StepInterval) X(LastStepTime) X(JumpFrom) X(JumpTo) X(JumpLen) X(TakeoffLatch)              \
    X(FadeEndTime) X(Barrel) X(Tile) X(TileChar) X(AnsSlot) X(Apple) X(StartTime) X(LastFrameTime) X(ShowBanner)  \
    X(ShowMsg1) X(ShowMsg2) X(ShowCountdown) X(RecordVisible) X(NewRecord) X(RecordBlinkTime) X(PerfectBlink)     \
    X(PerfectBlinkOn) X(PerfectBlinkTime) X(RoundEndTime) X(SavedTileVisible) X(SavedShowMeaning) X(Save)         \
    X(Mp3Info) X(RoundAbandoned) X(TalkWnd)

// The fields a saved record holds, and what loading derives from them.
#define SNAP_GAME_FIELDS(X)                                                                                        \
    X(Jumper) X(StepInterval) X(Tile) X(CurSrcIdx) X(CurIdiom) X(CurMeaning) X(CurReading) X(MeaningLine)          \
    X(TileChar) X(UsedBuiltin) X(UsedBuiltinCount) X(PickEnabled) X(TargetBarrel) X(AnsCount) X(AnsBarrel)         \
    X(AnsCheckDone) X(ShowMeaning) X(ShowReading) X(IdiomDone) X(Solved) X(Wrong) X(WrongAt) X(Score) X(ScoreAt)   \
    X(RoundScore) X(BestScore) X(RoundOver) X(ConsecWrong) X(Misses) X(HintUsed) X(GameOver) X(Bonus)              \
    X(BonusTile) X(Paused) X(SavedTileVisible) X(SavedShowMeaning) X(Mode) X(Perfects)

#define SNAP_MODE1_FIELDS(X) X(Jumps) X(Apple) X(AppleCount) X(ForcedBarrel) X(ApplesAt)

inline std::vector<std::string> Differences(const TGameState& a, const TGameState& b)
{
    std::vector<std::string> out;
#define SNAP_CMP(f)                                                                                                \
    if (!Same(a.f, b.f))                                                                                           \
        out.push_back(#f);
    SNAP_STATE_FIELDS(SNAP_CMP)
#undef SNAP_CMP
    return out;
}

inline std::string Joined(const std::vector<std::string>& names)
{
    std::string s;
    for (const std::string& n : names)
        s += (s.empty() ? "" : ", ") + n;
    return s;
}

inline std::string TextureKey(const TDGTexture& t)
{
    std::string s = std::to_string(t.Width) + "x" + std::to_string(t.Height) + ":";
    s.append(reinterpret_cast<const char*>(t.Pixels().data()), t.Pixels().size() * sizeof(uint32_t));
    return s;
}

// The controls and textures, each with a printable name.
inline std::map<std::string, std::string> Look(TForm1& f)
{
    std::map<std::string, std::string> m;
    auto button = [&](const char* name, const TBitBtn& b) {
        m[name] = b.Caption().toStdString() + (b.Enabled() ? " enabled " : " disabled ") +
                  std::to_string(b.FontColor());
    };
    button("BtnLeft", *f.BtnLeft);
    button("BtnRight", *f.BtnRight);
    button("BtnHint", *f.BtnHint);
    button("BtnCancel", *f.BtnCancel);
    button("BtnPause", *f.BtnPause);
    auto gauge = [&](const char* name, const TProgressBar& g) {
        m[name] = std::to_string(g.Position()) + "/" + std::to_string(g.Max()) + (g.Visible() ? " shown" : " hidden");
    };
    gauge("ProgressBarMissCount", *f.ProgressBarMissCount);
    gauge("ProgressBarRenzokuFuseikai", *f.ProgressBarRenzokuFuseikai);
    gauge("PBRenzokuPerfectClickCount", *f.PBRenzokuPerfectClickCount);
    gauge("PBJumpCount", *f.PBJumpCount);
    auto item = [&](const char* name, const TMenuItem& i) {
        m[name] = std::string(i.Checked() ? "checked " : "") + (i.Enabled() ? "enabled" : "disabled");
    };
    item("MenuMode0", *f.MenuMode0);
    item("MenuMode1", *f.MenuMode1);
    item("MenuTalk", *f.MenuTalk);
    item("S2", *f.S2);
    item("G1", *f.G1);
    m["Cursor"] = std::to_string(f.Cursor());
#define SNAP_TEX(t) m[#t] = TextureKey(f.t);
    SNAP_TEX(AppleCountTex) SNAP_TEX(MsgBack1Tex) SNAP_TEX(MsgBack2Tex) SNAP_TEX(SolvedTex) SNAP_TEX(WrongTex)
    SNAP_TEX(ScoreTex) SNAP_TEX(BestTex) SNAP_TEX(BannerTex) SNAP_TEX(Msg1Tex) SNAP_TEX(Msg2Tex) SNAP_TEX(MissTex)
    SNAP_TEX(ConsecWrongTex) SNAP_TEX(PerfectTex) SNAP_TEX(CountdownTex) SNAP_TEX(JumpsTex)
#undef SNAP_TEX
    for (int i = 0; i < 8; ++i)
        m["TileTex" + std::to_string(i)] = TextureKey(f.TileTex[i]);
    for (int i = 0; i < 4; ++i)
        m["MeaningTex" + std::to_string(i)] = TextureKey(f.MeaningTex[i]);
    for (int i = 0; i < 2; ++i)
        m["ReadingTex" + std::to_string(i)] = TextureKey(f.ReadingTex[i]);
    return m;
}

inline std::vector<std::string> Differences(const std::map<std::string, std::string>& a,
                                            const std::map<std::string, std::string>& b)
{
    std::vector<std::string> out;
    for (const auto& [name, value] : a) {
        auto it = b.find(name);
        if (it == b.end() || it->second != value)
            out.push_back(name);
    }
    return out;
}

// The state, the look, and what was played and asked, at one moment.
struct Snapshot {
    TGameState state;
    std::map<std::string, std::string> look;
    size_t sounds = 0, music = 0, asked = 0, told = 0, speech = 0;
    int presents = 0;
};

inline Snapshot Take(GameHarness& h)
{
    return Snapshot{static_cast<const TGameState&>(h.form()),
                    Look(h.form()),
                    h.sounds.size(),
                    h.music.size(),
                    h.dialogs.asked.size(),
                    h.dialogs.told.size(),
                    h.launcher.commands.size(),
                    h->DG.PresentCount()};
}

// Expects nothing of the window to have changed since the snapshot, but for the state
// fields named in `except` (and the controls and textures, unless withLook).
inline void ExpectUnchanged(GameHarness& h, const Snapshot& before, const std::vector<std::string>& except = {},
                            bool withLook = true)
{
    std::vector<std::string> changed;
    for (const std::string& name : Differences(before.state, static_cast<const TGameState&>(h.form())))
        if (std::find(except.begin(), except.end(), name) == except.end())
            changed.push_back(name);
    EXPECT_TRUE(changed.empty()) << "state changed: " << Joined(changed);
    if (withLook) {
        const auto look = Differences(before.look, Look(h.form()));
        EXPECT_TRUE(look.empty()) << "look changed: " << Joined(look);
    }
    EXPECT_EQ(h.sounds.size(), before.sounds);
    EXPECT_EQ(h.music.size(), before.music);
    EXPECT_EQ(h.launcher.commands.size(), before.speech);
    EXPECT_EQ(h->DG.PresentCount(), before.presents);
}

// A texture holding text as the game renders it, for comparison.
inline TDGTexture Rendered(TForm1& f, const QString& text, TSXTextWriter& writer, bool backdrop = false)
{
    TDGTexture t, back;
    f.RenderTextTexture(t, backdrop ? &back : TForm1::NoBackTex, ToAnsi(text), writer);
    return t;
}

inline bool Shows(const TDGTexture& t, TForm1& f, const QString& text, TSXTextWriter& writer)
{
    return TextureKey(t) == TextureKey(Rendered(f, text, writer));
}

// A record as the game could have written it, with a value of its own in every field.
inline TSaveRecord MakeRecord(const TForm1& f, int mode)
{
    TSaveRecord r{};
    r.Jumper.X = f.StandingX(5);
    r.Jumper.Y = 17;
    r.Jumper.VX = -2;
    r.Jumper.Visible = 1;
    r.Jumper.Moving = 0;
    r.Jumper.DirLeft = 1;
    r.StepInterval = 33;
    // Barrel b carries character AnsIdx[b]; tile 1 lies in the first answer place and
    // tile 4 flies to the second.
    const int32_t ansIdx[8] = {5, 0, 7, 2, 1, 6, 3, 4};
    for (int b = 0; b < 8; ++b) {
        TSprite& t = r.Tile[b];
        t.X = f.Barrel[b].X + 3 + b;
        t.Y = f.Barrel[b].Y + 2 + b;
        t.Visible = b == 6 ? 0 : 1;
        t.AnsIdx = ansIdx[b];
    }
    r.Tile[1].X = f.AnsSlot[0].X;
    r.Tile[1].Y = f.AnsSlot[0].Y;
    r.Tile[4].X = 180;
    r.Tile[4].Y = 190;
    r.Tile[4].VX = -3;
    r.Tile[4].VY = -6;
    r.Tile[4].Moving = 1;
    r.CurSrcIdx[0] = 12;
    r.CurSrcIdx[1] = 140;
    for (int i : {3, 12, 99, 140})
        r.UsedBuiltin[i] = 1;
    r.UsedBuiltinCount = 4;
    r.PickEnabled = 1;
    r.TargetBarrel = 6;
    r.AnsCount = 1;
    r.AnsBarrel[0] = 1;
    r.AnsBarrel[1] = 4;
    r.AnsBarrel[2] = 7;
    r.AnsBarrel[3] = 2;
    r.AnsCheckDone = 1;
    r.ShowMeaning[0] = 1;
    r.ShowReading[1] = 1;
    r.IdiomDone[1] = 1;
    r.Solved = 17;
    r.Wrong = 6;
    r.WrongAt[1] = 4;
    r.WrongAt[2] = 9;
    r.Score = 12345;
    r.ScoreAt[1] = 6000;
    r.ScoreAt[2] = 11000;
    r.RoundScore = 870;
    r.BestScore = 54321;
    r.RoundOver = 1;
    r.ConsecWrong = 2;
    r.Misses = 3;
    r.HintUsed = 1;
    r.Bonus = 1;
    r.BonusTile = 5;
    r.Paused = 1;
    const uint8_t visible[8] = {1, 0, 1, 1, 0, 1, 0, 1};
    std::memcpy(r.SavedTileVisible, visible, 8);
    r.SavedShowMeaning[1] = 1;
    r.Mode = mode;
    r.Jumps = 9;
    r.Perfects = -1;
    for (int i = 0; i < 10; ++i) {
        r.Apple[i].X = 10 + i;
        r.Apple[i].Y = 300 + i;
        r.Apple[i].BarrelIdx = i == 3 ? 2 : -1;
        r.Apple[i].Active = i < 4 ? 1 : 0;
    }
    r.AppleCount = 4;
    r.ForcedBarrel = 2;
    r.ApplesAt[0] = 5;
    r.ApplesAt[1] = 7;
    r.ApplesAt[2] = 3;
    return r;
}

} // namespace snap

namespace drive {

// The first barrel that carries its tile, other than `notThis`.
inline int BarrelWithTile(const TForm1& f, int notThis = -1)
{
    for (int i = 0; i < 8; ++i)
        if (i != notThis && f.Tile[i].Y > f.Barrel[i].Y)
            return i;
    return -1;
}

// A left press on barrel b, half a second after the last pick.
inline void Pick(GameHarness& h, int b)
{
    h->PickTime = h.clock.now - 1000;
    h.PointAt(h.BarrelPoint(b));
    h.SetButtons(true, false);
    h.Frame();
    h.SetButtons(false, false);
}

// Picks the barrel the jumper is flying to, once it carries its tile; -1 when that did not
// happen. The pick lands with the jumper.
inline int PickWhereItLands(GameHarness& h)
{
    TForm1& f = h.form();
    int target = -1;
    const bool ready = h.FramesUntil([&] {
        if (!(f.PickEnabled == 1 && f.Jumper.Moving == 1 && f.Jumper.Y < f.StandingY() - 20))
            return false;
        target = ((f.JumpTo % 8) + 8) % 8;
        return f.Tile[target].Y > f.Barrel[target].Y;
    });
    if (!ready)
        return -1;
    Pick(h, target);
    return f.TargetBarrel == target ? target : -1;
}

// Collects one tile: picked where the jumper lands, flown to its answer place.
inline bool CollectOne(GameHarness& h)
{
    TForm1& f = h.form();
    const int before = f.AnsCount;
    if (PickWhereItLands(h) < 0)
        return false;
    return h.FramesUntil([&] { return f.AnsCount == before + 1; }, 2000);
}

// The barrel whose tile holds character p of question k.
inline int BarrelOf(const TForm1& f, int k, int p)
{
    for (int b = 0; b < 8; ++b)
        if (f.Tile[b].AnsIdx == 4 * k + p)
            return b;
    return -1;
}

// Question k's four tiles stand in the answer places, to be judged in the next frame.
inline void AnswerNextFrame(TForm1& f, int k, bool right = true)
{
    for (int p = 0; p < 4; ++p)
        f.AnsBarrel[p] = BarrelOf(f, k, right ? p : 3 - p);
    f.AnsCount = 4;
    f.AnsCheckDone = 0;
}

} // namespace drive

// Readable failure messages for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
