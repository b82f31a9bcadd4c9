#pragma once
// One step of a CV calibration run (command 20): the request and the check of the module's
// progress reply.

#include "core/protocol/payload_map.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vesk {

inline constexpr int64_t cvCalibrationMaxStep = 24;

// The position of each member is the number sent under key 0; the module defines the order.
enum class CvCalibrationAction { begin = 0, measure, save, cancel };
QString toString(CvCalibrationAction action);

struct CvCalibrationProgress {
    int64_t step = 0;  // measured points, 0..24
    int64_t token = 0; // identifies the run, > 0
    bool operator==(const CvCalibrationProgress&) const = default;
};

// Keys 1, 3 and 4 only when given; the session adds key 2.
PayloadMap cvCalibrationRequest(CvCalibrationAction action, std::optional<int64_t> measuredMv,
                                std::optional<int64_t> step, std::optional<int64_t> token);

// Raises ProtocolException "calibration progress" unless the reply holds exactly two integers,
// a token above 0 (equal to the given one) and a step 0..24 (the given step + 1).
CvCalibrationProgress decodeCvCalibrationProgress(const PayloadMap& map,
                                                  std::optional<int64_t> step,
                                                  std::optional<int64_t> token);

} // namespace vesk
