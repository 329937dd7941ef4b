// Saving the game of the current mode, loading a saved one, and the close question.
#include "form1.h"

#include "appdir.h"
#include "dialogs.h"
#include "filetext.h"
#include "folderlock.h"
#include "inifile.h"
#include "readfile.h"
#include "replacefile.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

namespace {

const QString kDefaultIdiom = QStringLiteral("餃子定食");
const QString kDefaultMeaning = QStringLiteral("食堂のメニューの一つ");
const QString kDefaultReading = QStringLiteral("ぎょうざていしょく");

QString SaveQuestion(int32_t mode)
{
    return QStringLiteral("ゲームを保存しますか？") + QChar('\r') + QStringLiteral("以前の") +
           (mode == 0 ? QStringLiteral("「1樽ずつジャンプ」") : QStringLiteral("「気まぐれジャンプ」")) +
           QStringLiteral("のデータは破棄されます。");
}

bool In(int32_t v, int32_t lo, int32_t hi) { return lo <= v && v <= hi; }

bool Flag(uint8_t f) { return f <= 1; }

template <size_t N>
bool Flags(const uint8_t (&f)[N])
{
    for (uint8_t b : f)
        if (!Flag(b))
            return false;
    return true;
}

// Positions stay well inside this, so that no step along an arc or a flight can overflow.
constexpr int32_t kFar = 10000;

bool ValidSprite(const TSprite& s)
{
    return In(s.X, -kFar, kFar) && In(s.Y, -kFar, kFar) && In(s.VX, -kFar, kFar) && In(s.VY, -kFar, kFar) &&
           Flag(s.Visible) && Flag(s.Moving);
}

// Collected tiles rise to the answer places at Y 30; the game's own flights take about 40
// frames from the barrels.
constexpr int32_t kAnswerY = 30;
constexpr int32_t kFlightFrames = 64;

// A save with the player's idioms replaces tuika.ini first, then the record, whose
// replacement commits the two. In between, the undo file holds what tuika.ini held, so that
// a save whose record never reached its file can be undone: the mode's digit, '1' or '0'
// for whether tuika.ini was there, the record that commits the save, then the old bytes.
constexpr size_t kUndoHead = 2 + sizeof(TSaveRecord);

std::string UndoBytes(int32_t mode, const TSaveRecord& record, const std::optional<std::string>& iniBefore)
{
    std::string bytes{char('0' + mode), iniBefore ? '1' : '0'};
    bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
    return bytes + iniBefore.value_or(std::string());
}

// Whether the file holds exactly these bytes, nullopt: whether there is no file. No more
// is read than tells them apart.
bool Holds(const std::string& path, const std::optional<std::string_view>& bytes)
{
    std::string now;
    int e = 0;
    const bool there = ReadFileBytes(path, now, e, bytes ? bytes->size() + 1 : 0);
    return bytes ? there && now == *bytes : !there && e == ENOENT;
}

// A file that already holds what it held before is left as it is: one that may not be
// written stays in nobody's way.
bool PutBack(const std::string& path, const std::optional<std::string>& before, int* error)
{
    if (Holds(path, before))
        return true;
    return before ? ReplaceFile(path, *before, error) : RemoveFile(path, error);
}

// What a file held before a save replaced it; nullopt when there was none. Throws when it
// exists but cannot be read, as the INI writer does.
std::optional<std::string> BytesBefore(const std::string& path)
{
    std::string bytes;
    int error;
    if (ReadFileBytes(path, bytes, error))
        return bytes;
    if (error == ENOENT)
        return std::nullopt;
    throw EIniFileException(WriteFailure(path, error), error);
}

QString FileFailure(const TSaveCutShort& left)
{
    const QString file = PathForDisplay(left.file);
    switch (left.step) {
    case TSaveCutShort::TStep::Read:
        return QStringLiteral("「%1」を読み込めません。\r%2").arg(file, SystemReason(left.error));
    case TSaveCutShort::TStep::Write:
        return QStringLiteral("「%1」に書き込めません。\r%2").arg(file, SystemReason(left.error));
    case TSaveCutShort::TStep::Remove:
        break;
    }
    return QStringLiteral("「%1」を削除できません。\r%2").arg(file, SystemReason(left.error));
}

const QString kOtherCopySaving = QStringLiteral("ほかに起動しているぽむてらんが、いまゲームを保存しています。");

// The saved game stays on disk, and a new start reads it afresh, with whatever the other
// copy saved meanwhile.
const QString kContinueLater = QStringLiteral("このモードは最初から始まります。保存されたゲームを続けるには、少し待ってから、"
                                              "このゲームを保存せずにぽむてらんを終了し、起動し直してください。");

QString CannotSave(const QString& why) { return QStringLiteral("ゲームを保存できません。") + why; }

QString CannotContinue(int32_t mode, const QString& why)
{
    return QStringLiteral("「%1」に保存されたゲームを続きから始められません。").arg(QString::fromStdString(SaveFileName(mode))) +
           why;
}

} // namespace

