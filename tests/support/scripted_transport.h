#pragma once
// A control transport for tests: decodes every request with the real codecs and records it,
// and answers with replies the test scripts (status, map, delay, failure, loss of connection).

#include "core/protocol/payload_map.h"
#include "core/transport/control_transport.h"
#include "platform/async/clock.h"
#include "platform/async/shared_completion.h"

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vesk::test {

struct SentRequest {
    int64_t command = 0;
    int64_t sequence = 0;
    QByteArray payload;
    // The decoded request map; none for a payload that is not a map.
    std::optional<PayloadMap> map;
};

struct ScriptedReply {
    enum class Action { reply, fail, disconnect };

    Action action = Action::reply;
    int64_t status = 0;
    PayloadMap map;
    // Replaces the encoded map as the reply payload (for malformed payloads).
    std::optional<QByteArray> rawPayload;
    // Override what the reply frame says it answers.
    std::optional<int64_t> kind;
    std::optional<int64_t> command;
    std::optional<int64_t> sequence;
    // Returned verbatim instead of an encoded frame.
    std::optional<QByteArray> rawFrame;
    std::exception_ptr failure;
    // Virtual time before the reply comes (needs the transport's clock).
    int64_t delayMs = 0;
    // The reply waits until the test completes this.
    std::optional<SharedCompletion<void>> gate;

    static ScriptedReply ok(PayloadMap map = {});
    static ScriptedReply withStatus(int64_t status, PayloadMap details = {});
    static ScriptedReply fail(std::exception_ptr error);
    // Emits the transport's events and fails the request, as a dropped connection does.
    static ScriptedReply lost();

    ScriptedReply after(int64_t ms) const;
    ScriptedReply heldBy(SharedCompletion<void> gate) const;
};

class ScriptedTransport final : public ControlTransport {
public:
    using Answer = std::function<ScriptedReply(const SentRequest&)>;

    static std::shared_ptr<ScriptedTransport> create(std::shared_ptr<Clock> clock = nullptr,
                                                     TransportKind kind = TransportKind::mock);
    ScriptedTransport(std::shared_ptr<Clock> clock, TransportKind kind);

    TransportKind kind() const override { return _kind; }
    QCoro::Task<void> open() override;
    QCoro::Task<QByteArray> request(QByteArray frame) override;
    QCoro::Task<void> close() override;

    // The reply to the next request, whatever its command; scripted replies go first, in order.
    void push(ScriptedReply reply);
    // The standing reply to a command when no pushed reply is waiting.
    void answer(int64_t command, Answer answer);
    void answer(int64_t command, ScriptedReply reply);
    void emitLoss() { emit events(); }

    const std::vector<SentRequest>& sent() const { return _sent; }
    std::vector<int64_t> sentCommands() const;
    void clearSent() { _sent.clear(); }
    size_t pendingScripts() const { return _script.size(); }

    // Open behaviour.
    std::exception_ptr openFailure;
    std::optional<SharedCompletion<void>> openGate;
    std::optional<SharedCompletion<void>> closeGate;
    std::exception_ptr closeFailure;

    int openCalls = 0;
    int closeCalls = 0;
    int maxInFlight = 0;

private:
    std::shared_ptr<Clock> _clock;
    TransportKind _kind;
    std::deque<ScriptedReply> _script;
    std::map<int64_t, Answer> _answers;
    std::vector<SentRequest> _sent;
    int _inFlight = 0;
};

} // namespace vesk::test
