#pragma once
// The signals that end a program from outside: SIGTERM (a logout, a kill), SIGINT (Ctrl+C)
// and SIGHUP (its terminal closed). Their handler does no more than write the signal's
// number into a pipe; the event loop reads it there and makes the call, on its own thread.
#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

class QuitSignals {
public:
    // One at a time, on the thread of a running Qt application.
    explicit QuitSignals(std::function<void(int signal)> onSignal);
    // Gives the signals back their earlier handling.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

private:
    void Read();
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(int)> onSignal_;
    struct sigaction old_[3] = {};
};
