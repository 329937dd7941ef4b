#pragma once
// Files as bytes, for tests that prepare a program folder or read what the game wrote.
#include <QFile>
#include <gtest/gtest.h>

#include <optional>
#include <string>

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path;
    ASSERT_EQ(f.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size())) << path;
}

// nullopt when there is no file of that name (or it cannot be read).
inline std::optional<std::string> ReadBytesIfPresent(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll().toStdString();
}

// Empty when there is no such file.
inline std::string ReadBytes(const std::string& path) { return ReadBytesIfPresent(path).value_or(std::string()); }
