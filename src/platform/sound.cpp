#include "sound.h"

#include "mixer.h"
#include "readfile.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <algorithm>

namespace {

std::function<void(int)> g_observer;
int g_mixerUsers = 0;

} // namespace

bool AcquireMixer()
{
    if (g_mixerUsers > 0) {
        ++g_mixerUsers;
        return true;
    }
    // SDL would otherwise take SIGINT and SIGTERM for its own event queue, which nobody
    // reads here, and the program could no longer be stopped by them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    // A short buffer keeps the landing and click sounds in step with the picture.
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 512) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    g_mixerUsers = 1;
    return true;
}

void ReleaseMixer()
{
    if (g_mixerUsers == 0 || --g_mixerUsers > 0)
        return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SetSoundObserver(std::function<void(int)> observer) { g_observer = std::move(observer); }

void TDDSDChannel::Play()
{
    if (g_observer)
        g_observer(index_);
    if (wave_ && wave_->Loaded())
        Mix_PlayChannel(index_, static_cast<Mix_Chunk*>(wave_->Chunk()), 0);
}

TDDSD::TDDSD(int channelCount)
{
    for (int i = 0; i < channelCount; ++i)
        channels_.push_back(std::make_unique<TDDSDChannel>(i));
    open_ = AcquireMixer();
    // Never fewer channels than another owner of the device asked for.
    if (open_ && channelCount > 0)
        Mix_AllocateChannels(std::max(Mix_AllocateChannels(-1), channelCount));
}

TDDSD::~TDDSD()
{
    if (open_)
        ReleaseMixer();
}

// A loaded sound keeps the device open, so it may outlive the TDDSD that made it.
TDDSDWaveData::TDDSDWaveData(TDDSD& owner, const std::string& fileName)
{
    if (!owner.HasDevice())
        return;
    // The mixer is given the bytes, never the name: it would open whatever lies there and
    // read it to its end.
    std::string bytes;
    int error;
    if (!ReadFileBytes(fileName, bytes, error, kMaxSoundFile) || !AcquireMixer())
        return;
    chunk_ = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
    if (!chunk_)
        ReleaseMixer();
}

TDDSDWaveData::~TDDSDWaveData()
{
    if (!chunk_)
        return;
    Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk_));
    ReleaseMixer();
}
