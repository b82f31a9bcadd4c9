#pragma once
// Gamepad learn (command 30): the module captures the next gamepad control and reports it
// through MIDI monitor batches that carry the learn's token.

#include "core/protocol/payload_map.h"

#include <cstdint>

namespace vesk {

// Operation 3 starts a learn; modules that answer it with status 1 take the older operation 1.
PayloadMap gamepadLearnStartRequest();
PayloadMap gamepadLearnLegacyStartRequest();
// Sent whatever the session knows of gamepad support, so that a started learn always ends.
PayloadMap gamepadLearnStopRequest(int64_t token);
// Exactly one integer, the token; else ProtocolException "schema".
int64_t decodeGamepadLearnToken(const PayloadMap& map);

} // namespace vesk
