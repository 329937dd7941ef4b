/*
 * Starts a private Xvfb for the tests and reads back over plain Xlib what an X server holds about
 * windows: names, class, owning process and dialog type. A successful Start fills in the display
 * name that clients connect to and leaves a child process, which the destructor ends and reaps.
 * The window queries work on a connection from OpenDisplay or, inside a Qt program, from
 * QtDisplay, and share the small property readers at the top.
 */
#include "xserver.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Last: Xlib's macros would clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

std::string Log(int fd)
{
    std::string text;
    char buffer[4096];
    // The spawned server's stderr shares this descriptor's offset, which therefore stands at the
    // end of what was written.
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    return text;
}

// False creates a name the server does not know yet, so the result is a usable atom that simply
// matches nothing.
Atom AtomNamed(Display* display, const char* name) { return XInternAtom(display, name, False); }

QString TextProperty(Display* display, Window window, Atom property)
{
    XTextProperty text{};
    if (!XGetTextProperty(display, window, &text, property))
        return QString();
    QString out;
    char** list = nullptr;
    int count = 0;
    // Negative results are errors; a positive one counts characters that could not be converted,
    // and the text is still used.
    if (Xutf8TextPropertyToTextList(display, &text, &list, &count) >= Success && list) {
        for (int i = 0; i < count; ++i)
            out += QString::fromUtf8(list[i]);
        XFreeStringList(list);
    }
    XFree(text.value);
    return out;
}

// The 32-bit items of a property; empty when the window has none.
std::vector<unsigned long> Items(Display* display, Window window, Atom property, Atom type)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
        // Xlib delivers 32-bit items as an array of C longs, 8 bytes each on 64-bit Linux, so
        // reading them as uint32_t would split them.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        out.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return out;
}

} // namespace

XServer::~XServer()
{
    // Without a child pid_ must not reach kill: -1 there means every process the user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool XServer::Start(std::string& error)
{
    // Xvfb picks a free display and writes its number here once it takes connections.
    int ready[2];
    if (pipe(ready) != 0) {
        error = std::strerror(errno);
        return false;
    }
    fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    std::error_code noTemp;
    std::string logName = std::filesystem::temp_directory_path(noTemp).string() + "/xvfb-log-XXXXXX";
    const int log = noTemp ? -1 : mkostemp(logName.data(), O_CLOEXEC);
    // The nameless file lives on through its descriptors and vanishes when the last one closes.
    if (log >= 0)
        unlink(logName.c_str());
    const std::string fd = std::to_string(ready[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                          // Gone with the last client, the test's own connection, however the test ends.
                          "-terminate", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The copy made at 2 survives the exec, while the original descriptor is closed by O_CLOEXEC.
    if (log >= 0)
        posix_spawn_file_actions_adddup2(&actions, log, 2);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With our write end still open, a server that dies early would give no end of file, and the
    // loop below would wait its full 30 seconds.
    close(ready[1]);
    if (spawned != 0) {
        pid_ = -1;
        error = std::string("Xvfb cannot be started (") + std::strerror(spawned) + "); it comes with the package xvfb";
        close(ready[0]);
        if (log >= 0)
            close(log);
        return false;
    }
    std::string number;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < until) {
        pollfd p{ready[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c;
        if (read(ready[0], &c, 1) != 1)
            break;
        // The number ends at the newline: "99\n" gives "99" and the display ":99". A newline
        // before any digit is skipped.
        if (c == '\n')
            done = !number.empty();
        else
            number += c;
    }
    close(ready[0]);
    if (!done) {
        error = "Xvfb did not start: " + (log >= 0 ? Log(log) : std::string("no log"));
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        // Already reaped here, so the destructor must not signal a pid that may since belong to
        // another process.
        pid_ = -1;
    } else {
        display_ = ":" + number;
    }
    if (log >= 0)
        close(log);
    return done;
}

WindowNames NamesOf(Display* display, unsigned long window)
{
    WindowNames names;
    names.netWmName = TextProperty(display, window, AtomNamed(display, "_NET_WM_NAME"));
    names.wmName = TextProperty(display, window, XA_WM_NAME);
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint)) {
        names.wmClass = QString::fromUtf8(hint.res_name) + '/' + QString::fromUtf8(hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    return names;
}

// Looks only at the root's direct children, where top-level windows sit unless a window manager
// has put them into frames. XQueryTree lists them from bottom to top, and the result keeps that
// order.
std::vector<ShownWindow> ShownWindowsOf(Display* display, pid_t pid)
{
    std::vector<ShownWindow> out;
    Window root = DefaultRootWindow(display), parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return out;
    const Atom pidAtom = AtomNamed(display, "_NET_WM_PID"), typeAtom = AtomNamed(display, "_NET_WM_WINDOW_TYPE"),
               dialogType = AtomNamed(display, "_NET_WM_WINDOW_TYPE_DIALOG");
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // A window can vanish after the tree was read; the call then fails and the window is
        // skipped.
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        const auto owner = Items(display, children[i], pidAtom, XA_CARDINAL);
        if (owner.empty() || pid_t(owner[0]) != pid)
            continue;
        bool dialog = false;
        for (unsigned long type : Items(display, children[i], typeAtom, XA_ATOM))
            dialog = dialog || type == dialogType;
        out.push_back({children[i], dialog});
    }
    if (children)
        XFree(children);
    return out;
}

// Only asks: the program decides what to do, so a caller has to wait for the window to go. With an
// empty event mask the event goes to the client that created the window.
void AskToClose(Display* display, unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = AtomNamed(display, "WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(AtomNamed(display, "WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

std::unique_ptr<Display, int (*)(Display*)> OpenDisplay(const std::string& display)
{
    // Xlib's default handler exits the process on a protocol error, such as a query for a window
    // just closed. The handler is set for the whole process, not for this connection alone.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    return {XOpenDisplay(display.c_str()), XCloseDisplay};
}

// The connection stays Qt's, so callers must not close it; null when Qt does not run on X11.
Display* QtDisplay()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}
