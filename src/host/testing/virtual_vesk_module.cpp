/*
 * Plays the receiving end of the SysEx framing. receive() checks a message, records it and answers
 * by its kind, with the knobs able to suppress an answer or change its token. Data frames go to
 * the responder, either directly on the sending thread or through a call posted to the main thread
 * that answers via the fake system. _mutex guards knobs and records, so a test can use them while
 * another thread sends.
 */
#include "host/testing/virtual_vesk_module.h"

#include "platform/channels/main_thread.h"

namespace vesk::host {

VirtualVeskModule::VirtualVeskModule(std::shared_ptr<vesk::FrameResponder> responder)
    : _responder(std::move(responder))
{}

void VirtualVeskModule::setAnswerData(bool answer)
{
    std::lock_guard lock(_mutex);
    _answerData = answer;
}

void VirtualVeskModule::setAnswerProbe(bool answer)
{
    std::lock_guard lock(_mutex);
    _answerProbe = answer;
}

void VirtualVeskModule::setAnswerClose(bool answer)
{
    std::lock_guard lock(_mutex);
    _answerClose = answer;
}

void VirtualVeskModule::setWrongToken(bool wrong)
{
    std::lock_guard lock(_mutex);
    _wrongToken = wrong;
}

void VirtualVeskModule::respondOnMainThread(const std::shared_ptr<FakeMidiSystem>& fake,
                                            MidiRef source)
{
    std::lock_guard lock(_mutex);
    // Held weakly, since the fake owns its peers and a strong pointer back would keep both alive
    // forever. Once the fake is gone, receive() asks the responder directly.
    _mainThreadFake = fake;
    _source = source;
}

SessionToken VirtualVeskModule::answerToken(const SessionToken& token) const
{
    if (!_wrongToken) {
        return token;
    }
    // The next value, wrapping at the top: token 5 is answered with 6, and maxTokenValue with 1.
    // Needs _mutex held.
    return tokenBytes(tokenValue(token) == maxTokenValue ? 1 : tokenValue(token) + 1);
}

std::vector<QByteArray> VirtualVeskModule::receive(const QByteArray& message)
{
    // A message from the host: prefix, kind, token, packed payload, 0xF7.
    if (message.size() < sysexHeaderLength + 1 || uint8_t(message[0]) != sysexStart ||
        uint8_t(message[1]) != sysexManufacturer || message[2] != 'V' || message[3] != 'K' ||
        uint8_t(message[4]) != sysexFormatVersion || uint8_t(message.back()) != sysexEnd) {
        return {};
    }
    const uint8_t kind = uint8_t(message[5]);
    SessionToken token;
    for (int i = 0; i < 4; ++i) {
        token[i] = uint8_t(message[6 + i]);
    }
    std::unique_lock lock(_mutex);
    _lastToken = token;
    // Fixed now, so a later setWrongToken() does not alter an answer already being worked out.
    const SessionToken replyToken = answerToken(token);
    if (kind == uint8_t(MessageKind::data)) {
        auto frame = unpackPayload(QByteArrayView(message).sliced(
            sysexHeaderLength, message.size() - sysexHeaderLength - 1));
        if (!frame) {
            return {};
        }
        // Recorded before the knob is checked, so requests() includes frames left unanswered, but
        // not payloads that failed to unpack.
        _requests.push_back(*frame);
        if (!_answerData) {
            return {};
        }
        if (auto fake = _mainThreadFake.lock()) {
            // Held before posting; otherwise virtual time could run to the sender's deadline
            // before the main thread gets its turn.
            fake->holdTime();
            // The call captures copies and not this object, so it does not depend on the module
            // still existing.
            postToMainThread([responder = _responder, frame = *frame, replyToken,
                              weakFake = _mainThreadFake, source = _source] {
                const auto reply = responder->respond(frame);
                if (auto fake = weakFake.lock()) {
                    if (reply) {
                        fake->answerFrom(
                            source, buildMessage(uint8_t(MessageKind::data), replyToken, *reply));
                    }
                    // Released after the answer is queued, so time cannot slip past it, and also
                    // without a reply, or time would stand still for good.
                    fake->releaseTime();
                }
            });
            return {};
        }
        // The responder may take long or call back into this module, so it runs without the lock.
        lock.unlock();
        auto reply = _responder->respond(*frame);
        if (!reply) {
            return {};
        }
        return {buildMessage(uint8_t(MessageKind::data), replyToken, *reply)};
    }
    if (kind == uint8_t(MessageKind::probe)) {
        // Counted even when the knob keeps the module silent. The acknowledgement repeats the kind
        // with an empty payload.
        ++_probes;
        if (!_answerProbe) {
            return {};
        }
        return {buildMessage(kind, replyToken, {})};
    }
    if (kind == uint8_t(MessageKind::close)) {
        ++_closes;
        if (!_answerClose) {
            return {};
        }
        return {buildMessage(kind, replyToken, {})};
    }
    return {};
}

std::vector<QByteArray> VirtualVeskModule::requests() const
{
    std::lock_guard lock(_mutex);
    return _requests;
}

int VirtualVeskModule::probes() const
{
    std::lock_guard lock(_mutex);
    return _probes;
}

int VirtualVeskModule::closes() const
{
    std::lock_guard lock(_mutex);
    return _closes;
}

std::optional<SessionToken> VirtualVeskModule::lastToken() const
{
    std::lock_guard lock(_mutex);
    return _lastToken;
}

} // namespace vesk::host
