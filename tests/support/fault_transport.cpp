/*
 * Looks up a fault plan for each request by its command number and either forwards the request,
 * answers it without the inner transport, or forwards it and spoils what comes back. Plans carry
 * their own countdowns, which `take` uses up as requests match. Events of the inner transport are
 * relayed and also counted, and the disconnect fault relies on that count to time its failure.
 */
#include "support/fault_transport.h"

#include "core/protocol/control_frame.h"
#include "platform/async/time_limit.h"
#include "platform/vesk_error.h"

namespace vesk::test {

FaultTransport::FaultTransport(std::shared_ptr<ControlTransport> inner,
                               std::shared_ptr<Clock> clock, int64_t replyLimitMs)
    : _inner(std::move(inner)), _clock(std::move(clock)), _replyLimitMs(replyLimitMs)
{
    // Slots run in the order they were connected, so an event is passed on before it is counted.
    connect(_inner.get(), &ControlTransport::events, this, &ControlTransport::events);
    connect(_inner.get(), &ControlTransport::events, this, [this] { ++_innerEvents; });
}

void FaultTransport::inject(FaultPlan plan)
{
    _plans.push_back(plan);
}

std::optional<FaultPlan> FaultTransport::take(int64_t command)
{
    for (FaultPlan& plan : _plans) {
        if (plan.times == 0 || (plan.command && *plan.command != command)) {
            continue;
        }
        // A skipped request uses up one skip of this plan, but a later plan may still spoil it.
        // With `skip` 2 and `times` 1, the third matching request is spoiled and the plan is then
        // spent. A negative `times` is never counted down.
        if (plan.skip > 0) {
            --plan.skip;
            continue;
        }
        if (plan.times > 0) {
            --plan.times;
        }
        ++_faultsApplied;
        return plan;
    }
    return std::nullopt;
}

QCoro::Task<void> FaultTransport::open()
{
    auto self = shared_from_this();
    co_await _inner->open();
}

QCoro::Task<void> FaultTransport::close()
{
    auto self = shared_from_this();
    co_await _inner->close();
}

QCoro::Task<QByteArray> FaultTransport::request(QByteArray frame)
{
    auto self = shared_from_this();
    // Byte 5 is the command number; a frame too short to hold one passes through untouched.
    const int64_t command = frame.size() > 5 ? static_cast<uint8_t>(frame[5]) : -1;
    // A short frame is recorded as -1, which a plan without a command still matches.
    _commandsSeen.push_back(command);
    const std::optional<FaultPlan> plan = take(command);
    if (!plan) {
        co_return co_await _inner->request(frame);
    }

    if (plan->fault == Fault::restartedModule || plan->fault == Fault::moduleStatus) {
        const bool restarted = plan->fault == Fault::restartedModule;
        const ControlFrame req = decodeControlFrame(frame);
        ControlFrame reply;
        reply.kind = frameKindResponse;
        reply.command = req.command;
        reply.status = restarted ? 8 : plan->status;
        // Command and sequence are copied from the request so that the made-up reply is taken as
        // its answer.
        reply.sequence = req.sequence;
        reply.payload = encodePayloadMap(restarted ? PayloadMap{} : plan->details);
        co_return encodeControlFrame(reply);
    }

    // From here on the module has handled the request, so its effects stand whatever the caller is
    // told. If this call throws, its own error reaches the caller instead of the planned fault.
    QByteArray reply = co_await _inner->request(frame);
    switch (plan->fault) {
    case Fault::dropReply:
        co_await _clock->sleep(_replyLimitMs);
        throw TimeoutError(QStringLiteral("Reply timed out"));
    case Fault::lateReply:
        co_await _clock->sleep(plan->delayMs);
        co_return reply;
    case Fault::flipCrcBit:
        reply[reply.size() - 1] = static_cast<char>(reply[reply.size() - 1] ^ 0x01);
        co_return reply;
    case Fault::truncate:
        reply.chop(plan->cutBytes);
        co_return reply;
    case Fault::disconnect: {
        // A real link reports its loss no later than it fails the request in flight, so the
        // request fails only once the inner transport's event is out (a few turns at most).
        const int64_t before = _innerEvents;
        co_await _inner->close();
        for (int turn = 0; turn < 8 && _innerEvents == before; ++turn) {
            co_await yieldToEventLoop();
        }
        throw StateError(QStringLiteral("Mock disconnected"));
    }
    case Fault::wrongSequence:
    case Fault::wrongCommand:
    case Fault::wrongKind: {
        ControlFrame decoded = decodeControlFrame(reply);
        if (plan->fault == Fault::wrongSequence) {
            // Stays within 1 to 0xFFFFFFFF: 7 becomes 8, and 0xFFFFFFFF wraps to 1, skipping 0.
            decoded.sequence = decoded.sequence % 0xFFFFFFFFLL + 1;
        } else if (plan->fault == Fault::wrongCommand) {
            // The number has to fit in one byte, so 255 goes down to 254 instead of up.
            decoded.command = decoded.command == 255 ? 254 : decoded.command + 1;
        } else {
            decoded.kind = frameKindRequest;
            decoded.status = 0; // a request frame cannot carry a status
        }
        co_return encodeControlFrame(decoded);
    }
    // Both were answered before the inner request; they are listed so that the switch names every
    // fault.
    case Fault::restartedModule:
    case Fault::moduleStatus:
        break;
    }
    co_return reply;
}

} // namespace vesk::test
