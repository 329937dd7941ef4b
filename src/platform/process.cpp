#include "process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

ProcessLauncher* g_launcher = nullptr;
std::mutex g_mutex;
// Only processes started here are ever waited for: a child of someone else's (Qt's,
// a test's) must keep its exit status for its owner.
std::vector<pid_t> g_children;

// True once the process has ended and been reaped, or is no longer ours to wait for.
bool Reap(pid_t pid)
{
    for (;;) {
        int status;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == 0)
            return false;
        if (r < 0 && errno == EINTR)
            continue;
        return true;
    }
}

void ReapLocked() { std::erase_if(g_children, Reap); }

} // namespace

void SetProcessLauncher(ProcessLauncher* launcher) { g_launcher = launcher; }

pid_t StartProcess(const std::vector<std::string>& argv)
{
    if (g_launcher)
        return g_launcher->Start(argv);
    std::lock_guard lock(g_mutex);
    ReapLocked();
    if (argv.empty() || argv[0].empty())
        return -1;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The child starts clean: no signal blocked or ignored, and none of our files open
    // but the three standard ones.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // glibc's posix_spawn returns only after the exec, and reports its failure.
    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return -1;
    g_children.push_back(pid);
    return pid;
}

bool ProcessRunning(pid_t pid)
{
    if (g_launcher)
        return g_launcher->Running(pid);
    std::lock_guard lock(g_mutex);
    bool running = false;
    if (pid > 0 && std::find(g_children.begin(), g_children.end(), pid) != g_children.end())
        running = !Reap(pid);
    ReapLocked();
    return running;
}

void ReapChildren()
{
    std::lock_guard lock(g_mutex);
    ReapLocked();
}
