#include "replacefile.h"

#include "readfile.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::function<void(const std::string&, TReplaceStep)> g_stepHook;

void Step(const std::string& path, TReplaceStep step)
{
    if (g_stepHook)
        g_stepHook(path, step);
}

// The temporary beside path: ".tmp", the writer's process id, "-", the attempt.
const char* const kTemporaryMark = ".tmp";

std::string TemporaryName(const std::string& path, pid_t pid, int attempt)
{
    return path + kTemporaryMark + std::to_string(pid) + "-" + std::to_string(attempt);
}

// A number as std::to_string writes it: digits only, no leading zero.
std::optional<long> Number(std::string_view s)
{
    if (s.empty() || s.size() > 9 || (s.size() > 1 && s[0] == '0'))
        return std::nullopt;
    long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The writer's process id when name is a temporary of the file named base.
std::optional<pid_t> TemporaryOf(std::string_view name, std::string_view base)
{
    const std::string prefix = std::string(base) + kTemporaryMark;
    if (!name.starts_with(prefix))
        return std::nullopt;
    name.remove_prefix(prefix.size());
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos || !Number(name.substr(dash + 1)))
        return std::nullopt;
    const std::optional<long> pid = Number(name.substr(0, dash));
    if (!pid || *pid <= 0)
        return std::nullopt;
    return pid_t(*pid);
}

bool Running(pid_t pid)
{
    // A process of another user still counts.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

bool WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// errno's value when the folder holding path did not reach the disk, else 0. A folder that
// cannot be opened (one the player may write but not read) cannot be synced at all, nor
// one on a file system that syncs no folders (EINVAL): neither is a failure.
int SyncFolderOf(const std::string& path)
{
    const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0;
    const int error = ::fsync(dir) == 0 || errno == EINVAL ? 0 : errno;
    ::close(dir);
    return error;
}

} // namespace

void SetReplaceStepHook(std::function<void(const std::string&, TReplaceStep)> hook) { g_stepHook = std::move(hook); }

std::string WrittenFile(const std::string& path, int* error)
{
    // The kernel follows at most 40 links in a row; so do we.
    std::string file = path;
    for (int links = 0; links < 40; ++links) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return file;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(file.c_str(), buf, sizeof buf);
        if (n <= 0 || size_t(n) >= sizeof buf) {
            if (error)
                *error = n < 0 ? errno : ENAMETOOLONG;
            return {};
        }
        const std::string target(buf, size_t(n));
        // A relative link is read from the folder that holds it.
        const size_t slash = file.rfind('/');
        file = target.front() == '/' || slash == std::string::npos ? target : file.substr(0, slash + 1) + target;
    }
    if (error)
        *error = ELOOP;
    return {};
}

bool ReplaceFile(const std::string& path, const std::string& data, int* error)
{
    auto failed = [error](int e) {
        if (error)
            *error = e;
        return false;
    };
    int e = 0;
    // A link stays: the file it points to is the one replaced, through a temporary beside it.
    const std::string file = WrittenFile(path, &e);
    if (file.empty())
        return failed(e);
    struct stat old {};
    const bool hadOld = ::stat(file.c_str(), &old) == 0;
    // Only a file is replaced: a link may lead to a device or a folder, which stays as it is.
    if (hadOld && !S_ISREG(old.st_mode))
        return failed(S_ISDIR(old.st_mode) ? EISDIR : kNotRegularFile);
    // The folder may let anyone replace a file that only its owner may change (or nobody):
    // such a file is left as it is, as writing it in place would leave it.
    if (hadOld && ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
        return failed(errno);
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = TemporaryName(file, ::getpid(), attempt);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return failed(errno);
    }
    if (fd < 0)
        return failed(EEXIST);
    bool ok = WriteAll(fd, data);
    e = ok ? 0 : errno;
    if (ok && hadOld) {
        // The player's file stays theirs where the system lets us keep it so. Another
        // member's file in a folder a group shares keeps at least its group, so that the
        // others may still open it.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)!::fchown(fd, uid_t(-1), old.st_gid);
        ::fchmod(fd, old.st_mode & 07777);
    }
    if (::fsync(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok)
        Step(path, TReplaceStep::Written);
    if (ok && ::rename(tmp.c_str(), file.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return failed(e == 0 ? EIO : e);
    }
    // The rename is on disk before the caller writes its next file: the files of a save
    // reach the disk in the order they are written, whenever the power goes. One that may
    // not be is no replacement the caller can count on.
    const int synced = SyncFolderOf(file);
    Step(path, TReplaceStep::Replaced);
    return synced == 0 || failed(synced);
}

bool RemoveFile(const std::string& path, int* error)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        if (error)
            *error = errno;
        return false;
    }
    Step(path, TReplaceStep::Removed);
    return true;
}

void RemoveStaleReplacements(const std::string& name)
{
    // The temporaries lie beside the file a link points to.
    const std::string path = WrittenFile(name);
    if (path.empty())
        return;
    const size_t slash = path.rfind('/');
    const std::string dir = FolderOf(path) + "/";
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d)) {
        const std::optional<pid_t> writer = TemporaryOf(e->d_name, base);
        if (writer && (*writer == ::getpid() || !Running(*writer)))
            stale.push_back(dir + e->d_name);
    }
    ::closedir(d);
    for (const std::string& file : stale) {
        struct stat st {};
        // ReplaceFile only ever makes plain files.
        if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(file.c_str());
    }
}
