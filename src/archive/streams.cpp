// Stub: the streams are being written.
#include "streams.h"

#include <algorithm>
#include <cstring>

size_t TMemoryStream::Read(void* buffer, size_t count)
{
    if (pos_ < 0 || pos_ >= Size())
        return 0;
    size_t n = std::min(count, size_t(Size() - pos_));
    std::memcpy(buffer, Memory.data() + pos_, n);
    pos_ += int64_t(n);
    return n;
}
void TMemoryStream::SetSize(int64_t size)
{
    if (size < 0)
        throw EStreamError("stream size");
    Memory.resize(size_t(size));
}
TFileStream::TFileStream(const std::string& fileName) : file_(std::fopen(fileName.c_str(), "rb"))
{
    if (!file_)
        throw EFOpenError(fileName);
}
TFileStream::~TFileStream() { std::fclose(file_); }
size_t TFileStream::Read(void* buffer, size_t count) { return std::fread(buffer, 1, count, file_); }
int64_t TFileStream::Position() const { return std::ftell(file_); }
void TFileStream::Seek(int64_t position) { std::fseek(file_, long(position), SEEK_SET); }
int64_t TFileStream::Size() const { return 0; }
