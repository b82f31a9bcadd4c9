/*
 * Builds the request of one calibration step and checks the module's progress reply to it. A
 * caller that passes the token and step it sent gets a protocol error when the reply names another
 * run or is not exactly one step further on. Nothing is kept between calls, so the caller carries
 * both values along.
 */
#include "core/models/cv_calibration.h"

#include "core/protocol/control_frame.h"

#include <array>

namespace vesk {

QString toString(CvCalibrationAction action)
{
    // Indexed by the action's number, so the names must stay in enum order.
    static constexpr std::array<const char*, 4> members = {"begin", "measure", "save", "cancel"};
    return QStringLiteral("CvCalibrationAction.") +
           QString::fromLatin1(members[static_cast<size_t>(action)]);
}

PayloadMap cvCalibrationRequest(CvCalibrationAction action, std::optional<int64_t> measuredMv,
                                std::optional<int64_t> step, std::optional<int64_t> token)
{
    PayloadMap map{{0, PayloadValue::integer(static_cast<int64_t>(action))}};
    if (token) {
        map.insert(1, PayloadValue::integer(*token));
    }
    if (step) {
        map.insert(3, PayloadValue::integer(*step));
    }
    if (measuredMv) {
        map.insert(4, PayloadValue::integer(*measuredMv));
    }
    return map;
}

CvCalibrationProgress decodeCvCalibrationProgress(const PayloadMap& map,
                                                  std::optional<int64_t> step,
                                                  std::optional<int64_t> token)
{
    const auto isInteger = [&](int64_t key) {
        const PayloadValue* v = map.find(key);
        return v != nullptr && v->isInteger();
    };
    if (map.size() != 2 || !isInteger(0) || !isInteger(1)) {
        throwProtocolError(QStringLiteral("calibration progress"));
    }
    // The reply's key 0 is the token and key 1 the step, the reverse of the struct's field order.
    const CvCalibrationProgress progress{map.integer(1), map.integer(0)};
    // The given step is the caller's; compared without adding so that no value can overflow.
    const bool ok = progress.token > 0 && (!token || progress.token == *token) &&
                    progress.step >= 0 && progress.step <= cvCalibrationMaxStep &&
                    (!step || progress.step - 1 == *step);
    // With step 4 given only 5 passes; with 24 given nothing does, since 25 is above the maximum.
    if (!ok) {
        throwProtocolError(QStringLiteral("calibration progress"));
    }
    return progress;
}

} // namespace vesk
