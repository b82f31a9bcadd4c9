/*
 * Covers leaving and joining Wi-Fi and the behaviour of operations that have no connection to work
 * on. A successful leave is followed by a link status read, so the snapshot shows the module
 * offline. Without a connection, some calls fail with a state error and others return quietly.
 */
#include "connection/operations/operations_fixture.h"

namespace vesk::test {
namespace {

class LinkAndWifiTest : public OperationsTest {};

constexpr int64_t kLinkStatus = 9;
constexpr int64_t kWifiJoin = 12;

TEST_F(LinkAndWifiTest, WifiLeaveUnknownToTheFirmwareKeepsTheConnection)
{
    for (int64_t code : {1, 2}) {
        SCOPED_TRACE(code);
        connectDemo();
        // Tied to this one command, so other traffic is unaffected. Elsewhere status 1 shows as a
        // plain error number; for a leave, 1 and 2 both become the firmware advice.
        FaultPlan plan(Fault::moduleStatus, kWifiJoin);
        plan.status = code;
        inject(plan);
        run(vm->disconnectWifi());
        EXPECT_EQ(vm->messageText(), "Update the module firmware to disconnect Wi-Fi.");
        EXPECT_TRUE(vm->connected());
        EXPECT_EQ(newCommands(), (std::vector<int64_t>{kWifiJoin}));
        run(vm->disconnect());
    }
}

TEST_F(LinkAndWifiTest, WifiLeaveReadsTheLinkStatusAfterwards)
{
    connectDemo();
    run(vm->disconnectWifi());
    EXPECT_FALSE(vm->message().has_value()) << vm->messageText().toStdString();
    EXPECT_EQ(newCommands(), (std::vector<int64_t>{kWifiJoin, kLinkStatus}));
    ASSERT_TRUE(vm->snapshot()->linkStatus.has_value());
    EXPECT_FALSE(vm->snapshot()->linkStatus->wifiOnline);

    // A join completes and the view model's setup waits for the module to come online.
    EXPECT_TRUE(run(vm->connectWifi(QStringLiteral("Studio"), QStringLiteral("secret-pass"))));
    // A true result does not yet mean the module is online, hence the pending flag.
    EXPECT_TRUE(vm->wifiConnectPending());
}

TEST_F(LinkAndWifiTest, OperationsWithoutAConnectionFailOrDoNothing)
{
    const QString lost = QStringLiteral("Connection lost. Please reconnect.");
    EXPECT_EQ(failure(vm->getCvAssignments()), "Bad state: " + lost);
    EXPECT_EQ(failure(vm->clearCvAssignments()), "Bad state: " + lost);
    EXPECT_EQ(failure(vm->setCvAssignment(0, CvAssignment{})), "Bad state: " + lost);
    EXPECT_EQ(failure(vm->readPresetSource()), "Bad state: " + lost);
    EXPECT_EQ(failure(vm->disconnectWifi()), "Bad state: " + lost);
    EXPECT_EQ(failure(vm->applyLearnedCvGroup(0, {})), "Bad state: " + lost);
    // The wording for a scan has no final full stop, so the shared text does not fit.
    EXPECT_EQ(failure(vm->scanWifi()), "Bad state: Connection lost. Please reconnect");
    EXPECT_FALSE(run(vm->connectWifi(QStringLiteral("Studio"), QStringLiteral("pw"))));
    run(vm->setBleBufferMs(20));
    vm->cancelWifiScan();
    // None of the calls above tried to open a connection.
    EXPECT_TRUE(madeFor.empty());
}

} // namespace
} // namespace vesk::test
