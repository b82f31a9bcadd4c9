/*
 * Checks what the Qt central answers when there is no adapter or no known device, and how it
 * derives a device's id. The fixture drives the central with a manual clock, so its timed waits
 * pass in virtual time. No test here needs a real Bluetooth device.
 */
#include "core/ble/ble_control_transport.h"
#include "core/ble/ble_discovery.h"
#include "platform/ble/qt_ble_central.h"
#include "support/manual_clock.h"
#include "support/run_task.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace {

struct QtCentral : ::testing::Test {
    // Must stay above central, which is built from it; members are initialised in the order they
    // are declared.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<QtBleCentral> central = std::make_shared<QtBleCentral>(clock);
};

} // namespace

TEST_F(QtCentral, WithoutAnAdapterDiscoveryAsksToEnableBluetooth)
{
    // The expected state depends on the machine, so the test applies only where no adapter exists.
    if (!QBluetoothLocalDevice::allDevices().isEmpty()) {
        GTEST_SKIP() << "this machine has a Bluetooth adapter";
    }
    EXPECT_EQ(runTask(central->adapterState(), *clock), BleAdapterState::unsupported);
    auto discovery = std::make_shared<BleDiscovery>(central);
    try {
        runTask(discovery->start(), *clock);
        ADD_FAILURE() << "start did not fail";
    } catch (const StateError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Bad state: Enable Bluetooth and try again"));
    }
}

TEST_F(QtCentral, LinuxFallbacks)
{
    EXPECT_NO_THROW(runTask(central->requestPermission(), *clock)) << "no permission prompt";
    EXPECT_TRUE(runTask(central->connectedDevices(controlServiceUuid()), *clock).empty());
    // No such device was ever connected. The MTU request then gives no value and disconnecting
    // does nothing, but discovering services and reading throw BleError.
    const QString unknown = QStringLiteral("00:11:22:33:44:55");
    EXPECT_EQ(runTask(central->requestMtu(unknown), *clock), std::nullopt);
    EXPECT_THROW(runTask(central->discoverServices(unknown, true), *clock), BleError);
    EXPECT_THROW(runTask(central->read(unknown, BleCharacteristic{controlServiceUuid(),
                                                                  pairingCharacteristicUuid()}),
                         *clock),
                 BleError);
    EXPECT_NO_THROW(runTask(central->disconnectDevice(unknown), *clock));
}

TEST(QtBleCentralIds, AddressOrPlatformUuid)
{
    const QBluetoothDeviceInfo byAddress(QBluetoothAddress(QStringLiteral("AA:BB:CC:DD:EE:FF")),
                                         QStringLiteral("x"), 0);
    EXPECT_EQ(QtBleCentral::deviceIdOf(byAddress), QStringLiteral("AA:BB:CC:DD:EE:FF"));
    const QBluetoothUuid uuid(QStringLiteral("12345678-1234-1234-1234-123456789abc"));
    // Built from a UUID alone, this info has no address, so the id falls back to the UUID, written
    // without the braces Qt adds by default.
    const QBluetoothDeviceInfo byUuid(uuid, QStringLiteral("x"), 0);
    EXPECT_EQ(QtBleCentral::deviceIdOf(byUuid),
              QStringLiteral("12345678-1234-1234-1234-123456789abc"));
}
