/*
 * Plays short waves through numbered channels on SDL_mixer and checks what sounds, what stays
 * silent and how long the audio device is held. The fixture writes a playable tone and records the
 * channel of each Play through the sound observer, while the mixer itself is asked what is really
 * playing. The two differ on purpose: a Play is reported even when nothing can be heard. The
 * device is shared by the TDDSD, its waves and the music, and it closes when the last of them
 * goes, which is checked after each test.
 */
#include "sound.h"

#include "mp3.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <SDL_mixer.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Low byte first, as the wave format wants on any machine: 0x1234 is written as 34 12.
void Put16(std::ofstream& f, uint16_t v) { f.put(char(v & 0xFF)).put(char(v >> 8)); }
void Put32(std::ofstream& f, uint32_t v)
{
    Put16(f, uint16_t(v & 0xFFFF));
    Put16(f, uint16_t(v >> 16));
}

// One second of a 16-bit mono tone: long enough to be still playing when looked at.
void WriteWave(const std::string& path)
{
    const uint32_t rate = 22050, samples = rate;
    std::ofstream f(path, std::ios::binary);
    f.write("RIFF", 4);
    // The size leaves out the first 8 of the 44 header bytes: 36 + 22050 * 2 = 44136.
    Put32(f, 36 + samples * 2);
    f.write("WAVEfmt ", 8);
    Put32(f, 16);
    Put16(f, 1);
    Put16(f, 1);
    Put32(f, rate);
    Put32(f, rate * 2);
    Put16(f, 2);
    Put16(f, 16);
    f.write("data", 4);
    Put32(f, samples * 2);
    for (uint32_t i = 0; i < samples; ++i)
        Put16(f, uint16_t(int16_t(8000 * std::sin(i * 0.1))));
}

// Mix_QuerySpec returns how many times the device has been opened, so 0 means closed.
bool MixerOpen() { return Mix_QuerySpec(nullptr, nullptr, nullptr) != 0; }

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = NewTempFolder("sound_test");
        ASSERT_FALSE(dir_.empty());
        wave_ = dir_ + "/seikai.wav";
        WriteWave(wave_);
        SetSoundObserver([this](int channel) { plays_.push_back(channel); });
    }
    void TearDown() override
    {
        SetSoundObserver(nullptr);
        fs::remove_all(dir_);
        // The test's local objects are gone by now, so a device still open is held by something
        // that was not released.
        EXPECT_FALSE(MixerOpen()) << "the device outlived its last user";
    }
    std::string dir_, wave_;
    std::vector<int> plays_;
};

// Switches SDL to a driver that does not exist for the length of one test.
class NoDevice {
public:
    NoDevice()
    {
        const char* old = std::getenv("SDL_AUDIODRIVER");
        if (old)
            old_ = old;
        setenv("SDL_AUDIODRIVER", "nonexistent", 1);
    }
    // A variable that was not set before is left as "dummy", not removed, so later tests then use
    // SDL's silent driver.
    ~NoDevice() { setenv("SDL_AUDIODRIVER", old_.c_str(), 1); }

private:
    std::string old_ = "dummy";
};

TEST_F(SoundTest, ChannelsPlayTheirOwnSoundFromTheStart)
{
    TDDSD dd(17);
    ASSERT_TRUE(dd.HasDevice());
    EXPECT_EQ(dd.ChannelCount(), 17);
    // An argument of -1 only asks for the number of channels and changes nothing.
    EXPECT_GE(Mix_AllocateChannels(-1), 17);
    TDDSDWaveData wave(dd, wave_);
    ASSERT_TRUE(wave.Loaded());
    dd.Channel(3).setWaveData(&wave);
    dd.Channel(16).setWaveData(&wave);

    dd.Channel(3).Play();
    EXPECT_TRUE(Mix_Playing(3));
    // Playing again restarts on the same channel instead of taking a free one.
    dd.Channel(3).Play();
    // -1 counts all playing channels; a second one taken for the repeat would make this 2.
    EXPECT_EQ(Mix_Playing(-1), 1);
    dd.Channel(16).Play();
    EXPECT_TRUE(Mix_Playing(16));
    EXPECT_EQ(Mix_Playing(-1), 2);
    EXPECT_EQ(plays_, (std::vector<int> {3, 3, 16}));
}

TEST_F(SoundTest, UnreadableWavesStaySilent)
{
    std::ofstream(dir_ + "/empty.wav", std::ios::binary);
    std::ofstream(dir_ + "/text.wav", std::ios::binary) << "not a wave at all";
    // The length is given because the literal holds NULs, at the first of which the string would
    // otherwise end.
    std::ofstream(dir_ + "/short.wav", std::ios::binary) << std::string("RIFF\x10\0\0\0WAVEfmt ", 16);
    const std::string files[] = {dir_ + "/missing.wav", dir_ + "/empty.wav", dir_ + "/text.wav",
                                 dir_ + "/short.wav", dir_};
    TDDSD dd(17);
    ASSERT_TRUE(dd.HasDevice());
    for (const std::string& f : files) {
        TDDSDWaveData wave(dd, f);
        EXPECT_FALSE(wave.Loaded()) << f;
        dd.Channel(0).setWaveData(&wave);
        dd.Channel(0).Play();
        EXPECT_FALSE(Mix_Playing(0)) << f;
        // The wave is destroyed at the end of this round, so the channel lets go of it first.
        dd.Channel(0).setWaveData(nullptr);
    }
    dd.Channel(1).Play(); // nothing bound
    EXPECT_EQ(plays_, (std::vector<int> {0, 0, 0, 0, 0, 1}));
}

TEST_F(SoundTest, WithoutADeviceEverythingIsSilentAndStillHeard)
{
    {
        // Must come before dd, which looks for the device as it is constructed.
        NoDevice none;
        TDDSD dd(17);
        EXPECT_FALSE(dd.HasDevice());
        EXPECT_EQ(dd.ChannelCount(), 17);
        TDDSDWaveData wave(dd, wave_);
        EXPECT_FALSE(wave.Loaded());
        dd.Channel(5).setWaveData(&wave);
        dd.Channel(5).Play();
        EXPECT_FALSE(MixerOpen());
    }
    EXPECT_EQ(plays_, (std::vector<int> {5}));
    // A later start finds the device again.
    TDDSD dd(17);
    EXPECT_TRUE(dd.HasDevice());
}

TEST_F(SoundTest, DeviceStaysOpenWhileASoundOrTheMusicUsesIt)
{
    auto dd = std::make_unique<TDDSD>(17);
    auto wave = std::make_unique<TDDSDWaveData>(*dd, wave_);
    ASSERT_TRUE(wave->Loaded());
    vbmp3_init();
    // The wave and the music still hold the device; each is then released in turn, and only the
    // last closes it.
    dd.reset();
    EXPECT_TRUE(MixerOpen());
    wave.reset();
    EXPECT_TRUE(MixerOpen());
    vbmp3_free();
    EXPECT_FALSE(MixerOpen());

    // The same without music: the wave alone keeps the device open after its TDDSD is gone.
    dd = std::make_unique<TDDSD>(17);
    wave = std::make_unique<TDDSDWaveData>(*dd, wave_);
    dd.reset();
    EXPECT_TRUE(MixerOpen());
    wave.reset();
}

} // namespace
