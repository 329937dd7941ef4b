#pragma once
// The sizes of the pictures, worked out from what the game does with them: the row of
// barrels, the tiles that sit on the barrels and the jumper's arcs.

struct TileSize {
    int Width = 0, Height = 0;
};

struct PictureSizes {
    int BarrelWidth = 0, BarrelHeight = 0;
    int JumperWidth = 0, JumperHeight = 0;
};

// What the game's layout holds fixed.
inline constexpr int ClientWidth = 560;
inline constexpr int BarrelTop = 280;
// The jumper is drawn for this height; its picture is made as near to it as the arcs allow.
inline constexpr int PreferredJumperHeight = 100;

// The largest tile that the tile writer's font makes of common kanji and kana, measured
// with the game's own text code. Needs a QGuiApplication.
TileSize MeasureLargestTile();

// A jump of jumpLen barrels as the game's step ticks make it, from a take-off to the next.
struct JumpCourse {
    int LandsOn = -1;    // barrels on from the start, of the next take-off; -1 when none came
    int StepsBelow = 0;  // steps below the standing height, where the jumper is not drawn
    int StepsJudged = 0; // steps in the air at the standing height with the latch held, which
                         // the game judges as landings
};
JumpCourse StepJump(int barrelWidth, int jumperHeight, int jumpLen);

// Jumps of every length land on their barrel, the jumper is drawn all the way and each
// landing is judged once, on its barrel.
bool JumperFitsArcs(int barrelWidth, int jumperHeight);
// The tallest jumper up to the preferred height that fits; throws std::runtime_error when
// none does.
int ChooseJumperHeight(int barrelWidth);

// Sizes for the tile measured; throws std::runtime_error when no barrel fits the row.
PictureSizes ChooseSizes(const TileSize& tile);
