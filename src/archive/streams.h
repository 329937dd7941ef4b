#pragma once
// The streams the archive reader works on: a file opened read-only and a memory stream.
#include "readfile.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The file cannot be opened for reading; Error() tells why: errno's value, or kNotRegularFile
// for a file that is not a regular file.
class EFOpenError : public std::runtime_error {
public:
    explicit EFOpenError(int error);
    int Error() const { return error_; }

private:
    int error_;
};
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to count bytes; a short read is no error.
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual int64_t Position() const = 0;
    virtual void Seek(int64_t position) = 0;
    virtual int64_t Size() const = 0;
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : Memory(std::move(bytes)) {}

    size_t Read(void* buffer, size_t count) override;
    int64_t Position() const override { return pos_; }
    void Seek(int64_t position) override { pos_ = position; }
    int64_t Size() const override { return static_cast<int64_t>(Memory.size()); }
    // A negative size raises EStreamError.
    void SetSize(int64_t size);

    std::vector<uint8_t> Memory;

private:
    int64_t pos_ = 0;
};

class TFileStream : public TStream {
public:
    // Opens read-only; raises EFOpenError when the file cannot be opened or is no regular
    // file. Nothing past the size it has then is read.
    explicit TFileStream(const std::string& fileName);

    size_t Read(void* buffer, size_t count) override;
    int64_t Position() const override { return pos_; }
    void Seek(int64_t position) override;
    int64_t Size() const override { return file_.Size(); }

private:
    ReadableFile file_;
    int64_t pos_ = 0;
};
