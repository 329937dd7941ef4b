// The game's speech program. Every command is a process of its own:
//   /X:1/V:100  stay resident until told to quit (or until the game that started it ends)
//   /W:<text>   speak the text (code page 932) with espeak-ng's Japanese voice
//   /close2     tell the resident one to quit
// Without espeak-ng everything still works, silently.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iconv.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Per user: in the runtime folder when there is one, else in /tmp with the uid in the name.
std::string PidFilePath()
{
    std::string dir = "/tmp";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime && *runtime && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
        dir = runtime;
    return dir + "/pomuteran-softalk-" + std::to_string(::getuid()) + ".pid";
}

pid_t ReadPidFile(const std::string& path)
{
    // A FIFO that someone else put in /tmp must not hold the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    char buf[32] = {};
    ssize_t n = -1;
    // A file someone else put in /tmp names no process of ours, nor does anything that is
    // not a regular file.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid())
        n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    char* end = nullptr;
    long pid = std::strtol(buf, &end, 10);
    return pid > 0 && pid < (1L << 30) ? pid_t(pid) : -1;
}

void WritePidFile(const std::string& path)
{
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    // Nor a FIFO the temporary file's place.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    std::string text = std::to_string(::getpid()) + "\n";
    bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0)
        ::unlink(tmp.c_str());
}

std::string ExePath(const std::string& procExe)
{
    char buf[4096];
    ssize_t n = ::readlink(procExe.c_str(), buf, sizeof buf);
    if (n <= 0 || size_t(n) >= sizeof buf)
        return {};
    std::string path(buf, size_t(n));
    // A rebuilt program still counts as the same one.
    constexpr std::string_view deleted = " (deleted)";
    if (path.ends_with(deleted))
        path.resize(path.size() - deleted.size());
    return path;
}

// A pid file can outlive its process and its number be given to another; only a running
// copy of this program is ever signalled.
bool IsResident(pid_t pid)
{
    std::string self = ExePath("/proc/self/exe");
    return !self.empty() && ExePath("/proc/" + std::to_string(pid) + "/exe") == self;
}

int RunResident()
{
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigaddset(&quit, SIGINT);
    sigaddset(&quit, SIGHUP);
    sigprocmask(SIG_BLOCK, &quit, nullptr);

    // Never outlive the game: its end is our SIGTERM. A parent that is gone already
    // before the request took hold has left us orphaned: then quit at once.
    pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        return 0;

    const std::string pidFile = PidFilePath();
    WritePidFile(pidFile);
    int sig = 0;
    while (sigwait(&quit, &sig) != 0) {
    }
    if (ReadPidFile(pidFile) == ::getpid())
        ::unlink(pidFile.c_str());
    return 0;
}

int CloseResident()
{
    const std::string pidFile = PidFilePath();
    pid_t pid = ReadPidFile(pidFile);
    if (pid <= 0)
        return 1;
    if (!IsResident(pid)) {
        ::unlink(pidFile.c_str());
        return 1;
    }
    return ::kill(pid, SIGTERM) == 0 ? 0 : 1;
}

// Bytes that are not code page 932 are left out.
std::string Cp932ToUtf8(const std::string& in)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == iconv_t(-1))
        return {};
    std::string out;
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[1024];
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, dst);
        if (r == size_t(-1) && errno != E2BIG) {
            ++src;
            --srcLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

int Speak(const std::string& cp932)
{
    std::string text = Cp932ToUtf8(cp932);
    if (text.empty())
        return 0;
    std::string prog = "espeak-ng", voiceOpt = "-v", voice = "ja", end = "--";
    char* argv[] = {prog.data(), voiceOpt.data(), voice.data(), end.data(), text.data(), nullptr};
    pid_t pid;
    if (::posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0)
        return 0;
    // The game does not wait for us; waiting here keeps one process per spoken text.
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Options run together ("/X:1/V:100"); "/W:" takes the rest of the command line.
    bool close = false, speak = false;
    std::string text;
    for (int i = 1; i < argc && !speak; ++i) {
        std::string_view arg = argv[i];
        size_t pos = arg.find('/');
        while (pos != std::string_view::npos) {
            std::string_view opt = arg.substr(pos + 1);
            if (StartsWithNoCase(opt, "w:")) {
                speak = true;
                text = opt.substr(2);
                for (int j = i + 1; j < argc; ++j)
                    text += std::string(" ") + argv[j];
                break;
            }
            size_t next = opt.find('/');
            std::string_view name = opt.substr(0, next);
            if (StartsWithNoCase(name, "close") && (name.size() == 5 || name.substr(5) == "2"))
                close = true;
            pos = next == std::string_view::npos ? next : pos + 1 + next;
        }
    }
    if (close)
        return CloseResident();
    if (speak)
        return Speak(text);
    return RunResident();
}
