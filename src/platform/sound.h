#pragma once
// Sound channels over SDL2_mixer. Without a sound device, or with a WAVE file that is
// missing or unreadable, everything still works and stays silent.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TDDSDWaveData;

class TDDSDChannel {
public:
    explicit TDDSDChannel(int index) : index_(index) {}
    void setWaveData(TDDSDWaveData* wave) { wave_ = wave; }
    // Plays the bound sound once from its beginning, cutting off what the channel played.
    void Play();

private:
    int index_;
    TDDSDWaveData* wave_ = nullptr;
};

class TDDSD {
public:
    explicit TDDSD(int channelCount);
    ~TDDSD();
    TDDSD(const TDDSD&) = delete;
    TDDSD& operator=(const TDDSD&) = delete;

    int ChannelCount() const { return static_cast<int>(channels_.size()); }
    TDDSDChannel& Channel(int i) { return *channels_.at(i); }
    bool HasDevice() const { return open_; }

private:
    std::vector<std::unique_ptr<TDDSDChannel>> channels_;
    bool open_ = false;
};

// The most of a WAVE file that is read: 16 MiB, a minute and a half at CD quality, far
// more than any sound of the game lasts.
inline constexpr size_t kMaxSoundFile = 16 << 20;

class TDDSDWaveData {
public:
    TDDSDWaveData(TDDSD& owner, const std::string& fileName);
    ~TDDSDWaveData();
    TDDSDWaveData(const TDDSDWaveData&) = delete;
    TDDSDWaveData& operator=(const TDDSDWaveData&) = delete;

    bool Loaded() const { return chunk_ != nullptr; }
    void* Chunk() const { return chunk_; }

private:
    void* chunk_ = nullptr;
};

// Tests hear every Play as a channel number.
void SetSoundObserver(std::function<void(int channel)> observer);
