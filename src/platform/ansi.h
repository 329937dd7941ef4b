#pragma once
// The Japanese ANSI code page (932). Texts of the game are QStrings; file contents,
// settings values and command lines are byte strings in code page 932.
#include <QString>
#include <string>

using AnsiString = std::string;

// A character that code page 932 cannot hold becomes '?', as the Windows conversion does.
AnsiString ToAnsi(const QString& s);
// Bytes that are not valid code page 932 become U+FFFD.
QString FromAnsi(const AnsiString& s);
