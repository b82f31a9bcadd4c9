#pragma once
// The showcase turntable's time: a loop of `durationMs` reported as a value 0..1 on a timer, one
// tick per step. A running QAbstractAnimation would make Qt Quick draw a frame on every vsync
// for as long as it runs, although the turn changes the pose only `steps` times per loop.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace vesk {

class TurntableClock : public QObject {
    Q_OBJECT
public:
    TurntableClock(int durationMs, int steps, QObject* parent = nullptr);

    // Runs from time 0; a running clock starts over.
    void start();
    void stop();
    bool isRunning() const { return _running; }
    // Puts the loop at `ms` (modulo the duration) and reports its value at once.
    void setCurrentTime(int ms);

signals:
    void valueChanged(double value);

private:
    void tick();
    void scheduleNext();

    int _durationMs;
    int _steps;
    bool _running = false;
    qint64 _offsetMs = 0;
    QElapsedTimer _elapsed;
    QTimer _timer;
};

} // namespace vesk
