#pragma once
// The children of this process, as the kernel lists them: for tests of what becomes of
// the programs the game starts.
#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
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
