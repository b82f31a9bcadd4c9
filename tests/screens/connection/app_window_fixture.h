#pragma once
// The real application root in its window, on the real clock and with motion on, as a user
// sees it: for what only shows over real time (frames drawn at rest, tooltips as rendered).

#include "app/vesk_application.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/motion/reduced_motion.h"

#include "support/app/control_tutorial_seen.h"
#include "support/gl_driver_pin.h"
#include "support/held_wall_clock.h"
#include "support/qml_fixture.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vesk::test {

class OfflineHttpClient final : public HttpClient {
public:
    QCoro::Task<HttpResponse> get(HttpRequest) override
    {
        throw HttpError(QStringLiteral("offline"));
        co_return HttpResponse{};
    }
    void close() override {}
};

class AppWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReducedMotion::instance()->setReduced(false);
        // The GPU path: the page holds the 3D module view; on the GUI thread's render loop, as
        // the other 3D tests (QmlFixture).
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        prepareHardwareRendering();
        app = startApplication(engine, [this](std::shared_ptr<WindowVisibility> visibility) {
            ConnectionEnvironment environment;
            environment.clock = clock;
            environment.messenger =
                InProcessMessenger::applicationSide(InProcessMessenger::shared());
            environment.visibility = std::move(visibility);
            environment.httpClients = [] { return std::make_shared<OfflineHttpClient>(); };
            return environment;
        });
        ASSERT_NE(app, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    }
    void TearDown() override
    {
        app.reset();
        QCoreApplication::processEvents();
    }

    QQuickWindow& window() { return app->window(); }
    ConnectionViewModel& vm() { return *app->state().viewModel(); }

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
    static QPoint centreOf(QQuickItem* target)
    {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    // Where a screenshot for looking at goes: <build folder>/gallery/<name>.png.
    static QString galleryPath(const QString& name)
    {
        const QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/../gallery"));
        QDir().mkpath(dir.path());
        return dir.filePath(name + QStringLiteral(".png"));
    }
    // Waits until the 3D model has loaded and the start-up screen has faded.
    void waitForStartup()
    {
        QQuickItem* startup = item(QStringLiteral("startup-screen"));
        ASSERT_NE(startup, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([startup] { return !startup->isVisible(); }, 90'000));
    }
    // Taps the demo option and waits until the connected page has settled.
    void connectDemo()
    {
        // The start-up screen takes the taps until it has faded.
        ASSERT_NO_FATAL_FAILURE(waitForStartup());
        QQuickItem* demo = item(QStringLiteral("connection-option-demo"));
        ASSERT_NE(demo, nullptr);
        QTest::mouseClick(&window(), Qt::LeftButton, {}, centreOf(demo));
        ASSERT_TRUE(QTest::qWaitFor([this] { return vm().connected(); }, 10'000))
            << vm().messageText().toStdString();
        // The stage move (760 ms) and the first status polls.
        QTest::qWait(1500);
    }

    ControlTutorialSeen tutorialSeen;
    // The real clock; holding its wall time holds the simulated module's MIDI activity.
    std::shared_ptr<HeldWallClock> clock = std::make_shared<HeldWallClock>();
    QQmlEngine engine;
    std::unique_ptr<VeskApplication> app;
};

} // namespace vesk::test
