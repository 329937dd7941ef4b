// The one reader of files: regular files only, opened without waiting, and never read past
// their size or the caller's limit. Each read runs in a child of its own, so that a read
// that waits or never ends fails the test instead of holding it.
#include "readfile.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    bool finished = false; // false: still reading after five seconds
    bool ok = false;
    int error = 0;
    std::string bytes;
};

// The reads of `reads` in a child; what they got comes back through a pipe.
Outcome InChild(const std::function<Outcome()>& reads)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // A read without end must not take the machine's memory with it.
        alarm(10);
        const Outcome got = reads();
        const std::string report =
            std::string(got.ok ? "1" : "0") + " " + std::to_string(got.error) + "\n" + got.bytes;
        [[maybe_unused]] ssize_t n = write(fds[1], report.data(), report.size());
        _exit(0);
    }
    close(fds[1]);
    Outcome out;
    std::string report;
    pollfd p{fds[0], POLLIN, 0};
    for (;;) {
        if (poll(&p, 1, 5000) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            out.finished = true;
            break;
        }
        report.append(buffer, size_t(n));
    }
    close(fds[0]);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const size_t newline = report.find('\n');
    if (!out.finished || newline == std::string::npos)
        return Outcome{};
    out.ok = report[0] == '1';
    out.error = std::stoi(report.substr(2, newline - 2));
    out.bytes = report.substr(newline + 1);
    return out;
}

// ReadFileBytes in a child.
Outcome ReadInChild(const std::string& path, size_t limit)
{
    return InChild([&] {
        Outcome got;
        got.ok = ReadFileBytes(path, got.bytes, got.error, limit);
        return got;
    });
}

class ReadFile : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ = NewTempFolder("readfile_test");
        ASSERT_FALSE(dir_.empty());
        dir_ += "/";
    }
    void TearDown() override
    {
        if (writer_ >= 0)
            close(writer_);
        fs::remove_all(dir_);
    }
    void Put(const std::string& name, const std::string& bytes)
    {
        std::ofstream(dir_ + name, std::ios::binary) << bytes;
    }
    std::string dir_;
    int writer_ = -1;
};

} // namespace

TEST_F(ReadFile, RegularFilesAreReadToTheirSizeOrTheLimit)
{
    Put("ten", "0123456789");
    Put("empty", "");
    // A name need not be UTF-8.
    Put("\x8E\x9A\xFF", "bytes");
    const struct {
        const char* name;
        std::string file;
        size_t limit;
        std::string bytes;
    } cases[] = {
        {"whole", "ten", SIZE_MAX, "0123456789"},
        {"limit", "ten", 4, "0123"},
        {"limitAtTheSize", "ten", 10, "0123456789"},
        {"empty", "empty", SIZE_MAX, ""},
        {"nameNotUtf8", "\x8E\x9A\xFF", SIZE_MAX, "bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = ReadInChild(dir_ + c.file, c.limit);
        ASSERT_TRUE(o.finished);
        EXPECT_TRUE(o.ok);
        EXPECT_EQ(o.error, 0);
        EXPECT_EQ(o.bytes, c.bytes);
    }
}

// Whatever else lies there is refused at once, as a file that cannot be read.
TEST_F(ReadFile, WhatIsNoRegularFileIsRefusedWithoutWaiting)
{
    ASSERT_EQ(mkfifo((dir_ + "fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir_ + "fifoWithWriter").c_str(), 0644), 0);
    // Held open for writing, never written: an open would pass, and a read wait for ever.
    writer_ = open((dir_ + "fifoWithWriter").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer_, 0);
    fs::create_symlink("/dev/zero", dir_ + "zero");
    fs::create_symlink("/dev/null", dir_ + "null");
    fs::create_directory(dir_ + "folder");
    fs::create_symlink(dir_ + "folder", dir_ + "linkToFolder");
    const struct {
        const char* name;
        int error;
    } cases[] = {
        {"fifo", kNotRegularFile},   {"fifoWithWriter", kNotRegularFile}, {"zero", kNotRegularFile},
        {"null", kNotRegularFile},   {"folder", kNotRegularFile},         {"linkToFolder", kNotRegularFile},
        {"missing", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = ReadInChild(dir_ + c.name, SIZE_MAX);
        ASSERT_TRUE(o.finished) << "the read waits";
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.error, c.error);
        EXPECT_EQ(o.bytes, "");
    }
}

// Files of the system's own say they are empty and hold more: nothing past the size is
// read. One whose read fails is a file that cannot be read.
TEST_F(ReadFile, NothingPastTheSizeIsRead)
{
    fs::create_symlink("/proc/self/status", dir_ + "status");
    const Outcome status = ReadInChild(dir_ + "status", SIZE_MAX);
    ASSERT_TRUE(status.finished);
    EXPECT_TRUE(status.ok);
    EXPECT_EQ(status.bytes, "");

    fs::create_symlink("/proc/self/mem", dir_ + "mem");
    const Outcome mem = ReadInChild(dir_ + "mem", SIZE_MAX);
    ASSERT_TRUE(mem.finished);
    EXPECT_FALSE(mem.ok);
    EXPECT_EQ(mem.error, EIO);

    // A file that grows after it was opened is read to the size it had then.
    Put("growing", "0123");
    ReadableFile file(dir_ + "growing");
    ASSERT_TRUE(file.IsOpen());
    std::ofstream(dir_ + "growing", std::ios::binary | std::ios::app) << "456789";
    char buffer[16] = {};
    EXPECT_EQ(file.ReadAt(0, buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "0123");
    EXPECT_EQ(file.ReadAt(2, buffer, sizeof buffer), 2);
    EXPECT_EQ(file.ReadAt(4, buffer, sizeof buffer), 0);
}

// A file cut shorter after it was opened: a read gives what is left and ends, at its start as
// past the new end.
TEST_F(ReadFile, AFileCutShorterWhileItIsReadEndsTheRead)
{
    Put("shrinking", "0123456789");
    const std::string path = dir_ + "shrinking";
    const Outcome o = InChild([&] {
        Outcome got;
        ReadableFile file(path);
        got.ok = file.IsOpen() && file.Size() == 10 && truncate(path.c_str(), 4) == 0;
        char buffer[16] = {};
        const ssize_t whole = file.ReadAt(0, buffer, sizeof buffer);
        const ssize_t past = file.ReadAt(6, buffer + 8, 4);
        got.bytes = std::to_string(whole) + " " + std::string(buffer, size_t(std::max<ssize_t>(whole, 0))) + " " +
                    std::to_string(past);
        return got;
    });
    ASSERT_TRUE(o.finished) << "the read does not end";
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.bytes, "4 0123 0");
}
