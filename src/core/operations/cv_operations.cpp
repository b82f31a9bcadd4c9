/*
 * Exchanges CV assignments with the module in several requests. The read tries the module's read
 * commands in turn and records the outcome in the support flags kept by the shared DeviceCommands;
 * writes and placement take their form from those flags. A read therefore has to come before a
 * write: writeCvAssignment makes up for a missing one, while clearing and placement start with
 * one. The list decoded from a write's reply replaces the one held before.
 */
#include "core/operations/cv_operations.h"

#include "platform/vesk_error.h"

namespace vesk {

namespace {

// Turns the empty result of a module without assignment commands into a StateError, for operations
// that cannot go on without a list.
QCoro::Task<std::vector<CvAssignment>> readOrFail(std::shared_ptr<DeviceCommands> commands)
{
    std::optional<std::vector<CvAssignment>> list = co_await readCvAssignments(commands);
    if (!list) {
        throw StateError(QStringLiteral("CV assignments are unavailable."));
    }
    co_return std::move(*list);
}

} // namespace

QCoro::Task<std::optional<std::vector<CvAssignment>>>
readCvAssignments(std::shared_ptr<DeviceCommands> commands)
{
    for (;;) {
        const Command command = nextCvReadCommand(commands->cvAssignmentSupport());
        std::optional<PayloadMap> reply = co_await tryCommand(commands, command, PayloadMap{});
        // Fetched after the await, so the note below is added to the current flags and not to a
        // copy from before the request.
        CvAssignmentSupport support = commands->cvAssignmentSupport();
        if (reply) {
            noteCvReadAnswered(support, command);
            commands->setCvAssignmentSupport(support);
            co_return CvAssignment::decode(*reply, cvReadCarriesVoltage(command));
        }
        // The basic form is the last one tried, so an unknown command here ends the loop with
        // none. Other failure statuses leave tryCommand as an exception.
        if (command == Command::readCvBasic) {
            co_return std::nullopt;
        }
        // The noted failure must be stored before the next pass, because nextCvReadCommand chooses
        // from the stored flags.
        noteCvReadUnknown(support, command);
        commands->setCvAssignmentSupport(support);
    }
}

QCoro::Task<std::vector<CvAssignment>> writeCvAssignment(std::shared_ptr<DeviceCommands> commands,
                                                         int64_t output, CvAssignment assignment,
                                                         std::optional<CvAssignment> next)
{
    checkCvWriteOutput(output, next.has_value());
    // An unset voltageRange means no read has settled the flags yet. The list read here is
    // dropped; only the flags it leaves behind matter to buildCvWriteRequest.
    if (!commands->cvAssignmentSupport().voltageRange.has_value()) {
        co_await commands->identify();
        co_await readCvAssignments(commands);
    }
    CvWriteRequest request =
        buildCvWriteRequest(commands->cvAssignmentSupport(), output, assignment, next);
    const PayloadMap reply =
        co_await commands->sendSessionCommand(request.command, std::move(request.map));
    co_return CvAssignment::decode(reply, request.replyWithVoltage);
}

QCoro::Task<std::vector<CvAssignment>> clearCvAssignments(std::shared_ptr<DeviceCommands> commands)
{
    std::vector<CvAssignment> list = co_await readOrFail(commands);
    // The starts come from the first list and stay fixed while list is replaced. With nothing to
    // clear, the list just read is returned.
    for (int64_t start : cvOutputsToClear(list)) {
        list = co_await writeCvAssignment(commands, start, unassignedCvAssignment,
                                          unassignedCvAssignment);
    }
    co_return list;
}

QCoro::Task<CvPlacementResult> assignCvOutputs(std::shared_ptr<DeviceCommands> commands,
                                               int64_t requestedOutput,
                                               std::vector<CvAssignment> assignments)
{
    CvPlacementResult result;
    result.assignments = co_await readOrFail(commands);
    CvPlacement placement = planCvPlacement(requestedOutput, assignments, result.assignments,
                                            commands->cvAssignmentSupport());
    if (placement.stickPair) {
        // Without a partner nothing is written, and the result carries the list just read.
        if (placement.stickPair->partner) {
            const PayloadMap reply = co_await commands->sendSessionCommand(
                Command::writeGamepadStickPair, std::move(placement.stickPair->map));
            result.assignments = CvAssignment::decode(reply, true);
            result.outputs = placement.stickPair->outputs;
        }
        co_return result;
    }
    const std::vector<int64_t> starts = placement.pairs.starts;
    // Pair k takes assignments 2k and 2k + 1, so k = 1 writes the third and fourth entries to
    // starts[1] and the output after it.
    for (size_t k = 0; k < starts.size(); ++k) {
        result.assignments = co_await writeCvAssignment(commands, starts[k], assignments[2 * k],
                                                        assignments[2 * k + 1]);
    }
    result.outputs = placedOutputs(starts);
    co_return result;
}

QCoro::Task<CvStreamRecord> sendCvStreamCommand(std::shared_ptr<DeviceCommands> commands,
                                                PayloadMap request)
{
    const PayloadMap reply =
        co_await commands->sendSessionCommand(Command::cvStream, std::move(request));
    co_return decodeCvStreamRecord(reply);
}

} // namespace vesk
