#include "process.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

ProcessLauncher* g_launcher = nullptr;
std::mutex g_mutex;

struct Child {
    pid_t pid = -1;
    // Readable once the process has ended; -1 when no event loop watches it.
    int pidfd = -1;
    QSocketNotifier* notifier = nullptr;
    std::function<void(int)> onExit;
};
// Only processes started here are ever waited for: a child of someone else's (Qt's,
// a test's) must keep its exit status for its owner.
std::vector<Child> g_children;

// True once the process has ended and been reaped, or is no longer ours to wait for.
bool Reap(pid_t pid, int* status = nullptr)
{
    for (;;) {
        int st = -1;
        pid_t r = ::waitpid(pid, &st, WNOHANG);
        if (r == 0)
            return false;
        if (r < 0 && errno == EINTR)
            continue;
        if (status)
            *status = r == pid ? st : -1;
        return true;
    }
}

// Without reaping: a watched process is its watcher's to reap.
bool Ended(pid_t pid)
{
    siginfo_t info {};
    for (;;) {
        int r = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (r < 0 && errno == EINTR)
            continue;
        return r < 0 || info.si_pid == pid;
    }
}

void ReapLocked()
{
    std::erase_if(g_children, [](const Child& c) { return c.notifier == nullptr && Reap(c.pid); });
}

// The event loop reaps the process the moment it ends, and tells whoever asked.
void OnEnded(pid_t pid)
{
    std::function<void(int)> onExit;
    int status = -1;
    {
        std::lock_guard lock(g_mutex);
        auto it = std::find_if(g_children.begin(), g_children.end(), [pid](const Child& c) { return c.pid == pid; });
        if (it == g_children.end() || !Reap(pid, &status))
            return;
        it->notifier->setEnabled(false);
        it->notifier->deleteLater();
        ::close(it->pidfd);
        onExit = std::move(it->onExit);
        g_children.erase(it);
    }
    if (onExit)
        onExit(status);
}

void Watch(Child& child)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
#ifdef SYS_pidfd_open
    const int fd = int(::syscall(SYS_pidfd_open, child.pid, 0));
    if (fd < 0)
        return;
    child.pidfd = fd;
    child.notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    const pid_t pid = child.pid;
    QObject::connect(child.notifier, &QSocketNotifier::activated, [pid] { OnEnded(pid); });
#endif
}

} // namespace

void SetProcessLauncher(ProcessLauncher* launcher) { g_launcher = launcher; }

pid_t StartProcess(const std::vector<std::string>& argv, std::function<void(int status)> onExit)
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
    Child& child = g_children.emplace_back();
    child.pid = pid;
    child.onExit = std::move(onExit);
    Watch(child);
    return pid;
}

bool ProcessRunning(pid_t pid)
{
    if (g_launcher)
        return g_launcher->Running(pid);
    std::lock_guard lock(g_mutex);
    ReapLocked();
    auto it = std::find_if(g_children.begin(), g_children.end(), [pid](const Child& c) { return c.pid == pid; });
    return pid > 0 && it != g_children.end() && !Ended(pid);
}

void ReapChildren()
{
    std::lock_guard lock(g_mutex);
    ReapLocked();
}

std::string FindProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (!path || name.empty() || name.find('/') != std::string::npos)
        return {};
    std::string_view rest = path;
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // An empty entry (the current folder) is never searched: a game must not run what
        // happens to lie where it was started.
        if (dir.empty() || dir.front() != '/')
            continue;
        const std::string file = std::string(dir) + "/" + name;
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0)
            return file;
    }
    return {};
}
