/*
 * Drives the vbmp3 functions through a whole player life, from init over open, play and close to
 * free, and asks SDL_mixer whether music is playing. SetUp encodes a short MP3 with LAME and sets
 * an observer that records each call as text, so tests can check both the sound and the order of
 * calls. Besides the normal path the tests cover odd file names, files that are no music, calls
 * out of order and a missing audio device, which must pass without a failure. TearDown frees the
 * player after each test and checks that the mixer is closed.
 */
#include "mp3.h"
#include "temp_folder.h"


#include <gtest/gtest.h>

#include <SDL_mixer.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <lame/lame.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Three seconds of a stereo tone, so that it is still playing when looked at.
void WriteMp3(const std::string& path)
{
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, 44100);
    lame_set_num_channels(lame, 2);
    lame_set_quality(lame, 7);
    ASSERT_EQ(lame_init_params(lame), 0);
    // 44100 frames a second for 3 seconds with 2 channels make 264600 samples.
    std::vector<short> pcm(44100 * 3 * 2);
    // i / 2 is the frame number, so the left and right samples of a frame are equal. 0.05 radians
    // a frame comes to about 351 Hz.
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = short(6000 * std::sin(double(i / 2) * 0.05));
    std::vector<unsigned char> mp3(pcm.size() + 7200);
    // The length is given in samples per channel, hence half the size of the interleaved buffer.
    int n = lame_encode_buffer_interleaved(lame, pcm.data(), int(pcm.size() / 2), mp3.data(), int(mp3.size()));
    ASSERT_GT(n, 0);
    // The encoder holds back its last frames until it is flushed. They go right behind the first n
    // bytes, and the file gets n + m.
    int m = lame_encode_flush(lame, mp3.data() + n, int(mp3.size()) - n);
    ASSERT_GE(m, 0);
    lame_close(lame);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(mp3.data()), n + m);
}


class Mp3Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = NewTempFolder("mp3_test");
        ASSERT_FALSE(dir_.empty());
        music_ = dir_ + "/tamsp13.mp3";
        WriteMp3(music_);
        // The observer writes into this fixture, so TearDown must remove it before the fixture is
        // gone.
        SetMp3Observer([this](const std::string& call) { calls_.push_back(call); });
    }
    void TearDown() override
    {
        vbmp3_free();
        SetMp3Observer(nullptr);
        fs::remove_all(dir_);
        // Mix_QuerySpec returns 0 when no audio device is open.
        EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0) << "the device outlived vbmp3_free";
    }
    std::string dir_, music_;
    std::vector<std::string> calls_;
    unsigned char info_[272];
};

TEST_F(Mp3Test, PlaysInTheBackgroundUntilClosed)
{
    vbmp3_init();
    // Filled with another value first, so that the zeros found afterwards must come from
    // vbmp3_open.
    std::fill(std::begin(info_), std::end(info_), 0xAB);
    vbmp3_open(music_.c_str(), info_);
    EXPECT_TRUE(std::all_of(std::begin(info_), std::end(info_), [](unsigned char b) { return b == 0; }));
    // Opening only loads the music. Sound starts with vbmp3_play.
    EXPECT_FALSE(Mix_PlayingMusic());
    vbmp3_play();
    EXPECT_TRUE(Mix_PlayingMusic());
    vbmp3_close();
    EXPECT_FALSE(Mix_PlayingMusic());
    vbmp3_free();
    EXPECT_EQ(calls_, (std::vector<std::string> {"init", "open " + music_, "play", "close", "free"}));
}

TEST_F(Mp3Test, FileNameIsTheNameOnDisk)
{
    // UTF-8, and code page 932 (曲, then a byte that is neither).
    vbmp3_init();
    // The second folder's bytes are not valid UTF-8. The name must reach the file system byte for
    // byte, since any conversion would look for another file.
    for (const std::string folder : {"/曲", "/\x8B\xC8\xFF"}) {
        fs::create_directory(dir_ + folder);
        fs::copy_file(music_, dir_ + folder + "/ソ表.mp3");
        const std::string name = dir_ + folder + "/ソ表.mp3";
        // Drops init and the calls of the round before, so that the open is the first entry.
        calls_.clear();
        vbmp3_open(name.c_str(), info_);
        vbmp3_play();
        EXPECT_TRUE(Mix_PlayingMusic()) << folder;
        EXPECT_EQ(calls_.at(0), "open " + name);
        vbmp3_close();
    }
}

