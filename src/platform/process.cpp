// Stub: process start is being written.
#include "process.h"

namespace {
ProcessLauncher* g_launcher = nullptr;
}
void SetProcessLauncher(ProcessLauncher* launcher) { g_launcher = launcher; }
pid_t StartProcess(const std::vector<std::string>& argv) { return g_launcher ? g_launcher->Start(argv) : -1; }
bool ProcessRunning(pid_t pid) { return g_launcher ? g_launcher->Running(pid) : false; }
void ReapChildren() {}
