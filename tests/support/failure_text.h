#pragma once
// The reason or text of the failure of a call, and integer-valued maps, for table tests.

#include "core/protocol/protocol_exception.h"

#include <QString>

namespace vesk::test {

// The ProtocolException reason of `call`, "ok" when it succeeds, or the text of another error.
template <typename Call> QString reasonOf(Call&& call)
{
    try {
        call();
    } catch (const ProtocolException& e) {
        return e.reason();
    } catch (const VeskError& e) {
        return QStringLiteral("other: ") + e.text();
    }
    return QStringLiteral("ok");
}

// The text of the VeskError that `call` raises, "ok" when it succeeds.
template <typename Error, typename Call> QString errorOf(Call&& call)
{
    try {
        call();
    } catch (const Error& e) {
        return e.text();
    }
    return QStringLiteral("ok");
}

inline PayloadMap intMap(std::initializer_list<int64_t> values)
{
    PayloadMap map;
    int64_t key = 0;
    for (int64_t v : values) {
        map.insert(key++, PayloadValue::integer(v));
    }
    return map;
}

} // namespace vesk::test
