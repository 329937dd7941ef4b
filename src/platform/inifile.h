#pragma once
// Windows profile files: sections and keys matched without regard to ASCII case,
// values trimmed and unquoted on reading; each write goes to disk at once, replacing
// the key in place or appending it, keeping every other line as it was, creating the
// file and the section when missing. All texts are code page 932 bytes.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class EIniFileException : public std::runtime_error {
public:
    // error: errno's value (or kNotRegularFile) that made the write fail, 0 when unknown.
    explicit EIniFileException(const std::string& message, int error = 0)
        : std::runtime_error(message), error_(error)
    {
    }
    int Error() const { return error_; }

private:
    int error_;
};

// The message of EIniFileException for path, errno's value error giving the reason.
std::string WriteFailure(const std::string& path, int error);

struct TIniValue {
    std::string section, key, value;
};

class TIniFile {
public:
    explicit TIniFile(std::string fileName);
    // Reads come from these bytes, as a file would hold them, instead of the file itself:
    // the copy that a caller has already read, or kept.
    TIniFile(std::string fileName, std::string bytes);

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    // A value that is not a whole number counts as missing.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def) const;
    // Any whole number other than 0 is true.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    // Throws EIniFileException ("<path> に書き込めません。" and the system's reason) when the
    // file cannot be written.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    // Several keys, each as WriteString sets it, in one replacement of the file: whoever
    // reads it, or a kill half-way, finds all of them or none.
    void WriteValues(const std::vector<TIniValue>& values);

    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
    std::optional<std::string> bytes_;
};
