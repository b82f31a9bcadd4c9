#pragma once
// What the streaming players share about failures: the module's status code of an error, the
// texts more than one player shows, and the release at the end of a sync player's run.

#include "core/models/cv_stream.h"

#include <QString>

#include <QCoroTask>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

namespace vesk {

// The module's status code when the failure is a CommandException; none for any other error.
std::optional<int> commandCode(const std::exception_ptr& failure);

// A real of the sync arithmetic as an integer; a non-finite value throws a RangeError, which
// fails the run.
int64_t syncTimingInteger(double x);

// "This firmware does not support CV Stream."
QString cvStreamUnsupportedText();
// "CV Out is busy. Try again."
QString cvOutBusyText();
// "Another App is using CV Out."
QString cvOutForeignLeaseText();
// The text when the final release failed, ending with what the user should do about it.
QString cvOutReleaseFailedText(const QString& remedy);

// Releases the lease held (or, with none, the one the module reports) at the end of a run;
// true when the release failed. The session closes itself on such a failure.
QCoro::Task<bool> releaseCvStreamAtEnd(std::shared_ptr<CvStreamSession> session,
                                       std::optional<int64_t> lease);

} // namespace vesk
