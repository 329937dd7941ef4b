#pragma once
// The game state: everything the main window knows of the game in play. Each window owns
// its own, so that a new window, as every test makes, starts a fresh game.
#include "texttable.h"
#include "types.h"

#include <QString>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct TGameState {
    std::string AppDir;

    // Idiom tables: the built-in rows and the player's own.
    QString Idioms[kBuiltinCount], Meanings[kBuiltinCount], Readings[kBuiltinCount];
    uint8_t UsedBuiltin[kBuiltinCount] = {};
    int32_t UsedBuiltinCount = 0;
    TTextTable UserIdioms, UserMeanings, UserReadings;
    std::vector<uint8_t> UsedUser;
    int32_t UserCount = 0;
    int32_t UsedUserCount = 0;

    // The round's two idioms.
    QString CurIdiom[2], CurMeaning[2], CurReading[2];
    int32_t CurSrcIdx[2] = {0, 0};
    QString MeaningLine[4];

    int32_t Mode = 0;
    int32_t Solved = 0, Wrong = 0, Score = 0, BestScore = 0, RoundScore = 0;
    int32_t Misses = 0, ConsecWrong = 0, Perfects = 0, Jumps = 0;
    int32_t AppleCount = 0, ForcedBarrel = 0;
    int32_t ScoreAt[3] = {}, WrongAt[3] = {}, ApplesAt[3] = {};

    uint8_t Waiting = 0, Paused = 0, GameOver = 0, Cleared = 0, SavedFlag = 0;
    uint8_t PickEnabled = 0, RoundOver = 0, HintUsed = 0, Bonus = 0;
    int32_t BonusTile = 0;
    int32_t TargetBarrel = 0;
    uint32_t PickTime = 0;
    int32_t Countdown = 0;
    int32_t AnsCount = 0;
    int32_t AnsBarrel[4] = {};
    uint8_t AnsCheckDone = 0;
    uint8_t ShowMeaning[2] = {}, ShowReading[2] = {}, IdiomDone[2] = {};

    // The jumper.
    TSprite Jumper;
    int32_t JumperAlpha = 0;
    int32_t StepInterval = 0;
    uint32_t LastStepTime = 0;
    int32_t JumpFrom = 0, JumpTo = 0, JumpLen = 0;
    uint8_t TakeoffLatch = 0;
    uint32_t FadeEndTime = 0;

    TSprite Barrel[8];
    TSprite Tile[8];
    QString TileChar[8];
    TAnswerSlot AnsSlot[4];
    TApple Apple[10];

    uint32_t StartTime = 0, LastFrameTime = 0;
    uint8_t ShowBanner = 0, ShowMsg1 = 0, ShowMsg2 = 0, ShowCountdown = 0;
    uint8_t RecordVisible = 0, NewRecord = 0;
    uint32_t RecordBlinkTime = 0;
    uint8_t PerfectBlink = 0, PerfectBlinkOn = 0;
    uint32_t PerfectBlinkTime = 0;
    uint32_t RoundEndTime = 0;
    uint8_t SavedTileVisible[8] = {};
    uint8_t SavedShowMeaning[2] = {};

    TSaveRecord Save[2] = {};
    uint8_t Mp3Info[272] = {};

    // Ours: the round was given up (cancel) or the game is over, so a tile still flying only
    // lands, and nothing more is judged until the next round starts.
    uint8_t RoundAbandoned = 0;

    // The speech program found at start-up; 0 when none.
    pid_t TalkWnd = 0;
};
