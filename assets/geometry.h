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
inline constexpr int BarrelGap = 20;
inline constexpr int ApexTop = 10;

// The largest tile that the tile writer's font makes of common kanji and kana, measured
// with the game's own text code. Needs a QGuiApplication.
TileSize MeasureLargestTile();

// Y of the jumper's top at the far end of a jump of jumpLen barrels: the arc's height
// where the jumper comes down on the next barrel.
int ArcYAtLanding(int barrelWidth, int jumpLen);

// The smallest jumper height whose arcs of every length come down into the take-off
// window (at most 5 pixels above the standing height).
int MinJumperHeight(int barrelWidth);

// Sizes for the tile measured; throws std::runtime_error when no barrel fits the row.
PictureSizes ChooseSizes(const TileSize& tile);
