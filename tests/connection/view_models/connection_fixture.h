#pragma once
// A connection view model wired to fakes it can be watched through: the simulated module
// behind a fault-injecting transport for every connection method (or a scripted module where a
// test needs one), a discovery whose results the test sends, a USB lister and scan operations
// that can be held, and an update service whose fetches fail.

#include "connection/simulated_module/mock_device.h"
#include "connection/simulated_module/mock_transport.h"
#include "connection/view_models/connection_view_model.h"
#include "support/app/control_tutorial_seen.h"
#include "support/fault_transport.h"
#include "support/manual_clock.h"
#include "support/run_task.h"
#include "support/scripted_transport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace vesk::test {

// Fetches always fail, as with no network.
class OfflineHttpClient final : public HttpClient {
public:
    QCoro::Task<HttpResponse> get(HttpRequest) override
    {
        ++fetches;
        throw HttpError(QStringLiteral("offline"));
        co_return HttpResponse{};
    }
    void close() override {}
    static inline int fetches = 0;
};

// The result stream of a fake BLE discovery: results reach the subscription made last, as long
// as it has not been destroyed.
class FakeDiscovery {
public:
    class Subscription : public QObject {
    public:
        Subscription(FakeDiscovery& owner, ConnectionDependencies::DeviceCallback onDevice,
                     ConnectionDependencies::ErrorCallback onError)
            : owner(owner), onDevice(std::move(onDevice)), onError(std::move(onError))
        {
            owner.current = this;
            ++owner.subscriptions;
        }
        ~Subscription() override
        {
            if (owner.current == this) {
                owner.current = nullptr;
            }
        }
        FakeDiscovery& owner;
        ConnectionDependencies::DeviceCallback onDevice;
        ConnectionDependencies::ErrorCallback onError;
    };

    void send(const QString& id)
    {
        if (current != nullptr) {
            current->onDevice(DiscoveredDevice{id});
        }
    }
    void fail(std::exception_ptr error)
    {
        if (current != nullptr) {
            current->onError(std::move(error));
        }
    }
    bool subscribed() const { return current != nullptr; }

    Subscription* current = nullptr;
    int subscriptions = 0;
};

class ConnectionTest : public ::testing::Test {
protected:
    ConnectionTest()
    {
        ConnectionDependencies deps;
        deps.clock = clock;
        deps.discoveryResults = [this](ConnectionDependencies::DeviceCallback onDevice,
                                       ConnectionDependencies::ErrorCallback onError) {
            return std::unique_ptr<QObject>(new FakeDiscovery::Subscription(
                discovery, std::move(onDevice), std::move(onError)));
        };
        deps.startBleScan = [this]() -> QCoro::Task<void> { return startScan(); };
        deps.stopBleScan = [this]() -> QCoro::Task<void> { return stopScan(); };
        deps.bleTransportFactory = [this](const QString& id) { return makeTransport(id); };
        deps.usbTransportFactory = [this](const QString& id) { return makeTransport(id); };
        deps.mockTransportFactory = [this] { return makeTransport(QStringLiteral("mock")); };
        deps.usbDevices = [this]() -> QCoro::Task<std::vector<DiscoveredDevice>> {
            return listUsb();
        };
        deps.newerBundledFirmware = [this](QString version) -> QCoro::Task<std::optional<QString>> {
            return bundled(std::move(version));
        };
        deps.updateService = std::make_shared<UpdateService>(
            [] { return std::make_shared<OfflineHttpClient>(); }, clock, SupportSite());
        updateService = deps.updateService;
        deps.bleMidiOperations = [this](std::shared_ptr<DeviceSession> session) {
            return bleMidiOperations
                       ? bleMidiOperations
                       : std::make_shared<SessionBleMidiOperations>(std::move(session));
        };
        vm = std::make_unique<ConnectionViewModel>(std::move(deps));
        spy = std::make_unique<QSignalSpy>(vm.get(), &ConnectionViewModel::changed);
    }
    ~ConnectionTest() override
    {
        vm.reset();
        // Let closes started by the disposal finish before the fakes go.
        clock->advance(10);
    }