bool ValidSaveRecord(const TSaveRecord& r, int32_t mode)
{
    // The two images, and the tables the fields index: the built-in idioms, the two
    // questions and their four characters, the barrels, tiles, answer places and apples.
    if (r.Mode != mode || !In(mode, 0, 1))
        return false;
    for (int32_t idx : r.CurSrcIdx)
        if (!In(idx, -1, kBuiltinCount - 1))
            return false;
    for (const TSprite& t : r.Tile) {
        if (!ValidSprite(t) || !In(t.AnsIdx, 0, 7))
            return false;
        // A flying tile rises to its answer place; one that took longer than the game's own
        // flights would hold the round up.
        if (t.Moving && !(t.VY < 0 && t.Y - kAnswerY < kFlightFrames * -t.VY))
            return false;
    }
    for (int32_t b : r.AnsBarrel)
        if (!In(b, 0, 7))
            return false;
    if (!In(r.TargetBarrel, -1, 7) || !In(r.AnsCount, 0, 8) || !In(r.BonusTile, 0, 7))
        return false;
    // Solved div 10 picks a checkpoint.
    if (!In(r.Solved, 0, 30))
        return false;
    // The jumper's Y is not read: loading stands it on the row. (On the step tick of a wrap
    // past an end of the row it lies far below the picture.) Its X stays where the game can
    // take it, a little past either edge: from farther it would be off the picture for long.
    const TSprite& j = r.Jumper;
    if (!In(j.X, -TForm1::kClientWidth / 4, TForm1::kClientWidth) || !In(j.VY, -kFar, kFar) ||
        !Flag(j.Visible) || !Flag(j.Moving) || !In(j.DirLeft, 0, 1))
        return false;
    // Two pixels a tick in the direction it faces; 0 only once it stopped on the round's
    // last character, when it neither runs nor is paused.
    if (!(j.VX == (j.DirLeft ? -2 : 2) || (j.VX == 0 && !j.Moving && !r.Paused)))
        return false;
    // What rounds draw, 18 to 49 ms, or 0 in a record cut short; a longer or negative
    // interval would hold the jumper still.
    if (!(r.StepInterval == 0 || In(r.StepInterval, 18, 49)))
        return false;
    if (!Flags(r.UsedBuiltin) || !Flag(r.PickEnabled) || !Flag(r.AnsCheckDone) || !Flags(r.ShowMeaning) ||
        !Flags(r.ShowReading) || !Flags(r.IdiomDone) || !Flag(r.RoundOver) || !Flag(r.HintUsed) ||
        !Flag(r.GameOver) || !Flag(r.Bonus) || !Flag(r.Paused) || !Flags(r.SavedTileVisible) ||
        !Flags(r.SavedShowMeaning))
        return false;
    // Counters far beyond anything a game reaches would overflow as play adds to them.
    constexpr int32_t kMost = 100000000;
    for (int32_t v : {r.Score, r.RoundScore, r.BestScore, r.ScoreAt[0], r.ScoreAt[1], r.ScoreAt[2], r.Wrong,
                      r.WrongAt[0], r.WrongAt[1], r.WrongAt[2]})
        if (!In(v, 0, kMost))
            return false;
    if (!In(r.Misses, 0, 10) || !In(r.ConsecWrong, 0, 5) || !In(r.Perfects, -1, 8))
        return false;
    // The fields of mode 1 are read only from its own record.
    if (mode == 1) {
        if (!In(r.AppleCount, 0, 10) || !In(r.ForcedBarrel, -1, 7) || !In(r.Jumps, 0, 1000))
            return false;
        for (const TApple& a : r.Apple)
            if (!In(a.BarrelIdx, -1, 7) || !Flag(a.Active))
                return false;
        for (int32_t a : r.ApplesAt)
            if (!In(a, 0, 10))
                return false;
    }
    return true;
}

