#pragma once
// A module stand-in for transport tests: decodes each request with the real codec and answers
// with a reply frame of the same command and sequence that echoes the payload.

#include "core/protocol/control_frame.h"
#include "core/transport/frame_responder.h"

#include <set>

namespace vesk::test {

class ModuleResponder final : public FrameResponder {
public:
    std::optional<QByteArray> respond(const QByteArray& requestFrame) override
    {
        const ControlFrame request = decodeControlFrame(requestFrame);
        ++requests;
        if (silentCommands.contains(request.command)) {
            return std::nullopt;
        }
        ControlFrame reply;
        reply.kind = frameKindResponse;
        reply.command = request.command;
        reply.sequence = request.sequence;
        reply.payload = request.payload;
        return encodeControlFrame(reply);
    }

    std::set<int64_t> silentCommands;
    int requests = 0;
};

inline QByteArray requestFrame(int64_t command, QByteArray payload = {}, int64_t sequence = 1)
{
    ControlFrame frame;
    frame.command = command;
    frame.sequence = sequence;
    frame.payload = std::move(payload);
    return encodeControlFrame(frame);
}

inline QByteArray replyFrameFor(const QByteArray& request)
{
    ControlFrame frame = decodeControlFrame(request);
    frame.kind = frameKindResponse;
    return encodeControlFrame(frame);
}

} // namespace vesk::test
