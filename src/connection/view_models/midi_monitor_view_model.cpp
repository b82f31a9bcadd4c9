#include "connection/view_models/midi_monitor_view_model.h"

#include "platform/async/detached.h"

namespace vesk {

namespace {

QString activityWork()
{
    return QStringLiteral("MIDI activity poll");
}

} // namespace

MidiMonitorViewModel::MidiMonitorViewModel(std::shared_ptr<DeviceSession> session)
    : _session(std::move(session))
{}

MidiMonitorViewModel::~MidiMonitorViewModel()
{
    _cancelNextPoll();
}

QCoro::Task<void> MidiMonitorViewModel::start()
{
    if (_running || _disposed) {
        co_return;
    }
    auto self = shared_from_this();
    const int64_t generation = ++_generation;
    _running = true;
    co_await _poll(generation);
}

void MidiMonitorViewModel::startActivity()
{
    runDetached(start(), activityWork());
}

void MidiMonitorViewModel::stop()
{
    if (_disposed) {
        return;
    }
    ++_generation;
    _cancelNextPoll();
    _running = false;
    _setMidi(0);
    _setCv(0);
}

void MidiMonitorViewModel::setActive(bool active)
{
    if (active == _active) {
        return;
    }
    _active = active;
    _cancelNextPoll();
    const int64_t generation = ++_generation;
    if (_running && active && !_disposed) {
        runDetached(_poll(generation), activityWork());
    }
}

void MidiMonitorViewModel::dispose()
{
    _disposed = true;
    ++_generation;
    _cancelNextPoll();
    _running = false;
}

QCoro::Task<void> MidiMonitorViewModel::_poll(int64_t generation)
{
    auto self = shared_from_this();
    if (generation != _generation || !_running || !_active || _disposed) {
        co_return;
    }
    bool failed = false;
    if (_session->pendingRequests() == 0) {
        try {
            const ActivityRecord activity = co_await _session->readActivity();
            if (generation != _generation) {
                co_return;
            }
            _setMidi(activity.midi);
            if (generation != _generation) {
                co_return;
            }
            _setCv(activity.cv);
        } catch (...) {
            failed = true;
        }
    }
    if (failed) {
        // Any failure, the module not knowing the read (status 2) included, ends polling until
        // the next start; a stale failure belongs to a poll already replaced.
        if (generation == _generation) {
            stop();
        }
        co_return;
    }
    if (generation == _generation) {
        _schedule(generation);
    }
}

void MidiMonitorViewModel::_schedule(int64_t generation)
{
    _cancelNextPoll();
    std::weak_ptr<MidiMonitorViewModel> weak = weak_from_this();
    _nextPoll = _session->clock()->startTimer(kActivityPollMs, [weak, generation] {
        if (auto self = weak.lock()) {
            self->_nextPoll.reset();
            runDetached(self->_poll(generation), activityWork());
        }
    });
}

void MidiMonitorViewModel::_cancelNextPoll()
{
    if (_nextPoll) {
        _session->clock()->cancelTimer(*_nextPoll);
        _nextPoll.reset();
    }
}

void MidiMonitorViewModel::_setMidi(int64_t value)
{
    if (value != _midiActivity) {
        _midiActivity = value;
        emit midiActivityChanged();
    }
}

void MidiMonitorViewModel::_setCv(int64_t value)
{
    if (value != _cvActivity) {
        _cvActivity = value;
        emit cvActivityChanged();
    }
}

} // namespace vesk
