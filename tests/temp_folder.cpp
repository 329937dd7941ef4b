#include "temp_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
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
// belong to a process in another namespace that shares /tmp.) A program it started does
// not hold the lock, for the descriptor closes on exec; see InUse.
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

// Whether fd's folder bears the mark: a file of our own, not a link, with the mark's text.
bool Marked(int fd)
{
    const int mark = openat(fd, kTempFolderMark, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (mark < 0)
        return false;
    const std::string_view text = kTempFolderMarkText;
    struct stat st {};
    std::string content(text.size() + 1, '\0');
    const bool marked = fstat(mark, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid() &&
                        pread(mark, content.data(), content.size(), 0) == ssize_t(text.size()) &&
                        content.starts_with(text);
    close(mark);
    return marked;
}

// Where a path lies, links and all resolved, so that two spellings of one folder agree; a
// relative path is the process's own, from its current folder.
fs::path Resolved(const std::string& path, const std::string& proc)
{
    const fs::path full = path.starts_with('/') ? fs::path(path) : fs::path(proc + "/cwd") / path;
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(full, error);
    return error ? full.lexically_normal() : resolved;
}

// Whether path is the folder or lies in it.
bool Within(const fs::path& path, const std::string& folder)
{
    const std::string& p = path.native();
    return p.starts_with(folder) && (p.size() == folder.size() || p[folder.size()] == '/');
}

// Whether a living process works in the folder: one whose current folder is in it, or that
// was started with the temporary or runtime folder in it. That covers every program that a
// program of the tests started, and what those started in turn, for they inherit the
// environment though not the lock. (The environment shown is the one the process was
// started with: a forked child shows its parent's, but holds the lock.)
bool InUse(const fs::path& path)
{
    std::error_code error;
    const std::string folder = fs::canonical(path, error).native();
    if (error)
        return true; // what cannot be told about stays
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().native();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string proc = it->path().native();
        std::error_code ignored;
        const fs::path cwd = fs::read_symlink(proc + "/cwd", ignored);
        if (!ignored && Within(cwd, folder))
            return true;
        // Unreadable for another user's process, and empty for one that has ended.
        const int fd = open((proc + "/environ").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        std::string environment;
        char buffer[65536];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
            environment.append(buffer, size_t(n));
        close(fd);
        for (size_t at = 0, next; at < environment.size(); at = next + 1) {
            next = std::min(environment.find('\0', at), environment.size());
            const std::string_view entry(environment.data() + at, next - at);
            for (const std::string_view variable : {"TMPDIR=", "XDG_RUNTIME_DIR="})
                if (entry.starts_with(variable) && entry.size() > variable.size() &&
                    Within(Resolved(std::string(entry.substr(variable.size())), proc), folder))
                    return true;
        }
    }
    return false;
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
        if (fstat(fd, &st) == 0 && st.st_uid == getuid() && flock(fd, LOCK_EX | LOCK_NB) == 0 && Marked(fd) &&
            !InUse(path))
            RemoveTree(path);
        close(fd);
    }
}

void UseOwnTempFolder()
{
    const std::string base = TempBase();
    RemoveAbandonedTempFolders(base);
    std::string folder;
    // Something else may take a folder between its making and its lock (a cleaner of /tmp):
    // then the locked folder is gone (no links), and another is made.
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
    // Marked only under the lock, so that no sweep takes the folder before it is held. One
    // that could not be marked is never swept, only removed at the end.
    const int mark =
        open((folder + "/" + kTempFolderMark).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const std::string_view text = kTempFolderMarkText;
    if (mark < 0 || write(mark, text.data(), text.size()) != ssize_t(text.size()))
        std::fprintf(stderr, "The tests' temporary folder %s is not marked\n", folder.c_str());
    if (mark >= 0)
        close(mark);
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
