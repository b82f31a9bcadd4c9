/*
 * Drives BleDiscovery against a fake Bluetooth central and checks what its listeners hear. A
 * listener subscribes first, start() then waits for the adapter, begins a scan and asks for
 * modules that are already connected, and both sources feed the same result streams. The listing
 * of connected modules runs on after start() returns, so tests move the manual clock before they
 * look at results. Other cases stop discovery in the middle of these steps or make one of them
 * fail.
 */
#include "core/ble/ble_control_transport.h"
#include "core/ble/ble_discovery.h"
#include "core/ble/module_responder.h"
#include "support/fake_ble_central.h"
#include "support/manual_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace {

// Members are initialised in the order they are declared: the central needs the clock and the
// discovery needs the central, so this order must be kept.
struct Discovery : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeBleCentral> central =
        std::make_shared<FakeBleCentral>(clock, std::make_shared<ModuleResponder>());
    std::shared_ptr<BleDiscovery> discovery = std::make_shared<BleDiscovery>(central);

    // Lets every suspended step finish, so none outlives the test.
    void TearDown() override
    {
        // The loop ends once no timer is left. The bound of 1000 keeps a timer that is set again
        // and again from hanging the test run.
        for (int i = 0; i < 1000 && clock->advanceToNextTimer(); ++i) {
        }
    }
};

// Records what one result stream delivers, in order of arrival. The connected lambdas hold a
// pointer to this object, so it must not be moved after construction.
struct Listener {
    std::unique_ptr<BleScanResultStream> stream;
    std::vector<QString> ids;
    std::vector<QString> errors;

    explicit Listener(BleDiscovery& discovery) : stream(discovery.scanResults())
    {
        QObject::connect(stream.get(), &BleScanResultStream::device,
                         [this](const DiscoveredDevice& d) { ids.push_back(d.id); });
        QObject::connect(stream.get(), &BleScanResultStream::error,
                         [this](const BleError& e) { errors.push_back(e.text()); });
    }
};

BleScanResult advertising(QString id, std::vector<QBluetoothUuid> services)
{
    return BleScanResult{std::move(id), std::move(services)};
}

} // namespace

// Two listeners share one scan: both receive the same results, duplicates included, and cancelling
// one stream leaves the other running.
TEST_F(Discovery, StartScansForTheControlServiceAndReportsConnectedModules)
{
    central->alreadyConnected = {QStringLiteral("held-1"), QStringLiteral("held-2")};
    Listener first(*discovery);
    Listener second(*discovery);
    runTask(discovery->start(), *clock);
    // Advancing by zero lets the listing of connected modules deliver its result without any time
    // passing.
    clock->advance(0);
    EXPECT_EQ(central->scanStarts, 1);
    EXPECT_EQ(central->lastScanFilter, std::vector<QBluetoothUuid>{controlServiceUuid()});

    const QBluetoothUuid other(QBluetoothUuid::ServiceClassUuid::HeartRate);
    // The control service comes second in this advertisement, so a match must look at the whole
    // list and not just its first entry. The next two results, with a foreign service and with
    // none, must not reach the listeners.
    central->reportScanResult(advertising(QStringLiteral("module"), {other, controlServiceUuid()}));
    central->reportScanResult(advertising(QStringLiteral("stranger"), {other}));
    central->reportScanResult(advertising(QStringLiteral("silent"), {}));
    central->reportScanResult(advertising(QStringLiteral("module"), {controlServiceUuid()}));

    const std::vector<QString> expected{QStringLiteral("held-1"), QStringLiteral("held-2"),
                                        QStringLiteral("module"), QStringLiteral("module")};
    EXPECT_EQ(first.ids, expected) << "connected modules show up without advertising";
    EXPECT_EQ(second.ids, expected) << "every listener gets every result";

    central->reportScanError(BleError(BleError::Kind::scan, QStringLiteral("Scan aborted")));
    EXPECT_EQ(first.errors, std::vector<QString>{QStringLiteral("Scan aborted")});

    first.stream->cancel();
    central->reportScanResult(advertising(QStringLiteral("late"), {controlServiceUuid()}));
    EXPECT_EQ(first.ids.size(), 4u) << "a cancelled listener hears nothing more";
    EXPECT_EQ(second.ids.back(), QStringLiteral("late"));
}

