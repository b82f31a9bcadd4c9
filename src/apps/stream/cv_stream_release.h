#pragma once
// The absorbing release of the CV stream as the sensor players use it: the session closes
// itself when the release fails, and a failure of that close is only logged, since a player
// that is stopping has nothing left to do about it.

#include "core/models/cv_stream.h"
#include "platform/vesk_error.h"

#include <QDebug>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace vesk {

inline QCoro::Task<void> releaseCvStreamLogged(std::shared_ptr<CvStreamSession> session,
                                               std::optional<int64_t> lease, QString who)
{
    try {
        co_await session->releaseCvStream(lease);
    } catch (...) {
        qDebug().noquote() << who + QStringLiteral(": CV stream release failed: ") +
                                  errorText(std::current_exception());
    }
}

} // namespace vesk