    // --- What the fakes do ---

    std::shared_ptr<ControlTransport> makeTransport(const QString& id)
    {
        madeFor.push_back(id);
        if (scripted) {
            return scripted;
        }
        seenBefore = 0;
        fault =
            std::make_shared<FaultTransport>(std::make_shared<MockTransport>(device, clock), clock);
        for (const FaultPlan& plan : plans) {
            fault->inject(plan);
        }
        return fault;
    }
    QCoro::Task<void> startScan()
    {
        ++scanStarts;
        if (scanStartGate) {
            co_await *scanStartGate;
        }
        if (scanStartFailure) {
            std::rethrow_exception(scanStartFailure);
        }
    }
    QCoro::Task<void> stopScan()
    {
        ++scanStops;
        co_return;
    }
    QCoro::Task<std::vector<DiscoveredDevice>> listUsb()
    {
        ++usbListings;
        if (usbGate) {
            const SharedCompletion<void> gate = *usbGate;
            co_await gate;
        }
        co_return usbList;
    }
    QCoro::Task<std::optional<QString>> bundled(QString version)
    {
        bundledAsked.push_back(version);
        if (std::optional<SharedCompletion<void>> gate = bundledGate) {
            co_await *gate;
        }
        co_return bundledAnswer;
    }

    // --- Helpers ---

    template <typename T> T run(QCoro::Task<T> task) { return runTask(std::move(task), *clock); }
    // The text of the task's failure, or "no failure".
    template <typename T> QString failure(QCoro::Task<T> task)
    {
        return failureText(std::move(task), *clock);
    }
    std::vector<int64_t> seen() const
    {
        return fault ? fault->commandsSeen() : std::vector<int64_t>{};
    }
    // Commands the current fault transport saw since the last call.
    std::vector<int64_t> newCommands()
    {
        const std::vector<int64_t> all = seen();
        std::vector<int64_t> fresh(all.begin() + std::min(seenBefore, all.size()), all.end());
        seenBefore = all.size();
        return fresh;
    }
    void connectDemo()
    {
        run(vm->connectMock());
        ASSERT_TRUE(vm->connected()) << vm->messageText().toStdString();
        newCommands();
    }
    void connectUsbDevice(const QString& id = QStringLiteral("usb-1"))
    {
        run(vm->connectUsb(DiscoveredDevice{id}));
        ASSERT_TRUE(vm->connected()) << vm->messageText().toStdString();
        newCommands();
    }
    static QString lostText()
    {
        return QStringLiteral(
            "Connection lost. Reconnect and reload to confirm changes and save status.");
    }

    ControlTutorialSeen tutorialSeen;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<MockDevice> device = std::make_shared<MockDevice>(clock);
    std::shared_ptr<FaultTransport> fault;
    std::vector<FaultPlan> plans;                // injected into every new transport
    std::shared_ptr<ScriptedTransport> scripted; // when set, every factory returns it
    std::vector<QString> madeFor;
    size_t seenBefore = 0;

    FakeDiscovery discovery;
    int scanStarts = 0;
    int scanStops = 0;
    std::optional<SharedCompletion<void>> scanStartGate;
    std::exception_ptr scanStartFailure;
    std::vector<DiscoveredDevice> usbList;
    std::optional<SharedCompletion<void>> usbGate;
    int usbListings = 0;
    std::vector<QString> bundledAsked;
    std::optional<QString> bundledAnswer;
    std::optional<SharedCompletion<void>> bundledGate; // holds the built-in image lookup

    std::shared_ptr<UpdateService> updateService;
    // When set, the BLE MIDI operations of every connection.
    std::shared_ptr<BleMidiOperations> bleMidiOperations;
    std::unique_ptr<ConnectionViewModel> vm;
    std::unique_ptr<QSignalSpy> spy;
};

} // namespace vesk::test
