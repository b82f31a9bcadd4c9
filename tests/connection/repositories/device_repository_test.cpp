// The device repository over a scripted module: which reads a snapshot costs for each kind of
// module, the version gate, and that a failed open leaves the session closed.

#include "connection/repositories/device_repository.h"
#include "core/models/reply_maps.h"
#include "core/protocol/protocol_exception.h"
#include "support/manual_clock.h"
#include "support/run_task.h"
#include "support/scripted_transport.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

// Scripts a module by command number and checks what the repository asks of it. The transport,
// session and repository build on each other in that order, so a test that replaces the transport
// must also replace the other two.
class DeviceRepositoryTest : public ::testing::Test {
protected:
    // A module of the given schema answering every read; without the combined status when
    // `combined` is false. USB device role, so no port count is asked.
    void module(const char* firmware, int64_t schema, bool combined = true)
    {
        // A later answer for the same number replaces the earlier one; tests call this first and
        // then override single replies.
        transport->answer(1, ScriptedReply::ok(deviceInfoMap(firmware)));
        transport->answer(2, ScriptedReply::ok(capabilitiesMap()));
        transport->answer(3, ScriptedReply::ok(configMap(schema)));
        transport->answer(28, combined ? ScriptedReply::ok(combinedStatusMap(3, usbStatusMap(1)))
                                       : ScriptedReply::withStatus(2));
        // Commands 7 and 9 can be answered even when the combined status is available. The list of
        // sent commands therefore shows what the repository chose to ask, not what the script
        // allowed.
        transport->answer(7, ScriptedReply::ok(usbStatusMap(1)));
        transport->answer(9, ScriptedReply::ok({{0, B(true)}, {1, B(true)}, {2, I(2)}, {3, I(1)}}));
    }

    template <typename T> T run(QCoro::Task<T> task) { return runTask(std::move(task), *clock); }

    // Turns each outcome into one text, so a table can compare success and failure alike. The
    // handler for UpdateRequired stands first because handlers are tried in order and the general
    // one would lose the version.
    QString openFailure()
    {
        try {
            run(repository->openDevice());
        } catch (const UpdateRequired& e) {
            return QStringLiteral("UpdateRequired ") + e.firmwareVersion();
        } catch (const std::exception& e) {
            return errorText(e);
        }
        return QStringLiteral("opened");
    }

    // Members are built in declaration order, and each one below needs those above it.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedTransport> transport = ScriptedTransport::create(clock);
    std::shared_ptr<DeviceSession> session = DeviceSession::create(transport, clock);
    std::shared_ptr<DeviceRepository> repository = std::make_shared<DeviceRepository>(session);
};

