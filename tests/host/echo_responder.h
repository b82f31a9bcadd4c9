#pragma once
// A minimal module for the host's tests: decodes each request with the real codec and answers
// with a response frame of the same command and sequence carrying the request's payload.

#include "core/protocol/control_frame.h"
#include "core/transport/frame_responder.h"

#include <mutex>
#include <set>

namespace vesk::host::test {

class EchoResponder final : public vesk::FrameResponder {
public:
    std::optional<QByteArray> respond(const QByteArray& requestFrame) override
    {
        const vesk::ControlFrame request = vesk::decodeControlFrame(requestFrame);
        std::lock_guard lock(_mutex);
        if (_silent.count(request.command)) {
            return std::nullopt;
        }
        return vesk::encodeControlFrame(
            {vesk::frameKindResponse, request.command, 0, request.sequence, request.payload});
    }

    void silenceCommand(int64_t command)
    {
        std::lock_guard lock(_mutex);
        _silent.insert(command);
    }

private:
    std::mutex _mutex;
    std::set<int64_t> _silent;
};

inline QByteArray requestFrame(int64_t command, int64_t sequence, QByteArray payload = "\xA0")
{
    return vesk::encodeControlFrame({vesk::frameKindRequest, command, 0, sequence, payload});
}

inline QByteArray replyFrame(int64_t command, int64_t sequence, QByteArray payload = "\xA0")
{
    return vesk::encodeControlFrame({vesk::frameKindResponse, command, 0, sequence, payload});
}

} // namespace vesk::host::test
