#pragma once
// A lock that copies of the game running at once take on one folder, around writes of
// several files that must not interleave with another copy's, and around reads that must
// not see such writes half done. Advisory: only copies of the game heed it.
#include <string>

class FolderLock {
public:
    // Waits up to patienceMs for a copy that holds it to let go.
    FolderLock(const std::string& folder, int patienceMs);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // True when another copy held the lock all that time. A folder that cannot be locked at
    // all (a file system without locks) is not busy: nobody can lock it, so the game goes on.
    bool Busy() const { return busy_; }

private:
    int fd_ = -1;
    bool busy_ = false;
};
