// Discovery on the connection view model: choosing a method, the BLE scan and its 8 s limit,
// the USB listing, and results that arrive for a discovery generation that has moved on.

#include "connection/view_models/connection_fixture.h"

namespace vesk::test {
namespace {

using Method = ConnectionMethod;

TEST_F(ConnectionTest, ChoosingUsbListsAtOnceAndNoMethodClearsEverything)
{
    usbList = {DiscoveredDevice{QStringLiteral("a")}, DiscoveredDevice{QStringLiteral("b")},
               DiscoveredDevice{QStringLiteral("a")}};
    run(vm->selectMethod(Method::usb));
    EXPECT_EQ(usbListings, 1);
    EXPECT_EQ(vm->deviceIds(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(vm->refreshingUsb());
    EXPECT_EQ(vm->methodName(), QStringLiteral("usb"));

    run(vm->selectMethod(std::nullopt));
    EXPECT_EQ(usbListings, 1);
    EXPECT_TRUE(vm->deviceIds().isEmpty());
    EXPECT_FALSE(vm->method().has_value());
}

TEST_F(ConnectionTest, UsbListingFailureBecomesTheMessage)
{
    usbGate = SharedCompletion<void>::failed(
        std::make_exception_ptr(StateError(QStringLiteral("USB control unavailable"))));
    run(vm->selectMethod(Method::usb));
    EXPECT_EQ(vm->messageText(), QStringLiteral("Bad state: USB control unavailable"));
    EXPECT_FALSE(vm->refreshingUsb());
}

TEST_F(ConnectionTest, StaleDiscoveryResultsAreDropped)
{
    // A USB listing still running when the user switches to Bluetooth.
    SharedCompletion<void> gate;
    usbGate = gate;
    usbList = {DiscoveredDevice{QStringLiteral("late")}};
    auto choosing = vm->selectMethod(Method::usb);
    drainEvents();
    EXPECT_TRUE(vm->refreshingUsb());
    run(vm->selectMethod(Method::bluetooth));
    run(vm->scan());
    discovery.send(QStringLiteral("ble-1"));
    gate.complete();
    run(std::move(choosing));
    EXPECT_EQ(vm->deviceIds(), QStringList{QStringLiteral("ble-1")});

    // BLE results after the method changed again reach nothing.
    usbGate.reset();
    usbList = {};
    run(vm->selectMethod(Method::usb));
    EXPECT_FALSE(discovery.subscribed());
    discovery.send(QStringLiteral("ble-2"));
    EXPECT_TRUE(vm->deviceIds().isEmpty());
    EXPECT_FALSE(vm->scanning());
    EXPECT_EQ(scanStops, 1);
}

TEST_F(ConnectionTest, ScanListsEachDeviceOnceAndStopsItselfAfterEightSeconds)
{
    run(vm->selectMethod(Method::bluetooth));
    run(vm->scan());
    EXPECT_TRUE(vm->scanning());
    EXPECT_EQ(scanStarts, 1);

    const int before = spy->count();
    discovery.send(QStringLiteral("x"));
    discovery.send(QStringLiteral("x"));
    discovery.send(QStringLiteral("y"));
    EXPECT_EQ(vm->deviceIds(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_EQ(spy->count() - before, 2);

    run(vm->scan()); // already scanning: nothing new
    EXPECT_EQ(scanStarts, 1);

    clock->advance(7999);
    EXPECT_TRUE(vm->scanning());
    clock->advance(1);
    EXPECT_FALSE(vm->scanning());
    EXPECT_EQ(scanStops, 1);
    EXPECT_EQ(vm->deviceIds().size(), 2); // the list stays after the scan

    // Scanning again starts from an empty list.
    run(vm->scan());
    EXPECT_TRUE(vm->deviceIds().isEmpty());
    EXPECT_EQ(scanStarts, 2);
}

TEST_F(ConnectionTest, ScanFailuresBecomeTheMessageAndStopTheScan)
{
    run(vm->selectMethod(Method::bluetooth));
    scanStartFailure =
        std::make_exception_ptr(StateError(QStringLiteral("Bluetooth is turned off")));
    run(vm->scan());
    EXPECT_EQ(vm->messageText(), QStringLiteral("Bad state: Bluetooth is turned off"));
    EXPECT_FALSE(vm->scanning());
    EXPECT_EQ(scanStops, 1);

    scanStartFailure = nullptr;
    run(vm->scan());
    EXPECT_TRUE(vm->message() == std::nullopt);
    discovery.fail(std::make_exception_ptr(ProtocolException(QStringLiteral("fragment"))));
    drainEvents();
    EXPECT_EQ(vm->messageText(), QStringLiteral("ProtocolException: fragment"));
    EXPECT_FALSE(vm->scanning());
    EXPECT_EQ(scanStops, 2);
}

TEST_F(ConnectionTest, ScanNeedsBluetoothChosenAndNoConnection)
{
    run(vm->scan());
    EXPECT_EQ(scanStarts, 0);
    connectDemo();
    run(vm->selectMethod(Method::bluetooth)); // refused while connected
    EXPECT_FALSE(vm->method().has_value());
    run(vm->scan());
    EXPECT_EQ(scanStarts, 0);
}

TEST_F(ConnectionTest, ConnectingStopsARunningScan)
{
    run(vm->selectMethod(Method::bluetooth));
    run(vm->scan());
    const int64_t generation = vm->discoveryGeneration();
    run(vm->connectBluetooth(DiscoveredDevice{QStringLiteral("x")}));
    EXPECT_TRUE(vm->connected());
    EXPECT_FALSE(vm->scanning());
    EXPECT_EQ(scanStops, 1);
    EXPECT_GT(vm->discoveryGeneration(), generation);
    EXPECT_EQ(madeFor, std::vector<QString>{QStringLiteral("x")});
}

} // namespace
} // namespace vesk::test
