#pragma once
// Files as bytes, for tests that prepare a program folder or read what the game wrote. Paths
// are bytes too: a folder's name need not be UTF-8.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(f.is_open()) << path;
    f.write(bytes.data(), std::streamsize(bytes.size()));
    f.close();
    ASSERT_FALSE(f.fail()) << path;
}

// nullopt when there is no regular file of that name (or it cannot be read).
inline std::optional<std::string> ReadBytesIfPresent(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream f(path, std::ios::binary);
    if (!f.is_open())
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad())
        return std::nullopt;
    return bytes;
}

// Empty when there is no such file.
inline std::string ReadBytes(const std::string& path) { return ReadBytesIfPresent(path).value_or(std::string()); }

// The names in a folder, sorted.
inline std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What is left to read from a descriptor (a pipe from a child), up to its end.
inline std::string ReadToEnd(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    return text;
}
