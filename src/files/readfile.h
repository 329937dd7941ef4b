#pragma once
// Every read of a file goes through here. A file is named by the bytes of its path,
// whatever they are; it is read only when it is a regular file, opened so that no open can
// wait (a FIFO nobody writes, a device), and never past the size it had when it was
// opened: no file can make a read endless or larger than the file itself.
// Neither Qt nor the game: the archive reader reads through it too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

// The error of a file that is not a regular file (a FIFO, a device, a folder): such a
// file cannot be read.
inline constexpr int kNotRegularFile = -1;

// A regular file open for reading, closed with the object.
class ReadableFile {
public:
    explicit ReadableFile(const std::string& path);
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // Why it did not open, or why the last read failed: errno's value or kNotRegularFile.
    int Error() const { return error_; }
    // The size when it was opened.
    int64_t Size() const { return size_; }
    // Up to count bytes from position on, fewer at the size; -1 when the read fails.
    ssize_t ReadAt(int64_t position, void* buffer, size_t count);
    // Whether a read at its start succeeds: files of the system's own (/proc) have size 0
    // and may still fail to be read.
    bool ReadsAtAll();

private:
    int fd_ = -1;
    int error_ = 0;
    int64_t size_ = 0;
};

// The file's bytes, at most limit of them. False when it cannot be read, with errno's value
// in error (ENOENT: there is none; ENOMEM: they do not fit in memory) or kNotRegularFile.
bool ReadFileBytes(const std::string& path, std::string& out, int& error, size_t limit = SIZE_MAX);
// The same from a file already open, so that its size can be looked at before the read.
bool ReadFileBytes(ReadableFile& file, std::string& out, int& error, size_t limit = SIZE_MAX);
