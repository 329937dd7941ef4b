#pragma once
// The game's records. Their byte layout is part of the saved-game file.
#include <cstddef>
#include <cstdint>

struct TSprite {
    int32_t X = 0, Y = 0, VX = 0, VY = 0;
    uint8_t Visible = 0, Moving = 0;
    uint8_t Reserved[2] = {0, 0};
    int32_t DirLeft = 0, AnsIdx = 0;
};
static_assert(sizeof(TSprite) == 28);

struct TApple {
    int32_t X = 0, Y = 0, BarrelIdx = 0;
    uint8_t Active = 0;
    uint8_t Reserved[3] = {0, 0, 0};
};
static_assert(sizeof(TApple) == 16);

struct TAnswerSlot {
    int32_t X = 0, Y = 0;
};

constexpr int kBuiltinCount = 170;

// One mode's saved game: the 744-byte image of "Data/Mode<n>.dat", byte for byte. Every
// 32-bit field lies on a multiple of 4, so the record keeps the alignment of its integers:
// references to its fields and sprites are then aligned wherever the record is.
#pragma pack(push, 1)
struct alignas(4) TSaveRecord {
    TSprite Jumper;
    int32_t StepInterval;
    TSprite Tile[8];
    int32_t CurSrcIdx[2];
    uint8_t UsedBuiltin[kBuiltinCount];
    uint8_t Reserved434[2];
    int32_t UsedBuiltinCount;
    uint8_t PickEnabled;
    uint8_t Reserved441[3];
    int32_t TargetBarrel;
    int32_t AnsCount;
    int32_t AnsBarrel[4];
    uint8_t AnsCheckDone;
    uint8_t ShowMeaning[2];
    uint8_t ShowReading[2];
    uint8_t IdiomDone[2];
    uint8_t Reserved475;
    int32_t Solved;
    int32_t Wrong;
    int32_t WrongAt[3];
    int32_t Score;
    int32_t ScoreAt[3];
    int32_t RoundScore;
    int32_t BestScore;
    uint8_t RoundOver;
    uint8_t Reserved521[3];
    int32_t ConsecWrong;
    int32_t Misses;
    uint8_t HintUsed;
    uint8_t GameOver;
    uint8_t Cleared;
    uint8_t Bonus;
    int32_t BonusTile;
    uint8_t Paused;
    uint8_t SavedTileVisible[8];
    uint8_t SavedShowMeaning[2];
    uint8_t Reserved551;
    int32_t Mode;
    int32_t Jumps;
    int32_t Perfects;
    TApple Apple[10];
    int32_t AppleCount;
    int32_t ForcedBarrel;
    int32_t ApplesAt[3];
};
#pragma pack(pop)
static_assert(sizeof(TSaveRecord) == 744);
static_assert(alignof(TSaveRecord) == 4);
static_assert(offsetof(TSaveRecord, CurSrcIdx) == 256);
static_assert(offsetof(TSaveRecord, UsedBuiltinCount) == 436);
static_assert(offsetof(TSaveRecord, TargetBarrel) == 444);
static_assert(offsetof(TSaveRecord, AnsCheckDone) == 468);
static_assert(offsetof(TSaveRecord, Solved) == 476);
static_assert(offsetof(TSaveRecord, BestScore) == 516);
static_assert(offsetof(TSaveRecord, RoundOver) == 520);
static_assert(offsetof(TSaveRecord, HintUsed) == 532);
static_assert(offsetof(TSaveRecord, BonusTile) == 536);
static_assert(offsetof(TSaveRecord, Paused) == 540);
static_assert(offsetof(TSaveRecord, Mode) == 552);
static_assert(offsetof(TSaveRecord, Apple) == 564);
static_assert(offsetof(TSaveRecord, AppleCount) == 724);
static_assert(offsetof(TSaveRecord, ApplesAt) == 732);
