#include "mp3.h"

#include "mixer.h"
#include "readfile.h"

#include <SDL_mixer.h>
#include <cstring>

namespace {

std::function<void(const std::string&)> g_observer;
bool g_mixer = false;
Mix_Music* g_music = nullptr;
// The music plays from these bytes, so they live as long as g_music.
std::string g_musicBytes;

void Note(const std::string& s)
{
    if (g_observer)
        g_observer(s);
}

void StopMusic()
{
    if (!g_music)
        return;
    Mix_HaltMusic();
    Mix_FreeMusic(g_music);
    g_music = nullptr;
    std::string().swap(g_musicBytes);
}

} // namespace

void SetMp3Observer(std::function<void(const std::string&)> observer) { g_observer = std::move(observer); }

int vbmp3_init()
{
    Note("init");
    if (!g_mixer)
        g_mixer = AcquireMixer();
    return g_mixer ? 1 : 0;
}

int vbmp3_open(const char* fileName, void* info)
{
    const std::string name = fileName ? fileName : "";
    Note("open " + name);
    if (info)
        std::memset(info, 0, 272);
    StopMusic();
    if (!g_mixer || name.empty())
        return 0;
    // The name is the file's name on disk, as every file name of the game is. The mixer is
    // given the bytes, never the name: it would open whatever lies there.
    int error;
    if (!ReadFileBytes(name, g_musicBytes, error, kMaxMusicFile))
        return 0;
    g_music = Mix_LoadMUSType_RW(SDL_RWFromConstMem(g_musicBytes.data(), int(g_musicBytes.size())), MUS_MP3, 1);
    if (!g_music)
        std::string().swap(g_musicBytes);
    return g_music ? 1 : 0;
}

int vbmp3_play()
{
    Note("play");
    if (!g_music)
        return 0;
    return Mix_PlayMusic(g_music, 0) == 0 ? 1 : 0;
}

int vbmp3_close()
{
    Note("close");
    StopMusic();
    return 1;
}

int vbmp3_free()
{
    Note("free");
    StopMusic();
    if (g_mixer) {
        ReleaseMixer();
        g_mixer = false;
    }
    return 1;
}
