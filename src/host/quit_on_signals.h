#pragma once
// SIGTERM and SIGINT as a normal quit of the event loop: the program then closes its MIDI link
// and lets its settings go as on any other quit, instead of dying where it stands. The handler
// only writes one byte into a pipe (async-signal-safe); the event loop reads it and quits.

#include <QObject>

#include <csignal>
#include <memory>

class QSocketNotifier;

namespace vesk::host {

class QuitOnSignals {
public:
    // One at a time per process. Installs the handlers for SIGTERM and SIGINT.
    QuitOnSignals();
    // Gives both signals their earlier handling back.
    ~QuitOnSignals();
    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

private:
    void drain();

    int _pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> _notifier;
    struct sigaction _previousTerm {};
    struct sigaction _previousInt {};
};

} // namespace vesk::host