// The adapter state takes 500 ms to arrive, and stop() runs inside that wait. When the powered-off
// state finally comes, start() must return normally instead of reporting it, and must neither scan
// nor list connected modules.
TEST_F(Discovery, StopDuringTheAvailabilityWaitMakesStartAQuietNoOp)
{
    central->adapterStateDelayMs = 500;
    central->adapter = BleAdapterState::poweredOff; // would fail, if start still counted
    central->alreadyConnected = {QStringLiteral("held")};
    Listener listener(*discovery);
    auto starting = discovery->start();
    // Brings start() as far as its wait for the adapter, so that stop() really interrupts it.
    drainEvents();
    runTask(discovery->stop(), *clock);
    EXPECT_NO_THROW(runTask(std::move(starting), *clock));
    drainEvents();
    EXPECT_EQ(central->scanStarts, 0);
    // stop() passes the request on to the central even though no scan had begun.
    EXPECT_EQ(central->scanStops, 1);
    EXPECT_TRUE(listener.ids.empty());
}

TEST_F(Discovery, ConnectedModulesOfAnOlderStartAreDropped)
{
    central->alreadyConnected = {QStringLiteral("held")};
    central->connectedListDelayMs = 300;
    Listener listener(*discovery);
    runTask(discovery->start(), *clock);
    // The listing runs on after start() returned; a stop before it answers drops its result.
    runTask(discovery->stop(), *clock);
    // The first listing answers now, after the stop, and its result must vanish.
    clock->advance(300);
    EXPECT_TRUE(listener.ids.empty());

    runTask(discovery->start(), *clock);
    clock->advance(300);
    // Exactly one entry: the second start reports its own listing, and nothing from the first one
    // turns up late.
    EXPECT_EQ(listener.ids, std::vector<QString>{QStringLiteral("held")});
}

// Each row breaks one precondition of start() and names the text the caller sees. The four
// unusable adapter states share one message, while a refused permission and a failed scan have
// their own.
TEST_F(Discovery, StartFailures)
{
    const struct {
        const char* name;
        std::function<void(FakeBleCentral&)> setUp;
        QString text;
    } cases[] = {
        {"powered off", [](FakeBleCentral& c) { c.adapter = BleAdapterState::poweredOff; },
         QStringLiteral("Bad state: Enable Bluetooth and try again")},
        {"unauthorized", [](FakeBleCentral& c) { c.adapter = BleAdapterState::unauthorized; },
         QStringLiteral("Bad state: Enable Bluetooth and try again")},
        {"unsupported", [](FakeBleCentral& c) { c.adapter = BleAdapterState::unsupported; },
         QStringLiteral("Bad state: Enable Bluetooth and try again")},
        {"unknown", [](FakeBleCentral& c) { c.adapter = BleAdapterState::unknown; },
         QStringLiteral("Bad state: Enable Bluetooth and try again")},
        {"permission refused", [](FakeBleCentral& c) { c.permissionGranted = false; },
         QStringLiteral("Bluetooth permission denied")},
        {"scan cannot start", [](FakeBleCentral& c) { c.scanStartFails = true; },
         QStringLiteral("Scan could not start")},
    };
    for (const auto& c : cases) {
        // A new central and a new discovery for each row keep one row's fault from reaching the
        // next.
        central = std::make_shared<FakeBleCentral>(clock, std::make_shared<ModuleResponder>());
        c.setUp(*central);
        discovery = std::make_shared<BleDiscovery>(central);
        try {
            runTask(discovery->start(), *clock);
            // Records the failure without throwing, so the handler below does not swallow it.
            ADD_FAILURE() << c.name << ": start did not fail";
        } catch (const VeskError& e) {
            EXPECT_EQ(e.text(), c.text) << c.name;
        }
        // Holds for the last row too: a scan that could not start is not counted as started.
        EXPECT_EQ(central->scanStarts, 0) << c.name;
    }
}

// Listing connected modules is a supplement to the scan. Its failure must neither fail start() nor
// appear on the error stream, and the scan goes on.
TEST_F(Discovery, AFailingConnectedListIsIgnored)
{
    central->connectedListFails = true;
    Listener listener(*discovery);
    EXPECT_NO_THROW(runTask(discovery->start(), *clock));
    clock->advance(0);
    EXPECT_EQ(central->scanStarts, 1);
    EXPECT_TRUE(listener.ids.empty());
    EXPECT_TRUE(listener.errors.empty());
}
