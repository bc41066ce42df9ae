// The stop on POSIX: SIGINT, SIGTERM, SIGHUP and SIGQUIT. The handler only
// records which came. It is installed without SA_RESTART, so that a read or
// a write that blocks (a pipe, a FIFO, the terminal) returns at once.
#include "platform/interrupt.hpp"
#include "platform/posix/stop_wait.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t stop_signal = 0;

sigset_t stop_signal_set()
{
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal : stop_signals)
        ::sigaddset(&set, signal);
    return set;
}

void on_stop(int signal)
{
    if (stop_signal == 0)
        stop_signal = signal;
}

}  // namespace

void interrupt_watch()
{
    struct sigaction action {};
    action.sa_handler = on_stop;
    action.sa_mask = stop_signal_set();
    for (const int signal : stop_signals) {
        struct sigaction before {};
        ::sigaction(signal, nullptr, &before);
        if (before.sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
}

bool interrupt_requested()
{
    return stop_signal != 0;
}

// The stop signals are held back from the look at the flag to the wait,
// and ppoll lets them in only as it begins to wait: one that comes in
// between still ends the wait.
int poll_unless_stopped(struct pollfd& ready, int wait_ms)
{
    const sigset_t stops = stop_signal_set();
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &stops, &before);
    int result = -1;
    if (stop_signal == 0) {
        const struct timespec limit = {wait_ms / 1000, (wait_ms % 1000) * 1000000L};
        result = ::ppoll(&ready, 1, wait_ms < 0 ? nullptr : &limit, &before);
    }
    const int saved_errno = stop_signal != 0 ? EINTR : errno;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    errno = saved_errno;
    return stop_signal != 0 ? -1 : result;
}

void interrupt_finish()
{
    const int signal = stop_signal;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // A stop signal whose default action is blocked from killing (a core
    // size or a tracer's doing) still ends the process as one would.
    ::_exit(128 + signal);
}
