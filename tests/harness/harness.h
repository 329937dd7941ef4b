#pragma once
// Drives the real main window in a temporary program folder: a fake clock that Sleep
// advances, a seeded generator, a settable mouse, scripted answers to the question boxes,
// and records of sounds, music calls, speech commands and the texts asked and told.
#include "form1.h"

#include "clock.h"
#include "dialogs.h"
#include "mouse.h"
#include "process.h"

#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class FakeClock : public ClockSource {
public:
    uint32_t now = 100000;
    std::vector<uint32_t> sleeps;
    uint32_t Now() override { return now; }
    void SleepFor(uint32_t ms) override
    {
        sleeps.push_back(ms);
        now += ms;
    }
};

class ScriptedDialogs : public DialogHandler {
public:
    // Answers in order; when none is left, defaultAnswer.
    std::deque<int> answers;
    int defaultAnswer = mrNo;
    std::vector<QString> asked;
    std::vector<std::vector<TMsgDlgBtn>> buttons;
    std::vector<QString> told;
    std::function<void(const QString&)> onTell;
    int Ask(const QString& text, TMsgDlgType, const std::vector<TMsgDlgBtn>& b) override;
    void Tell(const QString& text) override
    {
        told.push_back(text);
        if (onTell)
            onTell(text);
    }
};

class RecordingLauncher : public ProcessLauncher {
public:
    std::vector<std::vector<std::string>> commands;
    bool failStarts = false;
    bool alive = true;
    pid_t Start(const std::vector<std::string>& argv) override;
    bool Running(pid_t) override { return alive; }
};

class GameHarness;

struct HarnessOptions {
    uint32_t clockStart = 100000;
    uint32_t seed = 12345;
    // Puts "softalk/SofTalk.exe" into the program folder (never run: the launcher records).
    bool withSpeech = true;
    // The program folder's own name, bytes that need not be UTF-8 (a folder unpacked from
    // an archive made on Windows keeps its name in code page 932); empty: the temporary
    // folder itself.
    std::string folderName = {};
    // Runs on the program folder (with its trailing "/") before the window is created.
    std::function<void(const std::string& dir)> prepare = {};
    // Runs on the harness just before the window is created (seams already set).
    std::function<void(GameHarness&)> beforeCreate = {};
};

class GameHarness {
public:
    explicit GameHarness(HarnessOptions options = {});
    ~GameHarness();
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    TForm1& form() { return *form_; }
    TForm1* operator->() { return form_.get(); }
    const std::string& dir() const { return dir_; }

    // Closes the window as the player does and makes a new one on the same folder, as a
    // restart of the program does.
    void Restart();
    // Closes the window (close question and all); true when it closed.
    bool Close();

    // One idle call.
    void Idle();
    // Moves the clock on until the next frame has begun (and, unless it ended the game at
    // its countdown, been drawn).
    void Frame();
    void Frames(int n);
    // Frames until pred holds; false when it did not within maxFrames.
    bool FramesUntil(const std::function<bool()>& pred, int maxFrames = 20000);
    void Advance(uint32_t ms) { clock.now += ms; }

    // A screen point inside barrel i's hit rectangle.
    QPoint BarrelPoint(int i) const;
    // The client area's origin on the screen, as the game's hit test takes it.
    QPoint ClientOrigin() const;
    void SetButtons(bool left, bool right) { mouse.left = left, mouse.right = right; }
    void PointAt(QPoint p) { mouse.pos = p; }

    // Past the title prompt and the first arrow click: a round of the given mode runs.
    // The answers: mode question, then (when asked) the continue question: No.
    void StartGame(int mode);

    FakeClock clock;
    ScriptedDialogs dialogs;
    RecordingLauncher launcher;
    MouseOverride mouse;
    std::vector<int> sounds;
    std::vector<std::string> music;

private:
    void Create();
    HarnessOptions options_;
    QTemporaryDir temp_;
    std::string dir_;
    std::unique_ptr<TForm1> form_;
};

// The data folder made by the build.
std::string BuiltDataDir();
// Puts the built program and its data folder into dir (with its trailing "/"), with a
// home of its own ("home/", "home/run/") for it to run as a player starts it.
void CopyBuiltProgram(const std::string& dir);
