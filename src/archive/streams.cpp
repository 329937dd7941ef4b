#include "streams.h"

#include <algorithm>
#include <cstring>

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

EFOpenError::EFOpenError(int error) : std::runtime_error("ファイルを開けません"), error_(error) {}

void TMemoryStream::SetSize(int64_t size)
{
    if (size < 0)
        throw EStreamError("データの大きさ " + std::to_string(size) + " は負の値です");
    Memory.resize(size_t(size));
    if (pos_ > size)
        pos_ = size;
}

TFileStream::TFileStream(const std::string& fileName) : file_(fileName)
{
    if (!file_.IsOpen())
        throw EFOpenError(file_.Error());
}

size_t TFileStream::Read(void* buffer, size_t count)
{
    // A read that fails is a short read, as the end of the file is.
    const ssize_t n = file_.ReadAt(pos_, buffer, count);
    if (n <= 0)
        return 0;
    pos_ += n;
    return size_t(n);
}

void TFileStream::Seek(int64_t position)
{
    // A position before the start is refused and leaves the stream where it is.
    if (position >= 0)
        pos_ = position;
}
