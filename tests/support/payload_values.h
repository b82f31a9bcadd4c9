#pragma once
// One-letter payload values, so that test maps read like the module's own tables.

#include "core/protocol/payload_map.h"

#include <QString>

#include <cstdint>

namespace vesk::test {

inline PayloadValue I(int64_t v)
{
    return PayloadValue::integer(v);
}
inline PayloadValue B(bool v)
{
    return PayloadValue::boolean(v);
}
inline PayloadValue T(const char* v)
{
    return PayloadValue::text(QString::fromUtf8(v));
}

} // namespace vesk::test
