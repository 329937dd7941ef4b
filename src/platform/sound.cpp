// Stub: the sound channels are being written.
#include "sound.h"

namespace {
std::function<void(int)> g_observer;
}
void SetSoundObserver(std::function<void(int)> observer) { g_observer = std::move(observer); }
void TDDSDChannel::Play()
{
    if (g_observer)
        g_observer(index_);
}
TDDSD::TDDSD(int channelCount)
{
    for (int i = 0; i < channelCount; ++i)
        channels_.push_back(std::make_unique<TDDSDChannel>(i));
}
TDDSD::~TDDSD() = default;
TDDSDWaveData::TDDSDWaveData(TDDSD&, const std::string&) {}
TDDSDWaveData::~TDDSDWaveData() = default;
