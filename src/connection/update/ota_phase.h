#pragma once
// Phase of a firmware update as the module reports it (indexes 0 to 6 on the wire).

#include <QString>

#include <cstdint>
#include <optional>

namespace vesk {

enum class OtaPhase { idle, checking, ready, writing, rebooting, failed, current };

// "OtaPhase.idle", "OtaPhase.checking", ...
QString otaPhaseText(OtaPhase phase);

// The phase of a wire index, or none outside 0..6.
std::optional<OtaPhase> otaPhaseFromIndex(int64_t index);

} // namespace vesk
