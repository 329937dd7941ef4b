#pragma once
// The syncs of folders in a test program that links folder_syncs.cpp: every fsync() of a
// folder in the program goes through it, so that a test can see each one happen and make
// one fail as a failing disk would.
#include <functional>
#include <string>

// hook hears of every folder sync, with the folder's path, and returns errno's value to
// fail it with, or 0 to let it go through to the system. nullptr: no folder sync is heard.
void OnFolderSync(std::function<int(const std::string& folder)> hook);
