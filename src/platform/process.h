#pragma once
// Starting outside programs: always an argument vector, never a shell.
#include <string>
#include <sys/types.h>
#include <vector>

// Starts argv[0] with the arguments that follow; returns the process id, or -1 when the
// program could not be started. Returns once the process has started.
pid_t StartProcess(const std::vector<std::string>& argv);
// True while a process started here still runs. Reaps it once it has ended.
bool ProcessRunning(pid_t pid);
// Reaps every started process that has ended, so that none is left a zombie.
void ReapChildren();

// Tests record the commands instead of starting programs.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    virtual pid_t Start(const std::vector<std::string>& argv) = 0;
    virtual bool Running(pid_t pid) = 0;
};
// nullptr restores real processes.
void SetProcessLauncher(ProcessLauncher* launcher);
