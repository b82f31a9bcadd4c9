#pragma once
// The CV assignment operations of the device session, written over its request primitives:
// the negotiating read, single and pair writes, clearing and placement. Each runs inside one
// queued operation of the session.

#include "core/models/cv_assignment.h"
#include "core/models/cv_stream.h"
#include "core/operations/device_commands.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace vesk {

// The module's list of eight with the newest read command it knows, or none when it has no
// assignment commands. Settles the session's support flags.
QCoro::Task<std::optional<std::vector<CvAssignment>>>
readCvAssignments(std::shared_ptr<DeviceCommands> commands);

// Writes `assignment` to `output` (and `next` to the output after it) and returns the module's
// new list. Range and firmware errors are raised before any write request is sent.
QCoro::Task<std::vector<CvAssignment>> writeCvAssignment(std::shared_ptr<DeviceCommands> commands,
                                                         int64_t output, CvAssignment assignment,
                                                         std::optional<CvAssignment> next);

// Sets every output to unassigned, pair by pair; state error "CV assignments are unavailable."
// when the module has none.
QCoro::Task<std::vector<CvAssignment>> clearCvAssignments(std::shared_ptr<DeviceCommands> commands);

// Places a stick pair or a list of pairs on free outputs near `requestedOutput`.
QCoro::Task<CvPlacementResult> assignCvOutputs(std::shared_ptr<DeviceCommands> commands,
                                               int64_t requestedOutput,
                                               std::vector<CvAssignment> assignments);

// Command 24 through sendSessionCommand, the reply decoded as a stream record. Used inside a
// queued operation with the stream request maps of cv_stream.h.
QCoro::Task<CvStreamRecord> sendCvStreamCommand(std::shared_ptr<DeviceCommands> commands,
                                                PayloadMap request);

} // namespace vesk
