// Seeds for the saved-game fuzz target: games the game itself saved, in situations that
// reach different parts of loading and play.   usage: savegame_fuzz_seeds <folder>
#include "fuzz_game.h"

#include <QFile>
#include <cstdio>
#include <functional>

namespace {

// Picks the barrel the jumper flies to, once it carries its tile; -1 when none came.
int PickWhereItLands(GameHarness& h)
{
    TForm1& f = h.form();
    int target = -1;
    // The predicate also records the barrel, rewriting target on every frame that passes its first
    // test, so target means something only when ready is true.
    const bool ready = h.FramesUntil([&] {
        if (!(f.PickEnabled == 1 && f.Jumper.Moving == 1 && f.Jumper.Y < f.StandingY() - 20))
            return false;
        // The remainder keeps the sign of JumpTo, so adding 8 and reducing again gives 0 to 7: -1
        // becomes 7 and 9 becomes 1.
        target = ((f.JumpTo % 8) + 8) % 8;
        return f.Tile[target].Y > f.Barrel[target].Y;
    });
    if (!ready)
        return -1;
    // Puts PickTime 1000 behind the harness clock, so the single frame with the button down sees
    // at least that much time gone since it.
    f.PickTime = h.clock.now - 1000;
    h.PointAt(h.BarrelPoint(target));
    h.SetButtons(true, false);
    h.Frame();
    h.SetButtons(false, false);
    // TargetBarrel shows whether the game took the pick; a press it ignored counts as a failure.
    return f.TargetBarrel == target ? target : -1;
}

bool CollectOne(GameHarness& h)
{
    // Read before the pick, because the frames run from there on can already raise AnsCount.
    const int before = h->AnsCount;
    return PickWhereItLands(h) >= 0 && h.FramesUntil([&] { return h->AnsCount == before + 1; }, 2000);
}

bool Write(const std::string& path, const std::string& bytes)
{
    QFile out(QString::fromStdString(path));
    // WriteOnly truncates, so a second run replaces old seeds. The folder must exist already, as
    // QFile does not create it.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Bit 0 of selector stays clear in the table, since main puts the mode there.
struct Seed {
    const char* name;
    int mode;
    uint8_t selector;  // beside the mode bit
    std::function<void(GameHarness&)> play;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // Has to come before the first GameHarness, as Qt widgets need a QApplication.
    fuzzgame::App(argv[0]);
    const std::string dir = std::string(argv[1]) + "/";
    const Seed seeds[] = {
        {"mode1_paused", 1, 0x40, [](GameHarness& h) { CollectOne(h), h->G1Click(); }},
        {"mode0_paused", 0, 0x40, [](GameHarness& h) { CollectOne(h), h->G1Click(); }},
        {"mode1_pick_pending", 1, 0x02 | (3 << 3),
         [](GameHarness& h) { CollectOne(h), PickWhereItLands(h), h.Frames(2); }},
        {"mode0_pick_pending", 0, 0x02 | (5 << 3), [](GameHarness& h) { PickWhereItLands(h); }},
        {"mode1_apple_laid", 1, 0x04 | (6 << 3),
         [](GameHarness& h) {
             // The selector names barrel 6 too, so Run points at the same one after loading.
             h.PointAt(h.BarrelPoint(6));
             h.SetButtons(false, true);
             h.Frame();
             h.SetButtons(false, false);
         }},
        {"mode1_flying", 1, 0,
         [](GameHarness& h) {
             // May be -1, which must not be used to index Tile.
             const int b = PickWhereItLands(h);
             if (b >= 0)
                 h.FramesUntil([&] { return h->Tile[b].Moving == 1; }, 2000);
             h.Frames(3);
         }},
        {"mode0_game_over", 0, 0x80,
         [](GameHarness& h) {
             h->ConsecWrong = 4;
             h->BtnCancelClick();
         }},
        {"mode1_late_stage_user_idiom", 1, 0x40,
         [](GameHarness& h) {
             h->Solved = 24;
             // -1 marks the question as the player's own idiom.
             h->CurSrcIdx[1] = -1;
             CollectOne(h);
             CollectOne(h);
             h->G1Click();
         }},
        {"mode0_late_stage", 0, 0x80 | 0x02,
         [](GameHarness& h) {
             // No frame runs after these assignments, so SaveGame meets the values as set.
             h->Solved = 21;
             h->Misses = 6;
             h->Bonus = 1;
             h->BonusTile = 2;
         }},
    };
    for (const Seed& s : seeds) {
        GameHarness h;
        h.StartGame(s.mode);
        s.play(h);
        // A play step reports no failure: if a pick never came, the state reached so far is still
        // saved as the seed.
        h->SaveGame(s.mode);
        QFile saved(QString::fromStdString(h.dir() + "Data/Mode" + std::to_string(s.mode) + ".dat"));
        if (!saved.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "no saved game for %s\n", s.name);
            return 1;
        }
        const std::string file = saved.readAll().toStdString();
        // For mode1_pick_pending, 0x02 | 0x18 | 1 is 0x1B, which Run reads as mode 1, the first
        // button held and barrel 3.
        const uint8_t selector = uint8_t(s.selector | s.mode);
        if (!Write(dir + s.name, fuzzgame::Input(selector, file)))
            return 1;
        // The same file cut short, and with bytes past its record: both load as far as they go.
        if (s.mode == 1 && s.selector == 0x40 &&
            !(Write(dir + s.name + "_short", fuzzgame::Input(selector, file.substr(0, 300))) &&
              Write(dir + s.name + "_long", fuzzgame::Input(selector, file + std::string(100, '\x7f')))))
            return 1;
    }
    // An empty file, and no file at all.
    if (!Write(dir + "mode0_empty_file", fuzzgame::Input(0, "")) || !Write(dir + "no_file", ""))
        return 1;
    return 0;
}
