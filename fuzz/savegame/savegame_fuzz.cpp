// Arbitrary bytes as a saved-game file, read as the start-up reads it (short files as far
// as they go), loaded into the real main window and played for a few frames. A record the game cannot have written must be refused; one it accepts must play
// without reading out of bounds, overflowing or looping for ever.
#include "fuzz_game.h"

namespace {

// Kept to the end of the run and never destroyed, like the application object; the
// temporary program folder goes with the run's own temporary folder.
GameHarness* g_game = nullptr;
TGameState* g_fresh = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    fuzzgame::App((*argv)[0]);
    g_game = fuzzgame::Game().release();
    g_fresh = new TGameState(g_game->form());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzzgame::kMaxFileSize + 1)
        return -1;
    fuzzgame::Run(*g_game, *g_fresh, data, size);
    return 0;
}
