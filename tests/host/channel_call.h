/*
 * Awaits one call on a method channel and turns its three endings, a value, a channel error or a
 * missing implementation, into one struct that tests can compare. Any other exception passes
 * through to the awaiting caller.
 */
#pragma once
// One method-channel call from the application side, with its outcome as plain data.

#include "platform/channels/method_channel.h"

#include <QCoroTask>

#include <optional>

namespace vesk::host::test {

struct CallOutcome {
    std::optional<vesk::ChannelValue> value;
    QString code;
    QString message;
    bool detailsNull = true;
    bool notImplemented = false;

    // A null answer still fills value and so counts as success; an untouched CallOutcome counts as
    // failed.
    bool failed() const { return !value && !notImplemented; }
};

inline QCoro::Task<CallOutcome> callChannel(vesk::MethodChannel channel, QString method,
                                            vesk::ChannelValue arguments = {})
{
    CallOutcome out;
    try {
        out.value = co_await channel.invokeMethod(method, arguments);
    } catch (const vesk::ChannelError& error) {
        out.code = error.code();
        out.message = error.message();
        out.detailsNull = error.details().isNull();
    } catch (const vesk::NotImplemented&) {
        out.notImplemented = true;
    }
    co_return out;
}

} // namespace vesk::host::test
