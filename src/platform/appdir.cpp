/*
 * Finds the program's folder through /proc/self/exe, unless an override is set, and tells whether
 * a path names a regular file.
 */
#include "appdir.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string g_override;
}

std::string ApplicationExeDir()
{
    if (!g_override.empty())
        return g_override;
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "./";
    // readlink writes no terminating zero, so n gives the length. "/opt/game/run" is then cut to
    // "/opt/game/".
    std::string path(buf, size_t(n));
    return path.substr(0, path.rfind('/') + 1);
}

void SetApplicationExeDirOverride(const std::string& dir)
{
    g_override = dir;
    if (!g_override.empty() && g_override.back() != '/')
        g_override += '/';
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
