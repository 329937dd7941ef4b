#pragma once
// Starting outside programs: always an argument vector, never a shell.
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Starts argv[0] with the arguments that follow; returns the process id, or -1 when the
// program could not be started. Returns once the process has started. Started on the
// thread of a running Qt application, the process is reaped from its event loop as soon as
// it ends, and onExit, when given, then gets its exit status as waitpid gives it.
pid_t StartProcess(const std::vector<std::string>& argv, std::function<void(int status)> onExit = {});
// True while a process started here still runs.
bool ProcessRunning(pid_t pid);
// Reaps every started process that has ended and that no event loop watches, so that none
// is left a zombie.
void ReapChildren();

// The first executable file of that name in the folders of PATH; empty when there is none.
std::string FindProgram(const std::string& name);

// Tests record the commands instead of starting programs.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    virtual pid_t Start(const std::vector<std::string>& argv) = 0;
    virtual bool Running(pid_t pid) = 0;
};
// nullptr restores real processes. A launcher's starts end no one's wait: onExit is not called.
void SetProcessLauncher(ProcessLauncher* launcher);