// What is no regular file plays nothing, at once: each open runs in a child that a wait
// would end.
TEST_F(Mp3Test, WhatIsNoRegularFileIsNotReadAndPlaysNothing)
{
    // Opening a FIFO for reading waits until there is a writer, and /dev/zero never ends. A player
    // that simply read either would hang.
    mkfifo((dir_ + "/fifo.mp3").c_str(), 0644);
    fs::create_symlink("/dev/zero", dir_ + "/zero.mp3");
    fs::create_directory(dir_ + "/folder.mp3");
    for (const char* name : {"/fifo.mp3", "/zero.mp3", "/folder.mp3"}) {
        SCOPED_TRACE(name);
        const std::string path = dir_ + name;
        const pid_t child = fork();
        if (child == 0) {
            // If the child hangs, SIGALRM kills it after ten seconds. WIFEXITED is then false and
            // the test fails instead of waiting forever.
            alarm(10);
            vbmp3_init();
            vbmp3_open(path.c_str(), info_);
            vbmp3_play();
            const bool playing = Mix_PlayingMusic();
            vbmp3_free();
            // Leaves without running TearDown, which would delete the folder that the parent still
            // uses. Exit code 2 means that something played.
            _exit(playing ? 2 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
}

TEST_F(Mp3Test, OpeningAgainStopsTheMusicBefore)
{
    vbmp3_init();
    vbmp3_open(music_.c_str(), info_);
    vbmp3_play();
    // Opened again without a close between, while the first music is still playing.
    vbmp3_open(music_.c_str(), info_);
    EXPECT_FALSE(Mix_PlayingMusic());
    vbmp3_play();
    EXPECT_TRUE(Mix_PlayingMusic());
}

TEST_F(Mp3Test, BadFilesAndCallsOutOfOrderPassSilently)
{
    std::ofstream(dir_ + "/noise.mp3", std::ios::binary) << "ID3 this is no music";
    std::ofstream(dir_ + "/empty.mp3", std::ios::binary);
    vbmp3_close(); // nothing open
    vbmp3_play();
    vbmp3_open(music_.c_str(), info_); // before init
    vbmp3_play();
    EXPECT_FALSE(Mix_PlayingMusic());
    vbmp3_init();
    vbmp3_init();
    const std::string files[] = {dir_ + "/missing.mp3", dir_ + "/noise.mp3", dir_ + "/empty.mp3", dir_, ""};
    for (const std::string& f : files) {
        // The buffer must be cleared even for a file that cannot be played. Its first and last
        // bytes, 0 and 271, are checked.
        std::fill(std::begin(info_), std::end(info_), 0xAB);
        vbmp3_open(f.c_str(), info_);
        EXPECT_EQ(info_[0], 0);
        EXPECT_EQ(info_[271], 0);
        vbmp3_play();
        EXPECT_FALSE(Mix_PlayingMusic()) << f;
        vbmp3_close();
    }
    // Null for both the name and the buffer must be tolerated, as must a second free and a close
    // after it.
    vbmp3_open(nullptr, nullptr);
    vbmp3_free();
    vbmp3_free();
    vbmp3_close();
}

TEST_F(Mp3Test, WithoutADeviceNothingPlaysAndNothingFails)
{
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied into a string, because setenv may make the pointer from getenv invalid.
    const std::string keep = old ? old : "dummy";
    // SDL knows no driver of this name, so opening the audio device fails.
    setenv("SDL_AUDIODRIVER", "nonexistent", 1);
    vbmp3_init();
    vbmp3_open(music_.c_str(), info_);
    vbmp3_play();
    EXPECT_FALSE(Mix_PlayingMusic());
    vbmp3_close();
    vbmp3_free();
    setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
    // The observer hears of each call even though no device could be opened.
    EXPECT_EQ(calls_, (std::vector<std::string> {"init", "open " + music_, "play", "close", "free"}));
}

} // namespace
