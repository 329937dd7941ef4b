#pragma once
// Every test program keeps what it and the processes it starts put in temporary files in
// one folder of its own, which goes when the program ends. A child that is killed or ends
// without tidying leaves its files in there, not in /tmp; the folder of a program that was
// itself killed goes at the start of the next one.
#include <string>

// First thing in main, before anything makes a temporary file: makes the folder in TMPDIR
// (else /tmp) and points TMPDIR and XDG_RUNTIME_DIR into it.
void UseOwnTempFolder();

// Removes the test programs' folders in base that no living process holds.
void RemoveAbandonedTempFolders(const std::string& base);

// A new folder in TMPDIR for one test, its name starting with stem; empty when none can
// be made.
std::string NewTempFolder(const std::string& stem);
