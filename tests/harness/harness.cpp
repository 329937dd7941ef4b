/*
 * Builds a temporary program folder, puts fakes held by the harness in place of the game's clock,
 * dialogs, launcher and mouse, and only then creates the forms. Game time moves when a test, Frame
 * or a sleep adds to the fake clock. The destructor destroys the main window first, while the
 * fakes still answer, and then unsets them. They and the form pointers are program-wide, so one
 * harness may live at a time.
 */
#include "harness.h"

#include "form2.h"
#include "form3.h"

#include "appdir.h"
#include "mp3.h"
#include "random.h"
#include "sound.h"

#include <QPushButton>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

std::string BuiltDataDir() { return POMU_GAME_DIR "/Data"; }

void CopyBuiltProgram(const std::string& dir)
{
    const fs::path built = fs::path(BuiltDataDir()).parent_path();
    fs::copy(built / "Data", dir + "Data", fs::copy_options::recursive);
    fs::copy_file(built / "pomuteran", dir + "pomuteran");
    fs::create_directories(dir + "home/run");
    fs::permissions(dir + "home/run", fs::perms::owner_all);
}

int ScriptedDialogs::Ask(const QString& text, TMsgDlgType, const std::vector<TMsgDlgBtn>& b)
{
    asked.push_back(text);
    buttons.push_back(b);
    if (answers.empty())
        return defaultAnswer;
    const int a = answers.front();
    answers.pop_front();
    return a;
}

pid_t RecordingLauncher::Start(const std::vector<std::string>& argv)
{
    commands.push_back(argv);
    // The command is already recorded here, so the first start gives 40001, and one made to fail
    // is still on record.
    return failStarts ? -1 : pid_t(40000 + commands.size());
}

GameHarness::GameHarness(HarnessOptions options) : options_(std::move(options))
{
    dir_ = temp_.path().toStdString() + "/";
    if (!options_.folderName.empty()) {
        dir_ += options_.folderName + "/";
        fs::create_directory(dir_);
    }
    fs::copy(BuiltDataDir(), dir_ + "Data", fs::copy_options::recursive);
    if (options_.withSpeech) {
        fs::create_directories(dir_ + "softalk");
        std::ofstream(dir_ + "softalk/SofTalk.exe");
    }
    clock.now = options_.clockStart;
    // Runs once the data and speech files are in place, so that prepare can change or delete them.
    if (options_.prepare)
        options_.prepare(dir_);
    Create();
}

void GameHarness::Create()
{
    SetApplicationExeDirOverride(dir_);
    SetClockSource(&clock);
    SetRandomizeSeed(options_.seed);
    SetRandomScript(nullptr);
    SetDialogHandler(&dialogs);
    SetProcessLauncher(&launcher);
    SetMouseOverride(&mouse);
    SetSoundObserver([this](int c) { sounds.push_back(c); });
    SetMp3Observer([this](const std::string& call) { music.push_back(call); });
    if (options_.beforeCreate)
        options_.beforeCreate(*this);
    form_ = std::make_unique<TForm1>();
    Form1 = form_.get();
    Form2 = new TForm2(form_.get());
    Form3 = new TForm3(form_.get());
}

GameHarness::~GameHarness()
{
    form_.reset();
    // The temporary folder removes itself by a name decoded as UTF-8, which a folder named
    // otherwise does not have.
    if (!options_.folderName.empty()) {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    Form2 = nullptr;
    Form3 = nullptr;
    SetSoundObserver(nullptr);
    SetMp3Observer(nullptr);
    SetMouseOverride(nullptr);
    SetProcessLauncher(nullptr);
    SetDialogHandler(nullptr);
    SetRandomScript(nullptr);
    SetRandomizeSeed(std::nullopt);
    SetClockSource(nullptr);
    SetApplicationExeDirOverride("");
}

bool GameHarness::Close() { return form_->close(); }

void GameHarness::Restart()
{
    Close();
    form_.reset();
    // Sets the same seed and runs beforeCreate again, but not prepare; the folder, the clock's
    // time and the records carry over.
    Create();
}

void GameHarness::Idle()
{
    bool done = true;
    form_->ApplicationEvents1Idle(done);
}

void GameHarness::Frame()
{
    const uint32_t before = form_->LastFrameTime;
    // The first idle call comes before the clock moves, so a frame already due costs no time. Each
    // further try adds 1 ms, 1000 at most. Until startup is done, one idle call is the whole
    // frame.
    for (int i = 0; i < 1000; ++i) {
        Idle();
        if (form_->LastFrameTime != before || !form_->StartupDone())
            return;
        clock.now += 1;
    }
}

void GameHarness::Frames(int n)
{
    for (int i = 0; i < n; ++i)
        Frame();
}

bool GameHarness::FramesUntil(const std::function<bool()>& pred, int maxFrames)
{
    for (int i = 0; i < maxFrames; ++i) {
        if (pred())
            return true;
        Frame();
    }
    return pred();
}

QPoint GameHarness::ClientOrigin() const
{
    const QRect outer = form_->frameGeometry();
    // Takes the side borders as equal and the rest of the height as lying above the client area:
    // 648 by 510 around 640 by 480 gives 4 and 30.
    return QPoint(outer.left() + (outer.width() - form_->ClientWidth()) / 2,
                  outer.top() + (outer.height() - form_->ClientHeight()));
}

QPoint GameHarness::BarrelPoint(int i) const
{
    const TForm1& f = *form_;
    return ClientOrigin() + QPoint(f.Barrel[i].X + f.BarrelWidth() / 2, f.Barrel[i].Y + f.BarrelHeight() / 2);
}

void GameHarness::StartGame(int mode)
{
    dialogs.answers = {mode == 1 ? mrYes : mrNo, mrNo};
    FramesUntil([this] { return form_->G1->Enabled(); });
    // Drops the No left over when no continue question came, or a later question would take it.
    dialogs.answers.clear();
    form_->BtnRight->Widget()->click();
}
