#pragma once
// The CV stream as the live players hold it: the lease, the player's output state, and the
// claim, start, stop, failure and dispose around them. The player adds what it writes and when.
// A claim sent without an answer may have been granted, so the module's lease is released then.

#include "apps/stream/cv_stream_release.h"
#include "apps/stream/dispose_after_stop.h"
#include "apps/stream/stream_failure.h"
#include "core/models/cv_stream.h"
#include "core/transport/control_transport.h"
#include "platform/async/shared_completion.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vesk {

// `Output` names the states `stopped`, `live`, `stopping`, `disconnected`, `unsupported`,
// `busy` and `failed`; the player names the one it claims in.
template <typename Output> class CvStreamOutput {
public:
    // The player's side. `self`, `changed` and `quiet` are required, the rest may stay empty.
    struct Player {
        QString who; // names the player in the log
        Output claiming;
        // Keeps the player, and with it this stream, alive while a stream coroutine runs.
        std::function<std::shared_ptr<QObject>()> self;
        std::function<void()> changed;
        // Drops what the player has scheduled: on a stop, a failed write and a disconnection.
        std::function<void()> quiet;
        // Before a claim: forgets what the last run sent.
        std::function<void()> starting = {};
        // Keeps more of the claim's answer than the lease.
        std::function<void(const CvStreamRecord&)> granted = {};
        // The claim went live: the first write.
        std::function<void()> live = {};
        // Runs before a held lease is released, while the module still plays the player's frames.
        std::function<QCoro::Task<void>(int64_t lease)> beforeRelease = {};
        // A start during a stop waits for it and claims then, unless a later stop came; without
        // this, such a start does nothing.
        bool startAfterStop = false;
    };

    CvStreamOutput(QObject* context, std::shared_ptr<CvStreamSession> session, Player player)
        : _session(std::move(session)), _player(std::move(player))
    {
        _disconnect = QObject::connect(&_session->connectionEvents(), &ControlTransport::events,
                                       context, [this] { onDisconnected(); });
    }
    ~CvStreamOutput() { QObject::disconnect(_disconnect); }
    CvStreamOutput(const CvStreamOutput&) = delete;
    CvStreamOutput& operator=(const CvStreamOutput&) = delete;

    Output output() const { return _output; }
    const std::optional<int64_t>& lease() const { return _lease; }
    CvStreamSession& session() const { return *_session; }
    // A claim or a write is in flight.
    bool busy() const { return _inFlight.has_value(); }

    void setOutput(Output output)
    {
        if (output == _output) {
            return;
        }
        _output = output;
        if (!_disposed) {
            _player.changed();
        }
    }

    // Marks a write in flight until endWrite: a stop waits for it, and no claim or other write
    // begins meanwhile.
    SharedCompletion<void> beginWrite()
    {
        SharedCompletion<void> done;
        _inFlight = done;
        return done;
    }
    void endWrite(SharedCompletion<void> done)
    {
        _inFlight.reset();
        done.complete();
    }

    SharedCompletion<void> start()
    {
        if (_stopping && !_player.startAfterStop) {
            return SharedCompletion<void>::completed();
        }
        SharedCompletion<void> done;
        runStart(_stopGeneration, done);
        return done;
    }

    SharedCompletion<void> stop()
    {
        ++_stopGeneration;
        _player.quiet();
        if (_output == Output::disconnected) {
            return SharedCompletion<void>::completed();
        }
        if (_stopping) {
            return *_stopping;
        }
        if (!_inFlight && !_lease) {
            setOutput(Output::stopped);
            return SharedCompletion<void>::completed();
        }
        setOutput(Output::stopping);
        SharedCompletion<void> done;
        _stopping = done;
        runStop(done);
        return done;
    }

    // A write failed while live: releases the lease and shows the failure, unless a stop or a
    // disconnection came meanwhile.
    QCoro::Task<void> fail()
    {
        const auto self = _player.self();
        if (_output != Output::live) {
            co_return;
        }
        _player.quiet();
        setOutput(Output::stopping);
        co_await release();
        if (_output != Output::disconnected && !_stopping) {
            setOutput(Output::failed);
        }
    }

    SharedCompletion<void> dispose()
    {
        _disposed = true;
        SharedCompletion<void> done;
        disconnectAfterStop(_player.self(), stop(), _disconnect, done);
        return done;
    }

private:
    void onDisconnected()
    {
        _lease.reset();
        _player.quiet();
        setOutput(Output::disconnected);
    }

    QCoro::Task<void> runStart(uint64_t generation, SharedCompletion<void> done)
    {
        const auto self = _player.self();
        if (_stopping) {
            const SharedCompletion<void> stopping = *_stopping;
            co_await stopping;
        }
        if (generation == _stopGeneration && !_disposed && _output != Output::disconnected &&
            !_inFlight && !_lease) {
            if (_player.starting) {
                _player.starting();
            }
            setOutput(_player.claiming);
            SharedCompletion<void> claimed;
            _inFlight = claimed;
            claim(claimed);
            co_await claimed;
            if (_output == Output::live && _player.live) {
                _player.live();
            }
        }
        done.complete();
    }

    QCoro::Task<void> claim(SharedCompletion<void> done)
    {
        const auto self = _player.self();
        bool claimSent = false;
        std::exception_ptr failure;
        try {
            const std::optional<CvStreamStatus> status = co_await _session->readCvStreamStatus();
            if (_output == _player.claiming) {
                if (!status) {
                    setOutput(Output::unsupported);
                } else if (status->stream.lease != 0) {
                    setOutput(Output::busy);
                } else {
                    claimSent = true;
                    const CvStreamRecord granted = co_await _session->leaseCvStream();
                    if (_output != Output::disconnected) {
                        _lease = granted.lease;
                        if (_player.granted) {
                            _player.granted(granted);
                        }
                        if (_output == _player.claiming) {
                            setOutput(Output::live);
                        }
                    }
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && _output != Output::disconnected) {
            const std::optional<int> code = commandCode(failure);
            if (claimSent && !code) {
                co_await releaseCvStreamLogged(_session, std::nullopt, _player.who);
            }
            if (_output == _player.claiming) {
                setOutput(code == 4 ? Output::busy : Output::failed);
            }
        }
        endWrite(done);
    }

    QCoro::Task<void> release()
    {
        const auto self = _player.self();
        const std::optional<int64_t> lease = std::exchange(_lease, std::nullopt);
        if (!lease || _output == Output::disconnected) {
            co_return;
        }
        if (_player.beforeRelease) {
            co_await _player.beforeRelease(*lease);
        }
        if (_output != Output::disconnected) {
            co_await releaseCvStreamLogged(_session, lease, _player.who);
        }
    }

    QCoro::Task<void> runStop(SharedCompletion<void> done)
    {
        const auto self = _player.self();
        if (_inFlight) {
            const SharedCompletion<void> inFlight = *_inFlight;
            co_await inFlight;
        }
        co_await release();
        if (_output != Output::disconnected) {
            setOutput(Output::stopped);
        }
        _stopping.reset();
        done.complete();
    }

    std::shared_ptr<CvStreamSession> _session;
    Player _player;
    Output _output = Output::stopped;
    std::optional<int64_t> _lease;
    std::optional<SharedCompletion<void>> _inFlight;
    std::optional<SharedCompletion<void>> _stopping;
    // A stop cancels the starts that wait for an earlier one.
    uint64_t _stopGeneration = 0;
    QMetaObject::Connection _disconnect;
    bool _disposed = false;
};

} // namespace vesk
