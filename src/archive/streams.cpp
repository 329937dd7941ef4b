#include "streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

size_t TMemoryStream::Read(void* buffer, size_t count)
{
    if (pos_ < 0 || pos_ >= Size())
        return 0;
    size_t n = std::min(count, size_t(Size() - pos_));
    if (n > 0)
        std::memcpy(buffer, Memory.data() + pos_, n);
    pos_ += int64_t(n);
    return n;
}

void TMemoryStream::SetSize(int64_t size)
{
    if (size < 0)
        throw EStreamError("Stream size " + std::to_string(size) + " is negative");
    Memory.resize(size_t(size));
    if (pos_ > size)
        pos_ = size;
}

TFileStream::TFileStream(const std::string& fileName)
    // "e": the descriptor is not inherited by the programs the game starts.
    : file_(std::fopen(fileName.c_str(), "rbe"))
{
    if (!file_)
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
}

TFileStream::~TFileStream() { std::fclose(file_); }

size_t TFileStream::Read(void* buffer, size_t count)
{
    if (count == 0)
        return 0;
    return std::fread(buffer, 1, count, file_);
}

int64_t TFileStream::Position() const { return int64_t(ftello(file_)); }

void TFileStream::Seek(int64_t position)
{
    // A position before the start is refused by the system and leaves the stream where it is.
    fseeko(file_, off_t(position), SEEK_SET);
}

int64_t TFileStream::Size() const
{
    struct stat st;
    if (fstat(fileno(file_), &st) != 0)
        return 0;
    return int64_t(st.st_size);
}
