#pragma once
// The children of this process, as the kernel lists them: for tests of what becomes of
// the programs the game starts.
#include <QCoreApplication>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>
#include <vector>

struct ChildInfo {
    pid_t pid;
    char state; // 'Z' for a zombie
};

// Children of this process whose program (the kernel's short name) is comm.
inline std::vector<ChildInfo> ChildrenNamed(const std::string& comm)
{
    std::vector<ChildInfo> out;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(e.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // pid (comm) state ppid ...
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 > stat.size())
            continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == getpid() && stat.substr(open + 1, close - open - 1) == comm)
            out.push_back({pid_t(std::stol(name)), state});
    }
    return out;
}

// Runs the event loop until pred holds, 10 s at most; pred's last answer.
inline bool EventsUntil(const std::function<bool()>& pred)
{
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!pred() && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(5ms);
    }
    return pred();
}

// Starts the program with exactly env as its environment, what it prints going to the file
// out; -1 when it could not be started.
inline pid_t SpawnWithOutput(const std::string& exe, std::vector<std::string> env, const std::string& out)
{
    std::vector<char*> e;
    for (std::string& s : env)
        e.push_back(s.data());
    e.push_back(nullptr);
    std::string program = exe;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, e.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}
