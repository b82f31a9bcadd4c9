#pragma once
// A real DeviceSession over the simulated module, in virtual time. The module's transport sits
// behind a fault-injecting one, which lets every request through until a fault is planned and
// records which commands went out.

#include "connection/simulated_module/mock_device.h"
#include "connection/simulated_module/mock_transport.h"
#include "core/device_session/device_session.h"
#include "core/protocol/protocol_exception.h"
#include "support/fault_transport.h"
#include "support/manual_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace vesk::test {

inline PayloadValue I(int64_t v)
{
    return PayloadValue::integer(v);
}
inline PayloadValue B(bool v)
{
    return PayloadValue::boolean(v);
}

using Commands = std::vector<int64_t>;

inline const QString connectionLost =
    QStringLiteral("Bad state: Connection lost. Please reconnect");
inline const QString connectionChanged =
    QStringLiteral("Bad state: Connection changed. Please reconnect");

// Wall-clock start of the virtual clock: a multiple of the module's 1800 ms activity cycle, so
// that the activity pattern starts at its first step.
inline constexpr int64_t activityCycleStartMillis = 1'700'000'001'000;
static_assert(activityCycleStartMillis % 1800 == 0);

// The body of one queued configuration request, for shapes the session has no named
// operation for.
inline QCoro::Task<ConfigSnapshot> configCommand(std::shared_ptr<DeviceSession> session,
                                                 int64_t command, int64_t revision,
                                                 PayloadMap extra)
{
    co_return co_await session->writeConfig(command, revision, std::move(extra));
}

class SessionMockTest : public ::testing::Test {
protected:
    SessionMockTest() { connect(); }

    ~SessionMockTest() override
    {
        if (session->isConnected()) {
            run(session->close());
        }
    }

    // A new connection to the same module: new transports and a new session, not yet open.
    void connect(int64_t moduleStartMicros = 0)
    {
        if (session && session->isConnected()) {
            run(session->close());
        }
        _seen = 0;
        mock = std::make_shared<MockTransport>(device, clock, moduleStartMicros);
        wire = std::make_shared<FaultTransport>(mock, clock);
        session = DeviceSession::create(wire, clock);
    }

    DeviceInfo open() { return run(session->confirmDeviceSession()); }

    template <typename T> T run(QCoro::Task<T> task) { return runTask(std::move(task), *clock); }

    // The text of the task's failure, or "no failure".
    template <typename T> QString failure(QCoro::Task<T> task)
    {
        return failureText(std::move(task), *clock);
    }

    // The failure as a CommandException; fails the test for any other outcome.
    template <typename T> std::optional<CommandException> refusal(QCoro::Task<T> task)
    {
        try {
            run(std::move(task));
            ADD_FAILURE() << "the module accepted the request";
        } catch (const CommandException& e) {
            return e;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "failed otherwise: " << errorText(e).toStdString();
        }
        return std::nullopt;
    }

    // writeConfig with any command and setting group, queued.
    QCoro::Task<ConfigSnapshot> configRequest(int64_t number, int64_t revision,
                                              PayloadMap extra = {})
    {
        DeviceSession::Operation<ConfigSnapshot> op = [s = session, number, revision, extra] {
            return configCommand(s, number, revision, extra);
        };
        return session->runSerialized<ConfigSnapshot>(std::move(op));
    }

    // Which generations of the CV assignment commands the session takes the module to know.
    void setCvAssignmentSupport(CvAssignmentSupport support)
    {
        session->gamepadAssignmentsSupported = support.gamepadAssignments;
        session->voiceAllocationSupported = support.voiceAllocation;
        session->voltageRangeSupported = support.voltageRange;
    }

    // Commands sent on this connection since the last call.
    Commands sent()
    {
        Commands all = wire->commandsSeen();
        Commands fresh(all.begin() + static_cast<std::ptrdiff_t>(_seen), all.end());
        _seen = all.size();
        return fresh;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(0, activityCycleStartMillis);
    std::shared_ptr<MockDevice> device = std::make_shared<MockDevice>(clock);
    std::shared_ptr<MockTransport> mock;
    std::shared_ptr<FaultTransport> wire;
    std::shared_ptr<DeviceSession> session;

private:
    size_t _seen = 0;
};

} // namespace vesk::test
