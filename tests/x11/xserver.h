#pragma once
// An X server of the tests' own (Xvfb on a display nobody uses), and the names its windows
// carry, read as a window manager and a task bar read them.
#include <QString>

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

typedef struct _XDisplay Display;

class XServer {
public:
    XServer() = default;
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    // Ends the server.
    ~XServer();
    // False, with the reason in error, when no server could be started.
    bool Start(std::string& error);
    // ":N"
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct WindowNames {
    QString netWmName; // _NET_WM_NAME, as window managers show it
    QString wmName;    // WM_NAME, as older ones do
    QString wmClass;   // WM_CLASS, instance and class joined by "/", by which task bars group
};
WindowNames NamesOf(Display* display, unsigned long window);

struct ShownWindow {
    unsigned long id;
    bool dialog; // a box or a dialog rather than a main window
};
// The top-level windows that process pid shows (mapped) on the display.
std::vector<ShownWindow> ShownWindowsOf(Display* display, pid_t pid);

// The close box, as a window manager sends it.
void AskToClose(Display* display, unsigned long window);

// A connection of its own to the display; errors about windows gone in between are
// ignored, as they are through Qt.
std::unique_ptr<Display, int (*)(Display*)> OpenDisplay(const std::string& display);

// The test process's own connection, through Qt: what it asks comes after all Qt sent.
Display* QtDisplay();
