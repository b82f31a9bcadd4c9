#pragma once
// The end of a player's dispose: once its stop has finished, the player stops listening to the
// transport. The player is kept alive until then, so the stop can still see the disconnection.

#include "platform/async/shared_completion.h"

#include <QMetaObject>
#include <QObject>

#include <QCoroTask>

#include <memory>

namespace vesk {

inline QCoro::Task<void> disconnectAfterStop([[maybe_unused]] std::shared_ptr<QObject> player,
                                             SharedCompletion<void> stopped,
                                             QMetaObject::Connection connection,
                                             SharedCompletion<void> done)
{
    co_await stopped;
    QObject::disconnect(connection);
    done.complete();
}

} // namespace vesk
