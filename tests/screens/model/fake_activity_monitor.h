#pragma once
// A MIDI monitor for the activity badges: holds the two values and counts starts and stops.

#include <QObject>

namespace vesk::test {

class FakeActivityMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(int midiActivity READ midiActivity NOTIFY midiActivityChanged)
    Q_PROPERTY(int cvActivity READ cvActivity NOTIFY cvActivityChanged)

public:
    int midiActivity() const { return _midi; }
    int cvActivity() const { return _cv; }
    void setMidiActivity(int value)
    {
        _midi = value;
        emit midiActivityChanged();
    }
    // The monitor's int carries all 32 bits.
    void setCvActivity(quint32 value)
    {
        _cv = static_cast<int>(value);
        emit cvActivityChanged();
    }

    Q_INVOKABLE void startActivity()
    {
        ++starts;
        running = true;
    }
    Q_INVOKABLE void stopActivity()
    {
        ++stops;
        running = false;
    }

    int starts = 0;
    int stops = 0;
    bool running = false;

signals:
    void midiActivityChanged();
    void cvActivityChanged();

private:
    int _midi = 0;
    int _cv = 0;
};

} // namespace vesk::test
