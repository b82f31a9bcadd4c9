#pragma once
// Something that answers encoded request frames with encoded reply frames, the way a module
// does: the simulated module implements it, and the fake BLE central and the virtual USB MIDI
// module carry frames to it.

#include <QByteArray>

#include <optional>

namespace vesk {

class FrameResponder {
public:
    virtual ~FrameResponder() = default;
    // The reply frame, or none when the module stays silent.
    virtual std::optional<QByteArray> respond(const QByteArray& requestFrame) = 0;
};

} // namespace vesk
