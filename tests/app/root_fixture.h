#pragma once
// The real application root in its own window, wired to a manual clock, a fake BLE central over
// a simulated module, and an update service whose fetches fail and are counted.

#include "app/vesk_application.h"
#include "connection/simulated_module/mock_device.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/motion/reduced_motion.h"
#include "screens/connection/connection_page_state.h"
#include "support/app/control_tutorial_seen.h"
#include "support/fake_ble_central.h"
#include "support/gl_driver_pin.h"
#include "support/manual_clock.h"
#include "support/qml_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace vesk::test {

class CountingOfflineClient final : public HttpClient {
public:
    explicit CountingOfflineClient(int& fetches) : _fetches(fetches) {}
    QCoro::Task<HttpResponse> get(HttpRequest) override
    {
        ++_fetches;
        throw HttpError(QStringLiteral("offline"));
        co_return HttpResponse{};
    }
    void close() override {}

private:
    int& _fetches;
};

class RootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The GPU path on the GUI thread's loop, as in the other 3D tests: the page holds the 3D
        // module view.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        prepareHardwareRendering();
        // Transitions take no time, so what a click finds does not depend on real time.
        ReducedMotion::instance()->setReduced(true);
        app = startApplication(engine, [this](std::shared_ptr<WindowVisibility> visibility) {
            ConnectionEnvironment environment;
            environment.clock = clock;
            environment.bleCentral = central;
            environment.messenger =
                InProcessMessenger::applicationSide(InProcessMessenger::shared());
            environment.visibility = std::move(visibility);
            environment.httpClients = [this]() -> std::shared_ptr<HttpClient> {
                if (httpClient) {
                    return httpClient();
                }
                return std::make_shared<CountingOfflineClient>(fetches);
            };
            return environment;
        });
        ASSERT_NE(app, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        // The page takes input once its 3D model has loaded, on real time.
        ASSERT_TRUE(QTest::qWaitFor([this] { return page().startupDone(); }, 90'000));
        settle();
    }
    void TearDown() override
    {
        app.reset();
        clock->advance(10);
        ReducedMotion::instance()->setReduced(false);
    }

    QQuickWindow& window() { return app->window(); }
    ConnectionViewModel& vm() { return *app->state().viewModel(); }
    ConnectionPageState& page()
    {
        auto* found = item(QStringLiteral("connectionPage"));
        EXPECT_NE(found, nullptr);
        return *found->property("pageState").value<ConnectionPageState*>();
    }

    QQuickItem* item(const QString& name) const { return find(app->window().contentItem(), name); }
    static QQuickItem* find(QQuickItem* at, const QString& name)
    {
        if (at->objectName() == name) {
            return at;
        }
        for (QQuickItem* child : at->childItems()) {
            if (QQuickItem* found = find(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    // Clicks the middle of a visible item, in window coordinates.
    void click(const QString& name)
    {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        ASSERT_TRUE(target->isVisible()) << name.toStdString();
        const QPointF centre =
            target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&window(), Qt::LeftButton, {}, centre.toPoint());
    }
    // Lets virtual time pass in small steps (animations run on real time and are not waited for).
    void settle(int64_t ms = 50)
    {
        for (int64_t t = 0; t < ms; t += 10) {
            clock->advance(10);
            QCoreApplication::processEvents();
        }
    }
    bool waitFor(const std::function<bool()>& done, int64_t limitMs = 20'000)
    {
        for (int64_t t = 0; t < limitMs; t += 10) {
            if (done()) {
                return true;
            }
            clock->advance(10);
            QCoreApplication::processEvents();
        }
        return done();
    }
    QString shot(const QString& name)
    {
        QCoreApplication::processEvents();
        QImage image = window().grabWindow();
        const QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/../gallery"));
        QDir().mkpath(dir.path());
        const QString path = dir.filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return path;
    }

    ControlTutorialSeen tutorialSeen;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<MockDevice> bleModule = std::make_shared<MockDevice>(clock);
    std::shared_ptr<FakeBleCentral> central = std::make_shared<FakeBleCentral>(clock, bleModule);
    int fetches = 0;
    // When set (before SetUp), makes the update service's clients instead of the offline one.
    std::function<std::shared_ptr<HttpClient>()> httpClient;
    QQmlEngine engine;
    std::unique_ptr<VeskApplication> app;
};

} // namespace vesk::test
