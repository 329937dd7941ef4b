/*
 * Passes signals from a handler to a callback through a pipe. The constructor readies pipe and
 * notifier before it installs the handlers, so that a signal finds somewhere to write; the
 * destructor restores the old handling first and closes the pipe last. The write end is global
 * because a handler is given no object, which is why one instance may live at a time.
 */
#include "quitsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_writeEnd = -1;

// Only what is safe inside a signal handler: one write, errno kept.
void Handler(int signal)
{
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] ssize_t n = ::write(g_writeEnd, &number, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void(int signal)> onSignal) : onSignal_(std::move(onSignal))
{
    // Neither end blocks: a full pipe loses a repeated signal, never the program.
    if (::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    g_writeEnd = pipe_[1];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Read(); });
    struct sigaction sa = {};
    sa.sa_handler = Handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &sa, &old_[i]);
}

QuitSignals::~QuitSignals()
{
    // The pipe could not be made, so no handler was installed and old_ holds nothing to restore.
    if (pipe_[0] < 0)
        return;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &old_[i], nullptr);
    notifier_.reset();
    g_writeEnd = -1;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void QuitSignals::Read()
{
    unsigned char numbers[16];
    for (;;) {
        const ssize_t n = ::read(pipe_[0], numbers, sizeof numbers);
        if (n < 0 && errno == EINTR)
            continue;
        // An emptied pipe ends the loop here with EAGAIN.
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            if (onSignal_)
                onSignal_(numbers[i]);
    }
}
