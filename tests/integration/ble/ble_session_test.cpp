// The device session over the BLE control transport over the fake central, answered by the
// simulated module: the whole application path of a BLE connection except the radio, at the
// smallest MTU (every frame in 20-byte fragments) and at a large one (one fragment each way).

#include "connection/simulated_module/mock_device.h"
#include "connection/simulated_module/mock_transport.h"
#include "core/ble/ble_control_transport.h"
#include "core/device_session/device_session.h"
#include "platform/vesk_error.h"
#include "support/fake_ble_central.h"
#include "support/manual_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vesk;
using namespace vesk::test;

namespace {

const QString deviceId = QStringLiteral("AA:BB:CC:DD:EE:01");

struct Connection {
    std::shared_ptr<BleControlTransport> transport;
    std::shared_ptr<DeviceSession> session;
};

class BleSession : public ::testing::TestWithParam<int64_t> {
protected:
    BleSession()
    {
        central->mtu = GetParam();
        // The module starts a fresh link whenever a central connects, as a carrier must tell it.
        QObject::connect(central.get(), &BleCentral::connectionStateChanged, central.get(),
                         [module = module](const QString&, bool connected) {
                             if (connected) {
                                 module->resetResponderLink();
                             }
                         });
    }

    void TearDown() override
    {
        for (int i = 0; i < 1000 && clock->advanceToNextTimer(); ++i) {
        }
    }

    Connection connect()
    {
        auto transport = std::make_shared<BleControlTransport>(deviceId, central, clock);
        auto session = DeviceSession::create(transport, clock);
        return {transport, session};
    }

    // The same reads straight against a second simulated module, without any transport bytes.
    ConfigSnapshot directConfig()
    {
        auto oracleModule = std::make_shared<MockDevice>(clock);
        auto direct =
            DeviceSession::create(std::make_shared<MockTransport>(oracleModule, clock), clock);
        runTask(direct->confirmDeviceSession(), *clock);
        auto config = runTask(direct->readConfig(), *clock);
        runTask(direct->close(), *clock);
        return config;
    }

    int64_t expectedPayloadSize() const { return std::clamp<int64_t>(GetParam() - 3, 20, 244); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<MockDevice> module = std::make_shared<MockDevice>(clock);
    std::shared_ptr<FakeBleCentral> central = std::make_shared<FakeBleCentral>(clock, module);
};

TEST_P(BleSession, ConfirmsReadsInformationAndConfiguration)
{
    auto [transport, session] = connect();
    const DeviceInfo confirmed = runTask(session->confirmDeviceSession(), *clock);
    EXPECT_EQ(confirmed.model, QStringLiteral("QV Vesk Mock"));
    EXPECT_GT(confirmed.sessionId, 0);
    EXPECT_TRUE(session->isConnected());
    EXPECT_EQ(transport->payloadSize(), expectedPayloadSize());
    EXPECT_TRUE(central->notificationsEnabled);

    const DeviceInfo info = runTask(session->readInfo(), *clock);
    EXPECT_EQ(info, confirmed) << "the module keeps its session within a connection";

    const ConfigSnapshot config = runTask(session->readConfig(), *clock);
    EXPECT_EQ(config, directConfig()) << "bytes carried over BLE change nothing";
    EXPECT_NE(config, ConfigSnapshot{}) << "a read snapshot, not the defaults";

    // Every write fits the negotiated size; at MTU 23 the frames really were split.
    ASSERT_FALSE(central->writes.empty());
    for (const QByteArray& write : central->writes) {
        EXPECT_LE(write.size(), expectedPayloadSize());
    }
    const int requests = int(transport->transferId());
    EXPECT_GE(requests, 3);
    if (GetParam() == 23) {
        EXPECT_GT(int(central->writes.size()), requests);
    } else {
        EXPECT_EQ(int(central->writes.size()), requests);
    }

    runTask(session->close(), *clock);
    EXPECT_FALSE(transport->isConnected());
    EXPECT_EQ(central->disconnects, 1);
}

TEST_P(BleSession, DropMidRequestFailsItAndTheNextConnectionWorks)
{
    auto [transport, session] = connect();
    runTask(session->confirmDeviceSession(), *clock);
    int lost = 0;
    QObject::connect(session.get(), &DeviceSession::connectionLost, [&lost] { ++lost; });

    // The request is written in full; the link goes before the first reply fragment.
    bool dropped = false;
    central->beforeReply = [this, &dropped](uint32_t) {
        if (!dropped) {
            dropped = true;
            central->dropConnection(deviceId);
        }
    };
    try {
        runTask(session->readConfig(), *clock);
        ADD_FAILURE() << "the configuration read survived the drop";
    } catch (const StateError& error) {
        EXPECT_EQ(error.text(),
                  QStringLiteral("Bad state: Bluetooth disconnected. Please reconnect"));
    }
    drainEvents();
    EXPECT_TRUE(dropped);
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(session->isConnected());
    EXPECT_FALSE(transport->isConnected());
    try {
        runTask(session->readInfo(), *clock);
        ADD_FAILURE() << "a lost session still carried a request";
    } catch (const StateError& error) {
        EXPECT_EQ(error.text(), QStringLiteral("Bad state: Connection lost. Please reconnect"));
    }
    runTask(session->close(), *clock);

    // A new transport and session over the same central and module.
    auto next = connect();
    const DeviceInfo info = runTask(next.session->confirmDeviceSession(), *clock);
    EXPECT_EQ(info.model, QStringLiteral("QV Vesk Mock"));
    EXPECT_EQ(runTask(next.session->readConfig(), *clock), directConfig());
    EXPECT_EQ(central->connects, 2);
    runTask(next.session->close(), *clock);
}

INSTANTIATE_TEST_SUITE_P(Mtu, BleSession, ::testing::Values(int64_t(23), int64_t(247)),
                         [](const auto& info) { return "Mtu" + std::to_string(info.param); });

} // namespace
