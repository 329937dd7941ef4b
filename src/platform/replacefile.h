#pragma once
// Every file the game writes is written beside the old one and renamed over it, so that a
// write that fails, or that the disk cuts short, leaves the old file as it was. A name that
// is a symbolic link keeps its link: the file it points to is replaced. What is no regular
// file (a device, a folder) is never replaced (kNotRegularFile), nor a file this process may
// not write: the write fails with EACCES, as writing it in place would.
#include <functional>
#include <string>

// False when the file could not be written; error then holds errno's value or
// kNotRegularFile. Once it returns true, the new file is on disk, its folder synced (where
// the folder can be opened to be synced). A folder whose sync fails makes it false: the
// new file is then in place, but may not outlast a power cut.
bool ReplaceFile(const std::string& path, const std::string& bytes, int* error = nullptr);

// The file that writing path replaces: path itself, or where its links lead (maybe a file
// still to be made). Empty, with errno's value in error, when the links cannot be followed.
std::string WrittenFile(const std::string& path, int* error = nullptr);

// Removes a file; one that is not there counts as removed. False with errno's value in
// error when it stays.
bool RemoveFile(const std::string& path, int* error = nullptr);

// Tests stop the program between the steps of a write: the hook hears of each file once its
// new bytes lie complete beside it, again once they have replaced it, and of each removal.
enum class TReplaceStep { Written, Replaced, Removed };
void SetReplaceStepHook(std::function<void(const std::string& path, TReplaceStep step)> hook);

// Removes the temporary files that writes of path cut short (by a kill) left beside it:
// only names ReplaceFile itself gives, and none of a process that still runs, which may
// be writing it now. One of this process counts as left over: call it before writing.
void RemoveStaleReplacements(const std::string& path);