TEST_F(DeviceRepositoryTest, ReadsOfASnapshotDependOnTheSchemaAndTheCombinedStatus)
{
    struct Case {
        const char* name;
        int64_t schema;
        bool combined;
        std::vector<int64_t> commands;
        bool hasLink;
    };
    // With schema 11, command 28 covers both statuses. With schema 7 it is tried, refused with
    // status 2, and replaced by 7 and 9. With schema 6 it is not even tried, although the script
    // would answer it, and there is no link status.
    const Case cases[] = {
        {"schema 11 with combined status", 11, true, {1, 2, 3, 28}, true},
        {"schema 7 without combined status", 7, false, {1, 2, 3, 28, 7, 9}, true},
        {"schema 6", 6, true, {1, 2, 3, 7}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New objects for each case, so commands sent and sessions opened by the previous case
        // cannot affect this one.
        transport = ScriptedTransport::create(clock);
        session = DeviceSession::create(transport, clock);
        repository = std::make_shared<DeviceRepository>(session);
        module("1.0.9", c.schema, c.combined);

        const DeviceSnapshot snapshot = run(repository->openDevice());
        EXPECT_EQ(transport->sentCommands(), c.commands);
        EXPECT_EQ(snapshot.config.schemaVersion, c.schema);
        EXPECT_EQ(snapshot.info.firmwareVersion, QStringLiteral("1.0.9"));
        ASSERT_TRUE(snapshot.usbStatus.has_value());
        EXPECT_EQ(snapshot.usbStatus->role, 1);
        EXPECT_EQ(snapshot.linkStatus.has_value(), c.hasLink);
        EXPECT_TRUE(session->isConnected());
    }
}

TEST_F(DeviceRepositoryTest, VersionGateRefusesNewerOrMalformedFirmwareAndClosesTheSession)
{
    struct Case {
        const char* firmware;
        const char* outcome;
    };
    // Malformed means anything but three numbers without leading zeros: the last three rows have
    // two parts, a leading zero and four parts. These give a format error, not a request to
    // update.
    const Case cases[] = {
        {"1.0.9", "opened"},
        {"0.2.48", "opened"},
        {"1.0.10", "UpdateRequired 1.0.10"}, // numerically newer, textually smaller
        {"1.1.0", "UpdateRequired 1.1.0"},
        {"1.0", "Invalid release version"},
        {"01.0.9", "Invalid release version"},
        {"1.0.9.1", "Invalid release version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        transport = ScriptedTransport::create(clock);
        session = DeviceSession::create(transport, clock);
        repository = std::make_shared<DeviceRepository>(session);
        module(c.firmware, 11);

        EXPECT_EQ(openFailure(), QString::fromUtf8(c.outcome));
        const bool opened = QString::fromUtf8(c.outcome) == QStringLiteral("opened");
        EXPECT_EQ(session->isConnected(), opened);
        // A refused open closes the transport exactly once, and a successful one leaves it alone.
        EXPECT_EQ(transport->closeCalls, opened ? 0 : 1);
        if (!opened) {
            // Refused before any read beyond the device information.
            EXPECT_EQ(transport->sentCommands(), std::vector<int64_t>{1});
        }
    }
}

TEST_F(DeviceRepositoryTest, UndecodableConfigurationSchemaMeansUpdateRequired)
{
    module("1.0.9", 11);
    // Key 0 holds the schema. Firmware 1.0.9 passes the version gate, so it is the schema of 12
    // alone that leads to the update request.
    transport->answer(3, ScriptedReply::ok(with(configMap(11), 0, I(12))));
    EXPECT_EQ(openFailure(), QStringLiteral("UpdateRequired 1.0.9"));
    EXPECT_FALSE(session->isConnected());

    // Any other malformed configuration is passed on as it is.
    transport = ScriptedTransport::create(clock);
    session = DeviceSession::create(transport, clock);
    repository = std::make_shared<DeviceRepository>(session);
    module("1.0.9", 11);
    ScriptedReply truncated = ScriptedReply::ok();
    truncated.rawPayload = QByteArray::fromHex("a1");
    transport->answer(3, truncated);
    // Only the prefix is compared; the rest is the decoder's own wording.
    EXPECT_TRUE(openFailure().startsWith(QStringLiteral("ProtocolException: ")));
    EXPECT_FALSE(session->isConnected());
}

TEST_F(DeviceRepositoryTest, FailedStatusReadClosesTheSessionBeforeTheErrorArrives)
{
    // Schema 6 makes the repository ask for the USB status with command 7. With schema 11 the
    // combined status would answer instead and the failure scripted below would not be met.
    module("1.0.9", 6);
    transport->answer(7, ScriptedReply::withStatus(4));
    try {
        run(repository->openDevice());
        FAIL() << "opened";
    } catch (const CommandException& e) {
        EXPECT_EQ(e.code(), 4);
        // Checked inside the handler: the close must already have happened when the caller sees
        // the error.
        EXPECT_EQ(transport->closeCalls, 1);
        EXPECT_FALSE(session->isConnected());
    }
}

TEST_F(DeviceRepositoryTest, ReloadReadsTheInformationAgainAndKeepsTheSessionOnFailure)
{
    module("1.0.9", 11);
    run(repository->openDevice());
    // Drops the commands of the open, so the list below holds those of the reload alone.
    transport->clearSent();

    // The second argument is the revision; reading 9 back shows that the reload did not reuse the
    // configuration from the open.
    transport->answer(3, ScriptedReply::ok(configMap(11, 9)));
    const DeviceSnapshot reloaded = run(repository->reloadSnapshot());
    EXPECT_EQ(transport->sentCommands(), (std::vector<int64_t>{1, 2, 3, 28}));
    EXPECT_EQ(reloaded.config.revision, 9);

    // 1.0.11 is too new for the version gate, which a reload applies again.
    transport->answer(1, ScriptedReply::ok(deviceInfoMap("1.0.11")));
    EXPECT_THROW(run(repository->reloadSnapshot()), UpdateRequired);
    // Unlike a failed open, a failed reload leaves the session to its user.
    EXPECT_TRUE(session->isConnected());
    EXPECT_EQ(transport->closeCalls, 0);
}

} // namespace
} // namespace vesk::test
