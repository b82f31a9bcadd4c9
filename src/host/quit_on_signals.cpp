#include "host/quit_on_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace vesk::host {

namespace {

// Read by the handler only; set before the handlers go in and cleared after they are gone.
volatile sig_atomic_t quitPipeWriteEnd = -1;

extern "C" void requestQuit(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a pending quit.
    [[maybe_unused]] const auto written = ::write(quitPipeWriteEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

QuitOnSignals::QuitOnSignals()
{
    if (::pipe2(_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("no pipe for the quit signals");
    }
    quitPipeWriteEnd = _pipe[1];
    _notifier = std::make_unique<QSocketNotifier>(_pipe[0], QSocketNotifier::Read);
    QObject::connect(_notifier.get(), &QSocketNotifier::activated, _notifier.get(),
                     [this] { drain(); });

    struct sigaction action {};
    action.sa_handler = &requestQuit;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume: the loop learns of the signal through the pipe.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &_previousTerm);
    ::sigaction(SIGINT, &action, &_previousInt);
}

QuitOnSignals::~QuitOnSignals()
{
    ::sigaction(SIGTERM, &_previousTerm, nullptr);
    ::sigaction(SIGINT, &_previousInt, nullptr);
    quitPipeWriteEnd = -1;
    _notifier.reset();
    ::close(_pipe[0]);
    ::close(_pipe[1]);
}

void QuitOnSignals::drain()
{
    char bytes[16];
    while (::read(_pipe[0], bytes, sizeof bytes) > 0) {
    }
    QCoreApplication::quit();
}

} // namespace vesk::host
