/*
 * Plays the far end of the control connection for a test: a request frame is decoded and recorded,
 * one reply is chosen, and that reply is delayed, held, failed or encoded back into a frame.
 * Replies queued with push are used up first; the standing answers per command serve once that
 * queue is empty. A reply comes from a static factory and is refined with after and heldBy, which
 * return changed copies. open and close count their calls, wait on their gate if one is set, then
 * throw their failure if one is set.
 */
#include "support/scripted_transport.h"

#include "core/protocol/control_frame.h"
#include "core/protocol/protocol_exception.h"

#include <stdexcept>
#include <string>

namespace vesk::test {

ScriptedReply ScriptedReply::ok(PayloadMap map)
{
    ScriptedReply reply;
    reply.map = std::move(map);
    return reply;
}

ScriptedReply ScriptedReply::withStatus(int64_t status, PayloadMap details)
{
    ScriptedReply reply;
    reply.status = status;
    reply.map = std::move(details);
    return reply;
}

ScriptedReply ScriptedReply::fail(std::exception_ptr error)
{
    ScriptedReply reply;
    reply.action = Action::fail;
    reply.failure = std::move(error);
    return reply;
}

ScriptedReply ScriptedReply::lost()
{
    ScriptedReply reply;
    reply.action = Action::disconnect;
    return reply;
}

ScriptedReply ScriptedReply::after(int64_t ms) const
{
    ScriptedReply copy = *this;
    copy.delayMs = ms;
    return copy;
}

ScriptedReply ScriptedReply::heldBy(SharedCompletion<void> gate) const
{
    ScriptedReply copy = *this;
    copy.gate = std::move(gate);
    return copy;
}

std::shared_ptr<ScriptedTransport> ScriptedTransport::create(std::shared_ptr<Clock> clock,
                                                             TransportKind kind)
{
    return std::make_shared<ScriptedTransport>(std::move(clock), kind);
}

ScriptedTransport::ScriptedTransport(std::shared_ptr<Clock> clock, TransportKind kind)
    : _clock(std::move(clock)), _kind(kind)
{}

QCoro::Task<void> ScriptedTransport::open()
{
    // Holds the transport until the coroutine ends, since a test may drop its own pointer while
    // this waits. It needs a shared_ptr owner, which create provides.
    auto self = shared_from_this();
    ++openCalls;
    if (openGate) {
        // The gate is copied out first, so the wait does not depend on a member that a test may
        // reset or replace meanwhile.
        const SharedCompletion<void> gate = *openGate;
        co_await gate;
    }
    if (openFailure) {
        std::rethrow_exception(openFailure);
    }
}

QCoro::Task<void> ScriptedTransport::close()
{
    auto self = shared_from_this();
    ++closeCalls;
    if (closeGate) {
        const SharedCompletion<void> gate = *closeGate;
        co_await gate;
    }
    if (closeFailure) {
        std::rethrow_exception(closeFailure);
    }
}

void ScriptedTransport::push(ScriptedReply reply)
{
    _script.push_back(std::move(reply));
}

void ScriptedTransport::answer(int64_t command, Answer answer)
{
    _answers[command] = std::move(answer);
}

void ScriptedTransport::answer(int64_t command, ScriptedReply reply)
{
    _answers[command] = [reply](const SentRequest&) { return reply; };
}

std::vector<int64_t> ScriptedTransport::sentCommands() const
{
    std::vector<int64_t> commands;
    for (const SentRequest& request : _sent) {
        commands.push_back(request.command);
    }
    return commands;
}

namespace {
// Keeps the in-flight count honest however the request leaves.
struct InFlight {
    int& count;
    // Counts in on construction and out on destruction, so a throw and a co_return both lower the
    // count. A peak above 1 shows that requests overlapped.
    explicit InFlight(int& c, int& peak) : count(c) { peak = std::max(peak, ++count); }
    ~InFlight() { --count; }
};
} // namespace

QCoro::Task<QByteArray> ScriptedTransport::request(QByteArray frame)
{
    auto self = shared_from_this();
    InFlight inFlight(_inFlight, maxInFlight);

    const ControlFrame decoded = decodeControlFrame(frame);
    SentRequest sent{decoded.command, decoded.sequence, decoded.payload, std::nullopt};
    try {
        sent.map = decodePayloadMap(decoded.payload);
    } catch (const ProtocolException&) {
        // A raw payload (firmware chunk): recorded as bytes only.
    }
    // Recorded before a reply is chosen, so a request that fails below or is still waiting shows
    // up in sent() too.
    _sent.push_back(sent);

    ScriptedReply reply;
    if (!_script.empty()) {
        // The reply is taken before any waiting, so overlapping requests get pushed replies in the
        // order they were made, even if the first is delayed longer.
        reply = std::move(_script.front());
        _script.pop_front();
    } else if (auto it = _answers.find(sent.command); it != _answers.end()) {
        reply = it->second(sent);
    } else {
        throw std::logic_error("no scripted reply for command " + std::to_string(sent.command));
    }

    if (reply.delayMs > 0) {
        if (!_clock) {
            throw std::logic_error("a delayed reply needs the transport's clock");
        }
        co_await _clock->sleep(reply.delayMs);
    }
    if (reply.gate) {
        const SharedCompletion<void> gate = *reply.gate;
        co_await gate;
    }

    switch (reply.action) {
    case ScriptedReply::Action::fail:
        std::rethrow_exception(reply.failure);
    case ScriptedReply::Action::disconnect:
        emit events();
        throw StateError(QStringLiteral("Bluetooth disconnected. Please reconnect"));
    case ScriptedReply::Action::reply:
        break;
    }
    if (reply.rawFrame) {
        co_return *reply.rawFrame;
    }
    // Without overrides the frame echoes the request: command 5 with sequence 9 is answered as
    // command 5, sequence 9.
    ControlFrame out;
    out.kind = reply.kind.value_or(frameKindResponse);
    out.command = reply.command.value_or(sent.command);
    out.status = reply.status;
    out.sequence = reply.sequence.value_or(sent.sequence);
    out.payload = reply.rawPayload ? *reply.rawPayload : encodePayloadMap(reply.map);
    co_return encodeControlFrame(out);
}

} // namespace vesk::test
