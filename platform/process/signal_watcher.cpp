/*
 * Turns asynchronous signals into Qt signals through a socket pair: the handler writes the signal
 * number as one byte to end 1, and the notifier on end 0 wakes the event loop, where drain()
 * empties the pair and emits. The pair and the stop flag are file-wide because a signal handler
 * has no object to work on. The constructor creates the pair before installing the handlers, and
 * the destructor restores the default actions before closing it, so a newly arriving signal does
 * not meet a closed descriptor.
 */
#include "platform/process/signal_watcher.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <QSocketNotifier>

namespace plandrel {

namespace {

int g_signalPipe[2] = {-1, -1};
// Not cleared again once set, so a stop request outlasts the watcher.
volatile std::sig_atomic_t g_stopSignalled = 0;
constexpr int kWatched[] = {SIGTERM, SIGINT, SIGHUP, SIGCHLD};

bool IsStopSignal(int signalNumber) { return signalNumber == SIGTERM || signalNumber == SIGINT; }

extern "C" void ForwardSignal(int signalNumber) {
    // write() may change errno while the interrupted code is about to read its own value.
    const int savedErrno = errno;
    if (IsStopSignal(signalNumber)) g_stopSignalled = 1;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

SignalWatcher::SignalWatcher(QObject* parent) : QObject(parent) {
    if (g_signalPipe[0] >= 0) return;
    // Both ends are non-blocking: drain() reads until nothing is left, and the handler must not
    // hang on a full pair.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
    notifier_ = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalWatcher::drain);

    struct sigaction action {};
    action.sa_handler = ForwardSignal;
    sigemptyset(&action.sa_mask);
    // SA_NOCLDSTOP limits SIGCHLD to children that ended, leaving out those merely stopped.
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    for (int signalNumber : kWatched) ::sigaction(signalNumber, &action, nullptr);
}

SignalWatcher::~SignalWatcher() {
    // Without a notifier this object installed nothing, and the pair may belong to another
    // watcher.
    if (!notifier_) return;
    struct sigaction restore {};
    restore.sa_handler = SIG_DFL;
    sigemptyset(&restore.sa_mask);
    for (int signalNumber : kWatched) ::sigaction(signalNumber, &restore, nullptr);
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

bool SignalWatcher::StopSignalled() { return g_stopSignalled != 0; }

void SignalWatcher::drain() {
    unsigned char bytes[64];
    bool stop = false;
    int stopSignal = 0;
    bool child = false;
    bool reload = false;
    for (;;) {
        const auto count = ::read(g_signalPipe[0], bytes, sizeof bytes);
        if (count <= 0) break;
        // Repeated signals collapse into one event, and the first stop signal wins: SIGCHLD,
        // SIGHUP, SIGTERM, SIGINT, SIGCHLD emit childExited once, then stopRequested(SIGTERM), and
        // no reload.
        for (ssize_t i = 0; i < count; ++i) {
            if (bytes[i] == SIGCHLD) {
                child = true;
            } else if (bytes[i] == SIGHUP) {
                reload = true;
            } else if (!stop) {
                stop = true;
                stopSignal = bytes[i];
            }
        }
    }
    if (child) emit childExited();
    // A stop that came with a reload makes the reload pointless.
    if (stop) {
        emit stopRequested(stopSignal);
    } else if (reload) {
        emit reloadRequested();
    }
}

}  // namespace plandrel