int32_t BestScoreOf(const TSaveRecord& r) { return In(r.BestScore, 0, 999999) ? r.BestScore : 0; }

void TForm1::S2Click()
{
    if (SavedFlag)
        return;
    if (MessageDlg(SaveQuestion(Mode), mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
        return;
    SaveGame(Mode);
    SavedFlag = 1;
}

void TForm1::SaveGame(int32_t N)
{
    // The record is built apart and taken only once its file is written, so that a save
    // that fails half-way leaves the image in memory as it was.
    TSaveRecord rec = Save[N & 1];
    rec.Jumper = Jumper;
    rec.StepInterval = StepInterval;
    std::memcpy(rec.Tile, Tile, sizeof rec.Tile);
    for (int k = 0; k < 2; ++k)
        rec.CurSrcIdx[k] = CurSrcIdx[k];
    std::memcpy(rec.UsedBuiltin, UsedBuiltin, sizeof rec.UsedBuiltin);
    rec.UsedBuiltinCount = UsedBuiltinCount;
    rec.PickEnabled = PickEnabled;
    rec.TargetBarrel = TargetBarrel;
    rec.AnsCount = AnsCount;
    std::memcpy(rec.AnsBarrel, AnsBarrel, sizeof rec.AnsBarrel);
    rec.AnsCheckDone = AnsCheckDone;
    std::memcpy(rec.ShowMeaning, ShowMeaning, 2);
    std::memcpy(rec.ShowReading, ShowReading, 2);
    std::memcpy(rec.IdiomDone, IdiomDone, 2);
    rec.Solved = Solved;
    rec.Wrong = Wrong;
    std::memcpy(rec.WrongAt, WrongAt, sizeof rec.WrongAt);
    rec.Score = Score;
    std::memcpy(rec.ScoreAt, ScoreAt, sizeof rec.ScoreAt);
    rec.RoundScore = RoundScore;
    rec.BestScore = BestScore;
    rec.RoundOver = RoundOver;
    rec.ConsecWrong = ConsecWrong;
    rec.Misses = Misses;
    rec.HintUsed = HintUsed;
    rec.GameOver = GameOver;
    rec.Cleared = Cleared;
    rec.Bonus = Bonus;
    rec.BonusTile = BonusTile;
    rec.Paused = Paused;
    std::memcpy(rec.SavedTileVisible, SavedTileVisible, sizeof rec.SavedTileVisible);
    std::memcpy(rec.SavedShowMeaning, SavedShowMeaning, sizeof rec.SavedShowMeaning);
    rec.Mode = Mode;
    rec.Perfects = Perfects;
    if (N == 1) {
        rec.Jumps = Jumps;
        rec.AppleCount = AppleCount;
        std::memcpy(rec.Apple, Apple, sizeof rec.Apple);
        rec.ForcedBarrel = ForcedBarrel;
        std::memcpy(rec.ApplesAt, ApplesAt, sizeof rec.ApplesAt);
    }
    const std::string iniPath = AppDir + kQuestionsFileName;
    const std::string undoPath = AppDir + kUndoFileName;
    const bool withIni = CurSrcIdx[0] == -1 || CurSrcIdx[1] == -1;
    // A second copy of the game saving in this folder at the same time would mix its two
    // files with these.
    const FolderLock lock(AppDir + "Data", kSavePatienceMs);
    if (lock.Busy())
        throw std::runtime_error(CannotSave(kOtherCopySaving + QStringLiteral("少し待ってから、もう一度保存してください。"))
                                     .toStdString());
    // A save cut short is finished first: the files this one keeps, and the record it
    // replaces, must be those that go together.
    if (const TSaveCutShort left = FinishSaveCutShort(AppDir); left.error != 0)
        throw std::runtime_error(CannotSave(FileFailure(left)).toStdString());
    // The texts of user idioms go to tuika.ini in one replacement, before the record. Until
    // the record is written, the undo file keeps what tuika.ini held: a save that fails, or
    // is killed, before then changes no file.
    std::optional<std::string> iniBefore;
    if (withIni) {
        int error = 0;
        iniBefore = BytesBefore(iniPath);
        if (!ReplaceFile(undoPath, UndoBytes(N, rec, iniBefore), &error)) {
            // Any undo file there was went just now: what is there is this one's.
            RemoveFile(undoPath);
            throw EIniFileException(WriteFailure(undoPath, error), error);
        }
        std::vector<TIniValue> values;
        for (int k = 0; k < 2; ++k) {
            if (CurSrcIdx[k] != -1)
                continue;
            const std::string section = std::to_string(k);
            values.push_back({section, "Jukugo", ToAnsi(CurIdiom[k])});
            values.push_back({section, "Imi", ToAnsi(CurMeaning[k])});
            values.push_back({section, "Yomi", ToAnsi(CurReading[k])});
        }
        try {
            TIniFile(iniPath).WriteValues(values);
        } catch (const EIniFileException&) {
            // A replacement whose folder could not be synced did replace tuika.ini: it
            // goes back. What cannot go back now, the undo file keeps for the next try.
            if (PutBack(iniPath, iniBefore, nullptr))
                RemoveFile(undoPath);
            throw;
        }
    }
    QString reason;
    if (!WriteSaveFile(N, rec, &reason)) {
        // A record whose folder could not be synced is in its file all the same: that save
        // has happened, though it may not outlast a power cut, and the image goes with it.
        const bool happened =
            Holds(AppDir + SaveFileName(N), std::string_view(reinterpret_cast<const char*>(&rec), sizeof rec));
        if (happened)
            Save[N & 1] = rec;
        // Otherwise tuika.ini goes back, or, should it not go back now, the undo file
        // stays for the next try.
        if (withIni && (happened || PutBack(iniPath, iniBefore, nullptr)))
            RemoveFile(undoPath);
        throw std::runtime_error((QStringLiteral("ファイル ") + PathForDisplay(AppDir + SaveFileName(N)) +
                                  QStringLiteral(" を作成できません。") + reason)
                                     .toStdString());
    }
    // The save has happened; an undo file that stays is finished by whoever comes next.
    if (withIni)
        RemoveFile(undoPath);
    Save[N & 1] = rec;
}

bool TForm1::WriteRecord(int32_t mode, const TSaveRecord& record, QString* error)
{
    const FolderLock lock(AppDir + "Data", kSavePatienceMs);
    if (lock.Busy()) {
        *error = kOtherCopySaving;
        return false;
    }
    // Left behind, a save cut short would later put its old tuika.ini under this record.
    if (const TSaveCutShort left = FinishSaveCutShort(AppDir); left.error != 0) {
        *error = FileFailure(left);
        return false;
    }
    return WriteSaveFile(mode, record, error);
}

std::string SaveFileName(int32_t mode) { return "Data/Mode" + std::to_string(mode) + ".dat"; }

TSaveCutShort FinishSaveCutShort(const std::string& appDir)
{
    using TStep = TSaveCutShort::TStep;
    TSaveCutShort left;
    const auto failed = [&left](TStep step, std::string file, int error) {
        left.step = step;
        left.file = std::move(file);
        left.error = error;
        return left;
    };
    std::string undo;
    int e = 0;
    if (!ReadFileBytes(appDir + kUndoFileName, undo, e))
        return e == ENOENT ? left : failed(TStep::Read, kUndoFileName, e);
    const char mode = undo.size() >= kUndoHead ? undo[0] : 0;
    const char hadIni = undo.size() >= kUndoHead ? undo[1] : 0;
    // The game writes its undo files whole; one of any other shape holds nothing to put back.
    if ((mode == '0' || mode == '1') && (hadIni == '0' || hadIni == '1')) {
        const std::string recordFile = SaveFileName(mode - '0');
        std::string record;
        // Only a record that was read, or one that is missing, tells whether the save
        // committed; one that cannot be read now leaves everything for a later start.
        if (!ReadFileBytes(appDir + recordFile, record, e, sizeof(TSaveRecord) + 1) && e != ENOENT)
            return failed(TStep::Read, recordFile, e);
        if (record != undo.substr(2, sizeof(TSaveRecord))) {
            std::optional<std::string> before;
            if (hadIni == '1')
                before = undo.substr(kUndoHead);
            if (!PutBack(appDir + kQuestionsFileName, before, &e)) {
                left.iniBefore = std::move(before);
                return failed(TStep::Write, kQuestionsFileName, e);
            }
        }
    }
    if (!RemoveFile(appDir + kUndoFileName, &e))
        return failed(TStep::Remove, kUndoFileName, e);
    return left;
}

std::optional<TIniFile> TForm1::SavedQuestions(int32_t mode)
{
    const std::string iniPath = AppDir + kQuestionsFileName;
    std::optional<TIniFile> ini;
    QString why;
    // The lock is let go before the player is told anything: another copy must not wait
    // on a box this one shows.
    {
        const FolderLock lock(AppDir + "Data", kSavePatienceMs);
        if (lock.Busy()) {
            why = kOtherCopySaving + QChar('\r') + kContinueLater;
        } else if (const TSaveCutShort left = FinishSaveCutShort(AppDir); left.iniBefore) {
            // The save that replaced tuika.ini never committed: the idioms of the records
            // on disk are those it kept.
            ini.emplace(iniPath, left.iniBefore->value_or(std::string()));
        } else if (left.error != 0 && left.step == TSaveCutShort::TStep::Read) {
            // An undo file that stays once its work is done stands in nobody's way.
            why = FileFailure(left);
        } else {
            // Without the file, or without a key, the stand-in idioms take their place.
            std::string bytes;
            int error = 0;
            if (ReadFileBytes(iniPath, bytes, error) || error == ENOENT)
                ini.emplace(iniPath, std::move(bytes));
            else
                why = FileFailure({error, kQuestionsFileName, TSaveCutShort::TStep::Read, {}});
        }
    }
    if (!ini)
        ShowMessage(CannotContinue(mode, QChar('\r') + why));
    return ini;
}

bool TForm1::LoadGame(int32_t N)
{
    const TSaveRecord& r = Save[N & 1];
    if (!ValidSaveRecord(r, N)) {
        // A damaged or foreign file: that mode starts afresh, and the file is no longer
        // offered until the mode is saved again.
        unreadableSave_[N & 1] = true;
        ShowMessage(QStringLiteral("「%1」に保存されたゲームは壊れているため、続きから始められません。")
                        .arg(QString::fromStdString(SaveFileName(N))));
        return false;
    }
    // The player's idioms of the record come from tuika.ini. When they cannot be read the
    // game is not continued with stand-ins in their place: that mode starts afresh, and the
    // saved game is offered again, whole, once they can.
    std::optional<TIniFile> ini;
    if (r.CurSrcIdx[0] == -1 || r.CurSrcIdx[1] == -1) {
        ini = SavedQuestions(N);
        if (!ini)
            return false;
    }
    // The jumper stands at its height wherever it was along the row.
    Jumper = r.Jumper;
    Jumper.Y = Barrel[3].Y - JumperHeight() + 5;
    StepInterval = r.StepInterval;
    std::memcpy(Tile, r.Tile, sizeof Tile);
    // The two questions; a user idiom comes from the INI file.
    for (int k = 0; k < 2; ++k) {
        CurSrcIdx[k] = r.CurSrcIdx[k];
        if (CurSrcIdx[k] >= 0) {
            CurIdiom[k] = Idioms[CurSrcIdx[k]];
            CurMeaning[k] = Meanings[CurSrcIdx[k]];
            CurReading[k] = Readings[CurSrcIdx[k]];
            continue;
        }
        const std::string section = std::to_string(k);
        CurIdiom[k] = FromAnsi(ini->ReadString(section, "Jukugo", ToAnsi(kDefaultIdiom)));
        CurMeaning[k] = FromAnsi(ini->ReadString(section, "Imi", ToAnsi(kDefaultMeaning)));
        CurReading[k] = FromAnsi(ini->ReadString(section, "Yomi", ToAnsi(kDefaultReading)));
        if (!Answerable(CurIdiom[k])) {
            // The tiles take their characters from the idiom: it must have four that come
            // back from the code page.
            CurIdiom[k] = kDefaultIdiom;
            CurMeaning[k] = kDefaultMeaning;
            CurReading[k] = kDefaultReading;
        }
        bool found = false;
        for (size_t j = 0; j < UserIdioms.size(); ++j) {
            if (UserIdioms[j] == CurIdiom[k]) {
                if (UsedUser[j] == 0) {
                    UsedUser[j] = 1;
                    UsedUserCount += 1;
                }
                found = true;
                break;
            }
        }
        if (!found) {
            UserCount += 1;
            UserIdioms.push_back(CurIdiom[k]);
            UserMeanings.push_back(CurMeaning[k]);
            UserReadings.push_back(CurReading[k]);
            UsedUser.push_back(1);
            UsedUserCount += 1;
        }
    }
    // Tiles keep their places and take their characters again.
    for (int i = 0; i < 8; ++i) {
        const int32_t a = Tile[i].AnsIdx;
        const QString c = FromAnsi(ToAnsi(CurIdiom[a / 4].mid(a % 4, 1)));
        TileChar[i] = c;
        RenderTextTexture(TileTex[i], NoBackTex, ToAnsi(c), *FTileWriter);
    }
    for (int k = 0; k < 2; ++k) {
        SplitMeaning(k);
        RenderTextTexture(ReadingTex[k], NoBackTex, ToAnsi(CurReading[k]), *FInfoWriter);
    }
    // The count follows the flags, whatever the record says.
    std::memcpy(UsedBuiltin, r.UsedBuiltin, sizeof UsedBuiltin);
    UsedBuiltinCount = 0;
    for (uint8_t f : UsedBuiltin)
        UsedBuiltinCount += f;
    PickEnabled = r.PickEnabled;
    TargetBarrel = r.TargetBarrel;
    AnsCount = r.AnsCount;
    std::memcpy(AnsBarrel, r.AnsBarrel, sizeof AnsBarrel);
    AnsCheckDone = r.AnsCheckDone;
    std::memcpy(ShowMeaning, r.ShowMeaning, 2);
    std::memcpy(ShowReading, r.ShowReading, 2);
    std::memcpy(IdiomDone, r.IdiomDone, 2);
    Solved = r.Solved;
    Wrong = r.Wrong;
    std::memcpy(WrongAt, r.WrongAt, sizeof WrongAt);
    Score = r.Score;
    std::memcpy(ScoreAt, r.ScoreAt, sizeof ScoreAt);
    RenderCounters();
    RoundScore = r.RoundScore;
    BestScore = BestScoreOf(r);
    RenderBest();
    RoundOver = r.RoundOver;
    ConsecWrong = r.ConsecWrong;
    UpdateBarCaption(*ProgressBarRenzokuFuseikai);
    Misses = r.Misses;
    ProgressBarMissCount->SetMax(r.Mode == 1 || Solved < 10 ? 5 : 10);
    UpdateBarCaption(*ProgressBarMissCount);
    HintUsed = r.HintUsed;
    Bonus = r.Bonus;
    if (Bonus) {
        RenderTextTexture(Msg1Tex, &MsgBack1Tex, ToAnsi(QStringLiteral("ボーナス!!")), *FInfoWriter);
        ShowMsg1 = 1;
    }
    BonusTile = r.BonusTile;
    Paused = r.Paused;
    std::memcpy(SavedTileVisible, r.SavedTileVisible, sizeof SavedTileVisible);
    std::memcpy(SavedShowMeaning, r.SavedShowMeaning, sizeof SavedShowMeaning);
    // The title screen reads no mouse: a game saved running (with a pick pending) waits
    // there paused, as the close question pauses it, until "再開".
    if (Waiting && Jumper.Moving && !Paused && !r.GameOver)
        PauseGame(false);
    if (Paused) {
        BtnPause->SetCaption(QStringLiteral("再開"));
        BtnPause->SetEnabled(true);
        BtnLeft->SetEnabled(false);
        BtnRight->SetEnabled(false);
        if (!Bonus)
            ShowMsg1 = 0;
    } else {
        BtnPause->SetCaption(QStringLiteral("一時停止"));
        BtnPause->SetEnabled(false);
        BtnLeft->SetEnabled(true);
        BtnRight->SetEnabled(true);
    }
    // Not in the record: the round was given up when the game is over, or when the jumper
    // stands unpaused anywhere but on the round's last character. There it stops with no
    // step (VX 0) after a hit, which leaves a perfect-pick count; a new game begun then
    // clears the count.
    RoundAbandoned = r.GameOver || (!Paused && !Jumper.Moving && (Jumper.VX != 0 || r.Perfects == 0));
    GameOver = r.GameOver;
    if (GameOver) {
        ShowGameOver();
        BtnPause->SetCaption(QStringLiteral("一時停止"));
    }
    // Nor is the jump under way: the game replaced had its own, along which the jumper
    // loaded would fly on, far off the picture, or be judged at once where it is.
    WorkOutJumpUnderWay();
    // キャンセル is there while the jumper runs, as in play: a round stopped on its last
    // character is not given up once more.
    BtnCancel->SetEnabled(Jumper.Moving == 1);
    Mode = r.Mode;
    if (Mode == 1) {
        MenuMode1->SetChecked(true);
        MenuMode0->SetChecked(false);
        Jumps = r.Jumps;
        PBJumpCount->SetVisible(true);
        const bool first = AnsCount < 4;
        if (Solved < 10)
            PBJumpCount->SetMax(first ? 40 : 20);
        else if (Solved < 20)
            PBJumpCount->SetMax(first ? 30 : 15);
        else if (Solved < 30)
            PBJumpCount->SetMax(first ? 20 : 10);
        UpdateBarCaption(*PBJumpCount);
        AppleCount = r.AppleCount;
        std::memcpy(Apple, r.Apple, sizeof Apple);
        ForcedBarrel = r.ForcedBarrel;
        std::memcpy(ApplesAt, r.ApplesAt, sizeof ApplesAt);
        RenderAppleCount(ForcedBarrel >= 0 ? AppleCount - 1 : AppleCount);
    } else {
        MenuMode1->SetChecked(false);
        MenuMode0->SetChecked(true);
        PBJumpCount->SetVisible(false);
    }
    Perfects = r.Perfects;
    UpdateBarCaption(*PBRenzokuPerfectClickCount);
    return true;
}

void TForm1::FormCloseQuery(bool& CanClose)
{
    if (Cleared || SavedFlag || Waiting)
        return;
    if (!Paused && Jumper.Moving) {
        PauseGame(false);
        BtnPause->SetEnabled(true);
        RenderFrame();
    }
    const int answer = MessageDlg(SaveQuestion(Mode), mtConfirmation, {mbYes, mbNo, mbCancel}, 0);
    if (answer == mrYes)
        SaveGame(Mode);
    else if (answer == mrCancel)
        CanClose = false;
}
