/*
 * Puts each sync of a folder to the hook first, and lets it reach the C library only when the hook
 * answers 0; other descriptors pass straight through.
 */
#include "folder_syncs.h"

#include <cerrno>
#include <climits>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::function<int(const std::string&)> g_hook;
}

void OnFolderSync(std::function<int(const std::string&)> hook) { g_hook = std::move(hook); }

// Takes the place of the C library's for the whole program, which is linked with it.
extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const auto system = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    struct stat st {};
    if (g_hook && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        char path[PATH_MAX];
        // readlink adds no ending zero, so its count sets the path's length.
        const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
        if (const int error = g_hook(n > 0 ? std::string(path, size_t(n)) : std::string()); error != 0) {
            errno = error;
            return -1;
        }
    }
    return system(fd);
}
