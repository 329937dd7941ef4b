#pragma once
// The window both the fuzz target and its seed maker drive: the test harness's real main
// window, with a fake clock, a dialog handler answering No and no sound device.
#include "harness.h"
#include "temp_folder.h"

#include <QApplication>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace fuzzgame {

// An input is a selector byte and then the bytes of a saved-game file, of any length: the
// game reads them from the file as its start-up does, as far as they go. The selector
// chooses the mode (bit 0), the mouse buttons held (bits 1, 2), the barrel pointed at (bits
// 3 to 5), and a click of "再開" (bit 6) or → (bit 7) after the load. An empty input leaves
// no file at all.
constexpr size_t kMaxFileSize = 2 * sizeof(TSaveRecord);

inline QApplication& App(const char* argv0)
{
    // The program folders of the game, Qt's runtime files and whatever a crash leaves go
    // with the run.
    UseOwnTempFolder();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(argv0), nullptr};
    // Never destroyed: at exit Qt's own globals may already be gone.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A round of mode 1 running, past the title prompt.
inline std::unique_ptr<GameHarness> Game()
{
    auto h = std::make_unique<GameHarness>();
    h->StartGame(1);
    return h;
}

inline void Forget(GameHarness& h)
{
    h.dialogs.asked.clear();
    h.dialogs.buttons.clear();
    h.dialogs.told.clear();
    h.sounds.clear();
    h.music.clear();
    h.launcher.commands.clear();
    h.clock.sleeps.clear();
}

// The input as a fuzz input: the selector, then the file's bytes.
inline std::string Input(uint8_t selector, const std::string& file) { return char(selector) + file; }

// Loads the input into a game reset to `fresh` through its file, and plays a few frames
// when it loaded.
inline bool Run(GameHarness& h, const TGameState& fresh, const uint8_t* data, size_t size)
{
    TForm1& f = h.form();
    static_cast<TGameState&>(f) = fresh;
    Forget(h);
    const uint8_t selector = size > 0 ? data[0] : 0;
    const int mode = selector & 1;
    const std::string file = h.dir() + "Data/Mode" + std::to_string(mode) + ".dat";
    std::remove(file.c_str());
    if (size > 0) {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (!out)
            std::abort();
        const size_t n = size - 1;
        if ((n > 0 && std::fwrite(data + 1, 1, n, out) != n) || std::fclose(out) != 0)
            std::abort();
    }
    f.ReadSaveFile(mode);
    if (!f.LoadGame(mode))
        return false;
    h.PointAt(h.BarrelPoint((selector >> 3) & 7));
    h.SetButtons(selector & 2, selector & 4);
    // Clicked as the player clicks: nothing happens while a button is disabled.
    if (selector & 0x40)
        f.BtnPause->Widget()->click();
    if (selector & 0x80)
        f.BtnRight->Widget()->click();
    h.Frames(12);
    h.SetButtons(false, false);
    return true;
}

} // namespace fuzzgame
