#pragma once
// A control transport that wraps another and spoils chosen requests (lost, late or damaged
// replies, a dropped connection, a restarted module), so that the layers above can be tested
// against every way a link goes wrong.

#include "core/protocol/payload_map.h"
#include "core/transport/control_transport.h"
#include "platform/async/clock.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vesk::test {

enum class Fault {
    dropReply,       // the module handles the request; its reply never comes and the wait
                     // ends with the transport's reply time-out
    lateReply,       // the reply comes `delayMs` late
    flipCrcBit,      // one bit of the reply's checksum is flipped
    wrongSequence,   // the reply carries the next sequence number
    wrongCommand,    // the reply carries another command number
    wrongKind,       // the reply is marked as a request
    truncate,        // the reply loses its last `cutBytes` bytes
    disconnect,      // the module handles the request, then the connection drops
    restartedModule, // the module is not reached; the reply is status 8 with an empty map
    moduleStatus,    // the module is not reached; the reply is `status` with `details`
};

struct FaultPlan {
    FaultPlan(Fault f = Fault::dropReply, std::optional<int64_t> onlyCommand = std::nullopt,
              int skipFirst = 0, int spoiled = 1)
        : fault(f), command(onlyCommand), skip(skipFirst), times(spoiled)
    {}

    Fault fault;
    std::optional<int64_t> command; // only requests of this command; none: any request
    int skip;                       // matching requests let through before the first fault
    int times;                      // matching requests spoiled; negative: every one
    int64_t delayMs = 10'000;
    int cutBytes = 1;
    int64_t status = 8;
    PayloadMap details;
};

class FaultTransport final : public ControlTransport {
    Q_OBJECT
public:
    FaultTransport(std::shared_ptr<ControlTransport> inner, std::shared_ptr<Clock> clock,
                   int64_t replyLimitMs = 5000);

    // Plans are tried in the order given; the first that matches a request spoils it.
    void inject(FaultPlan plan);

    TransportKind kind() const override { return _inner->kind(); }
    QCoro::Task<void> open() override;
    QCoro::Task<QByteArray> request(QByteArray frame) override;
    QCoro::Task<void> close() override;

    // Command numbers of every request seen, in order, and how many were spoiled.
    const std::vector<int64_t>& commandsSeen() const { return _commandsSeen; }
    int faultsApplied() const { return _faultsApplied; }

private:
    std::optional<FaultPlan> take(int64_t command);

    std::shared_ptr<ControlTransport> _inner;
    std::shared_ptr<Clock> _clock;
    int64_t _replyLimitMs;
    std::vector<FaultPlan> _plans;
    std::vector<int64_t> _commandsSeen;
    int _faultsApplied = 0;
    int64_t _innerEvents = 0;
};

} // namespace vesk::test
