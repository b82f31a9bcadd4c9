#pragma once
// A session over the scripted transport, in virtual time.

#include "core/device_session/device_session.h"
#include "core/models/reply_maps.h"
#include "platform/vesk_error.h"
#include "support/manual_clock.h"
#include "support/run_task.h"
#include "support/scripted_transport.h"

#include <gtest/gtest.h>

namespace vesk::test {

class SessionTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedTransport> transport = ScriptedTransport::create(clock);
    std::shared_ptr<DeviceSession> session = DeviceSession::create(transport, clock);

    void rebuild(TransportKind kind)
    {
        transport = ScriptedTransport::create(clock, kind);
        session = DeviceSession::create(transport, clock);
    }

    // Opens and confirms the session with the given module, then forgets what was sent.
    void open(const char* firmware = "1.0.9", int64_t sessionId = 7)
    {
        transport->push(ScriptedReply::ok(deviceInfoMap(firmware, sessionId)));
        run(session->confirmDeviceSession());
        transport->clearSent();
    }

    template <typename T> T run(QCoro::Task<T> task) { return runTask(std::move(task), *clock); }

    // The text of the task's failure, or "no failure".
    template <typename T> QString failure(QCoro::Task<T> task)
    {
        return failureText(std::move(task), *clock);
    }

    std::vector<int64_t> sentCommands() const { return transport->sentCommands(); }
    const PayloadMap& lastMap() const { return *transport->sent().back().map; }
};

inline const QString connectionLost =
    QStringLiteral("Bad state: Connection lost. Please reconnect");
inline const QString connectionChanged =
    QStringLiteral("Bad state: Connection changed. Please reconnect");

} // namespace vesk::test

// QString in gtest messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
