/*
 * Turns the errors and numbers of a streaming run into forms the players can branch on or show: a
 * caught exception becomes a status code, a real becomes an integer, and a failed release becomes
 * a flag.
 */
#include "apps/stream/stream_failure.h"

#include "apps/stream/module_time.h"
#include "core/protocol/protocol_exception.h"
#include "platform/vesk_error.h"

namespace vesk {

std::optional<int> commandCode(const std::exception_ptr& failure)
{
    // Rethrowing a null exception_ptr is undefined, so an absent failure answers none first.
    if (!failure) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const CommandException& e) {
        return e.code();
    } catch (...) {
    }
    return std::nullopt;
}

int64_t syncTimingInteger(double x)
{
    const auto value = roundToInteger(x);
    if (!value) {
        throw RangeError(QStringLiteral("Sync timing out of range"));
    }
    return *value;
}

QString cvStreamUnsupportedText()
{
    return QStringLiteral("This firmware does not support CV Stream.");
}

QString cvOutBusyText()
{
    return QStringLiteral("CV Out is busy. Try again.");
}

QString cvOutForeignLeaseText()
{
    return QStringLiteral("Another App is using CV Out.");
}

QString cvOutReleaseFailedText(const QString& remedy)
{
    return QStringLiteral("Could not release CV Out. ") + remedy;
}

// Whatever the release throws is caught, so the awaiting run gets a plain bool. The session is
// taken by value to keep it alive across the wait.
QCoro::Task<bool> releaseCvStreamAtEnd(std::shared_ptr<CvStreamSession> session,
                                       std::optional<int64_t> lease)
{
    bool failed = false;
    try {
        co_await session->releaseCvStream(lease);
    } catch (...) {
        failed = true;
    }
    co_return failed;
}

} // namespace vesk
