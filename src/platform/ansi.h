#pragma once
// The Japanese ANSI code page (932). Texts of the game are QStrings; file contents,
// settings values and command lines are byte strings in code page 932.
#include <QString>
#include <string>
#include <string_view>

using AnsiString = std::string;

// A character that code page 932 cannot hold becomes '?', as the Windows conversion does.
AnsiString ToAnsi(const QString& s);
// Bytes that are not valid code page 932 become U+FFFD.
QString FromAnsi(const AnsiString& s);
// The number of bytes of the character that starts at byte i of s (1 or 2), as FromAnsi
// takes them: a text cut where a character starts converts to the start of the whole's.
size_t AnsiCharLength(std::string_view s, size_t i);
