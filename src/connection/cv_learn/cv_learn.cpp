/*
 * Splits a learn into listen, which reads batches and feeds them to the recogniser, and run, which
 * holds listen's outcome, stops the gamepad learn and then returns or rethrows. The pad token is
 * shared between them: listen sets it, run clears it. After an awaited call listen looks for a
 * cancel or a changed connection before it goes on.
 */
#include "connection/cv_learn/cv_learn.h"

#include <QtGlobal>

#include <utility>

namespace vesk {

CvLearn::CvLearn(std::shared_ptr<Clock> clock, CvLearnSettings settings, CvLearnMonitor monitor,
                 CvLearnCallbacks callbacks)
    : _clock(std::move(clock)), _recogniser(settings), _monitor(std::move(monitor)),
      _callbacks(std::move(callbacks))
{}

bool CvLearn::abandoned() const
{
    return _callbacks.cancelled() || _monitor.connectionChanged();
}

QCoro::Task<std::optional<std::vector<CvAssignment>>> CvLearn::run()
{
    // Keeps the object alive across the suspensions, also when the caller lets go of it; it must
    // already be owned by a shared_ptr.
    auto self = shared_from_this();
    std::optional<std::vector<CvAssignment>> result;
    // The failure is carried out of the catch block, because co_await is not allowed inside one
    // and the stop has to come before the rethrow.
    std::exception_ptr failure;
    try {
        result = co_await listen();
    } catch (...) {
        failure = std::current_exception();
    }
    // The token belongs to the connection the learn started on, so it is not sent once that has
    // changed.
    if (_padToken && !_monitor.connectionChanged()) {
        // Best effort: a failing stop must not replace the learn's own outcome.
        try {
            auto stop = _monitor.stopGamepadLearn(*_padToken);
            co_await std::move(stop);
        } catch (const std::exception& e) {
            qWarning("CV learn: stopping the gamepad learn failed: %s", e.what());
        }
    }
    _padToken.reset();
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::optional<std::vector<CvAssignment>>(result);
}

QCoro::Task<std::optional<std::vector<CvAssignment>>> CvLearn::listen()
{
    auto self = shared_from_this();
    using Result = std::optional<std::vector<CvAssignment>>;

    // Limit 0 reads no events, only where the monitor stands: what came before is not learned.
    auto first = _monitor.readBatch(CvLearnRead{0, 0, MidiMonitorFilter::all, std::nullopt});
    int64_t cursor = (co_await std::move(first)).cursor;
    if (abandoned()) {
        co_return Result();
    }
    auto start = _monitor.startGamepadLearn();
    // Stored before the check, so that run still stops a gamepad learn that started while the
    // caller was cancelling.
    _padToken = co_await std::move(start);
    if (abandoned()) {
        co_return Result();
    }
    _callbacks.armed();

    std::optional<int64_t> settleDeadline; // µs on the clock
    while (!abandoned()) {
        // Once a chord has begun, reads go out without the pad token.
        const bool notes = _recogniser.noteSource().has_value();
        auto read = _monitor.readBatch(CvLearnRead{cursor, cvLearnBatchLimit, _recogniser.filter(),
                                                   notes ? std::nullopt : _padToken});
        const MidiMonitorBatch batch = co_await std::move(read);
        if (abandoned()) {
            co_return Result();
        }
        CvLearnStep step;
        // feed can record the note source and then throw, so the failure waits until noteStarted
        // has been reported.
        std::exception_ptr failure;
        try {
            step = _recogniser.feed(batch);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!notes && _recogniser.noteSource()) {
            // A chord takes over from a continuous candidate, so the candidate's deadline no
            // longer counts.
            settleDeadline.reset();
            _callbacks.noteStarted();
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        // The recogniser settles a candidate only when a later event arrives. This deadline, 140
        // ms or 140000 µs ahead, covers a control that falls silent.
        if (step.candidateStarted && !settleDeadline) {
            settleDeadline = _clock->nowMicros() + cvLearnSettleMs * 1000;
        }
        if (step.result) {
            co_return Result(step.result);
        }
        const int64_t previous = cursor;
        cursor = batch.cursor;
        // At once only while the module's cursor moves: a module that reports more but
        // hands none out must not be asked in a tight loop.
        if (cursor != batch.latest && cursor != previous) {
            continue;
        }
        // Caught up with the module: a chord waits for its releases however long they take, while
        // a lone candidate is returned once its deadline has passed.
        if (_recogniser.noteSource() || !settleDeadline || _clock->nowMicros() < *settleDeadline) {
            co_await _clock->sleep(cvLearnPollMs);
            continue;
        }
        co_return Result(_recogniser.candidate());
    }
    co_return Result();
}

} // namespace vesk
