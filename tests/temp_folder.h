#pragma once
// Every test program keeps what it and the processes it starts put in temporary files in
// one folder of its own, which goes when the program ends. A child that is killed or ends
// without tidying leaves its files in there, not in /tmp; the folder of a program that was
// itself killed goes at the start of the next one, once nothing it started still runs.
#include <string>

// First thing in main, before anything makes a temporary file: makes the folder in TMPDIR
// (else /tmp) and points TMPDIR and XDG_RUNTIME_DIR into it.
void UseOwnTempFolder();

// Removes the folders in base that test programs made and that no living process holds or
// works in.
void RemoveAbandonedTempFolders(const std::string& base);

// The file that a program puts in its folder as it makes it, which tells the folder from a
// player's that has a name like it: only a folder that has it is ever swept.
inline constexpr char kTempFolderMark[] = "made-by-pomu-tests";
inline constexpr char kTempFolderMarkText[] = "A test program's temporary folder: it goes when no test uses it.\n";

// A new folder in TMPDIR for one test, its name starting with stem; empty when none can
// be made.
std::string NewTempFolder(const std::string& stem);
