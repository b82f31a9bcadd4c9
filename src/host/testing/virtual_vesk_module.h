#pragma once
// The module's side of the USB MIDI framing for tests: takes the session token from each message,
// unpacks data messages and answers their frames through a frame responder, and acknowledges
// probe and close messages. Knobs make it stay silent or answer with another token.

#include "core/transport/frame_responder.h"
#include "host/sysex_receiver.h"
#include "host/testing/fake_midi_system.h"

#include <memory>
#include <mutex>
#include <optional>

namespace vesk::host {

class VirtualVeskModule final : public MidiPeer {
public:
    explicit VirtualVeskModule(std::shared_ptr<vesk::FrameResponder> responder);

    void setAnswerData(bool answer);
    void setAnswerProbe(bool answer);
    void setAnswerClose(bool answer);
    void setWrongToken(bool wrong);
    // Asks the responder on the main thread (for responders that live there, like a simulated
    // module on the application's clock) and answers through the fake once it has replied.
    // Virtual time stands still meanwhile; the main thread must keep its event loop running.
    void respondOnMainThread(const std::shared_ptr<FakeMidiSystem>& fake, MidiRef source);

    std::vector<QByteArray> receive(const QByteArray& message) override;

    // What arrived so far.
    std::vector<QByteArray> requests() const;
    int probes() const;
    int closes() const;
    std::optional<SessionToken> lastToken() const;

private:
    SessionToken answerToken(const SessionToken& token) const;

    std::shared_ptr<vesk::FrameResponder> _responder;
    mutable std::mutex _mutex;
    bool _answerData = true;
    bool _answerProbe = true;
    bool _answerClose = true;
    bool _wrongToken = false;
    std::weak_ptr<FakeMidiSystem> _mainThreadFake;
    MidiRef _source = 0;
    std::vector<QByteArray> _requests;
    int _probes = 0;
    int _closes = 0;
    std::optional<SessionToken> _lastToken;
};

} // namespace vesk::host
