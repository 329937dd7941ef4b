#include "temp_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr char kPrefix[] = "pomu-tests-";

// A folder is in use while a lock on it is held: by the program that made it and by the
// children it forked, which share the descriptor, and by nobody once they are all gone,
// however they ended. (A process id could be taken by another program meanwhile, or
// belong to a process in another namespace that shares /tmp.)
std::string g_folder;
pid_t g_owner = -1;

std::string TempBase()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// A test may have left a folder its owner cannot search or write; the owner may change
// that, and must to empty it.
void RemoveTree(const fs::path& path)
{
    std::error_code ignored;
    if (fs::is_directory(fs::symlink_status(path, ignored))) {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(path, ignored), end; !ignored && it != end; it.increment(ignored))
            entries.push_back(it->path());
        for (const fs::path& entry : entries)
            RemoveTree(entry);
    }
    fs::remove(path, ignored);
}

void RemoveOwnFolder()
{
    // Not in a forked child that exits: the folder is its parent's.
    if (getpid() == g_owner)
        RemoveTree(g_folder);
}

} // namespace

void RemoveAbandonedTempFolders(const std::string& base)
{
    std::error_code error;
    std::vector<fs::path> candidates;
    for (fs::directory_iterator it(base, error), end; !error && it != end; it.increment(error))
        if (it->path().filename().string().starts_with(kPrefix))
            candidates.push_back(it->path());
    for (const fs::path& path : candidates) {
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // Held by the lock while it goes, so that nobody takes it up meanwhile.
        if (fstat(fd, &st) == 0 && st.st_uid == getuid() && flock(fd, LOCK_EX | LOCK_NB) == 0)
            RemoveTree(path);
        close(fd);
    }
}

void UseOwnTempFolder()
{
    const std::string base = TempBase();
    RemoveAbandonedTempFolders(base);
    std::string folder;
    // Another program's sweep may take a folder between its making and its lock: then the
    // locked folder is gone (no links), and another is made.
    for (int attempt = 0; attempt < 10 && folder.empty(); ++attempt) {
        std::string name = base + "/" + kPrefix + "XXXXXX";
        if (!mkdtemp(name.data())) {
            std::fprintf(stderr, "No temporary folder of the tests' own in %s: %s\n", base.c_str(),
                         std::strerror(errno));
            return;
        }
        const int fd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0)
            folder = name; // the descriptor stays open, and the lock with it, to the end
        else if (fd >= 0)
            close(fd);
    }
    if (folder.empty()) {
        std::fprintf(stderr, "No temporary folder of the tests' own in %s\n", base.c_str());
        return;
    }
    // Qt and the speech program keep their runtime files here instead of a runtime folder
    // shared with the player's own programs, or one Qt would make in /tmp.
    const std::string runtime = folder + "/run";
    mkdir(runtime.c_str(), 0700);
    setenv("TMPDIR", folder.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    g_folder = folder;
    g_owner = getpid();
    std::atexit(RemoveOwnFolder);
}

std::string NewTempFolder(const std::string& stem)
{
    std::string name = TempBase() + "/" + stem + ".XXXXXX";
    return mkdtemp(name.data()) ? name : std::string();
}
