#include "core/models/gamepad_learn.h"

#include "core/protocol/control_frame.h"

namespace vesk {

PayloadMap gamepadLearnStartRequest()
{
    return PayloadMap{{0, PayloadValue::integer(3)}, {1, PayloadValue::integer(0)}};
}

PayloadMap gamepadLearnLegacyStartRequest()
{
    return PayloadMap{{0, PayloadValue::integer(1)}, {1, PayloadValue::integer(0)}};
}

PayloadMap gamepadLearnStopRequest(int64_t token)
{
    return PayloadMap{{0, PayloadValue::integer(0)}, {1, PayloadValue::integer(token)}};
}

int64_t decodeGamepadLearnToken(const PayloadMap& map)
{
    checkSchema(map, {PayloadValue::Kind::integer});
    return map.integer(0);
}

} // namespace vesk
