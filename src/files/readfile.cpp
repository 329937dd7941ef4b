/*
 * Opens a regular file and reads it by position, never past the size recorded at opening. The
 * constructor leaves either a usable descriptor or an error code behind, and the read methods
 * start by testing the descriptor. ReadFileBytes builds on this to load a file, or its first limit
 * bytes, into a string and hands the stored error to its caller.
 */
#include "readfile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

ReadableFile::ReadableFile(const std::string& path)
{
    struct stat st {};
    // Anything else is not even opened: opening a device can do things of its own.
    if (::stat(path.c_str(), &st) != 0) {
        error_ = errno;
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        error_ = kNotRegularFile;
        return;
    }
    // Should a FIFO or a device take its place in between, the open still cannot wait, and
    // what it opened is looked at again.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    if (::fstat(fd, &st) != 0)
        error_ = errno;
    else if (!S_ISREG(st.st_mode))
        error_ = kNotRegularFile;
    // fd_ is still unset here, so the destructor will not close this descriptor a second time.
    if (error_ != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    size_ = int64_t(st.st_size);
}

ReadableFile::~ReadableFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

ssize_t ReadableFile::ReadAt(int64_t position, void* buffer, size_t count)
{
    if (fd_ < 0)
        return -1;
    if (position < 0 || position >= size_)
        return 0;
    // With size_ 100 and position 90, a count of 64 becomes 10. The subtraction cannot go negative
    // after the test above.
    count = size_t(std::min<uint64_t>(count, uint64_t(size_ - position)));
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, count - done, off_t(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Bytes already read in earlier rounds are given up: the caller gets -1, not a partial
        // count.
        if (n < 0) {
            error_ = errno;
            return -1;
        }
        // Cut shorter since it was opened.
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

bool ReadableFile::ReadsAtAll()
{
    if (fd_ < 0)
        return false;
    char byte;
    for (;;) {
        if (::pread(fd_, &byte, 1, 0) >= 0)
            return true;
        if (errno != EINTR) {
            error_ = errno;
            return false;
        }
    }
}

bool ReadFileBytes(const std::string& path, std::string& out, int& error, size_t limit)
{
    ReadableFile file(path);
    return ReadFileBytes(file, out, error, limit);
}

bool ReadFileBytes(ReadableFile& file, std::string& out, int& error, size_t limit)
{
    out.clear();
    error = 0;
    if (!file.IsOpen()) {
        error = file.Error();
        return false;
    }
    // A longer file is cut without an error: 10 bytes with a limit of 4 give 4 bytes and true.
    const size_t want = size_t(std::min<uint64_t>(uint64_t(file.Size()), limit));
    try {
        out.resize(want);
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
        return false;
    } catch (const std::length_error&) {
        error = ENOMEM;
        return false;
    }
    // ReadAt returns 0 for an empty range without touching the file, so a read error would go
    // unnoticed; ReadsAtAll tries one byte instead.
    const ssize_t n = want > 0 ? file.ReadAt(0, out.data(), want) : (file.ReadsAtAll() ? 0 : -1);
    if (n < 0) {
        error = file.Error();
        out.clear();
        out.shrink_to_fit();
        return false;
    }
    out.resize(size_t(n));
    return true;
}
