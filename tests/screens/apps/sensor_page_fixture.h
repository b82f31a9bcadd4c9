/*
 * Feeds a sensor page with motion events and opens it by the route the catalog gives. SetUp
 * installs a stream handler that hands its sink to the test, and answers the navigator's push
 * request by loading the QML file and giving the item back through adopt. open() then returns the
 * state on top of the navigator. Time for the session and the page state is virtual and moves on
 * in settle(), while QML animations need real waiting. TearDown pops the page and lets the leaving
 * work run out.
 */
#pragma once
// A sensor app's page opened through the app navigator, as the catalog names it with all four
// inputs available, its motion channel fed through the in-process messenger.

#include "apps/inputs/instrument_inputs.h"
#include "platform/async/visibility_source.h"
#include "platform/channels/event_channel.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/motion/reduced_motion.h"
#include "screens/apps/app_drafts.h"
#include "screens/apps/app_navigator.h"
#include "screens/apps/apps_catalog_model.h"
#include "support/qml_fixture.h"
#include "support/scripted_cv_stream_session.h"

#include <QCoreApplication>
#include <QQmlError>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace vesk::test {

struct SensorPage {
    QString channel;       // the motion channel the test feeds
    const char* name;      // the navigator's page name
    InstrumentInput input; // the catalog entry's input
    QString qml;           // the page's file
};

// State is the page's own state class. It has to match the page described by SensorPage, since
// open() casts the navigator's top to it and gives null when the cast fails.
template <typename State> class SensorPageTest : public ::testing::Test {
protected:
    explicit SensorPageTest(SensorPage page) : _page(std::move(page)) {}

    void SetUp() override
    {
        // The setting belongs to a shared instance and would outlast a test, so it is put back
        // both here and in TearDown.
        ReducedMotion::instance()->setReduced(false);
        // The sink stays empty until the page listens, so tests assert it before sending.
        // Cancelling does not clear it.
        EventChannel(_page.channel, InProcessMessenger::platformSide(messenger))
            .setStreamHandler(EventStreamHandler{
                [this](ChannelValue, EventSink s) { sink = std::move(s); }, [](ChannelValue) {}});
        navigator.setSensorInputs(
            std::make_shared<InstrumentInputs>(InProcessMessenger::applicationSide(messenger)));
        navigator.setVisibility(&visibility);
        // A QML warning, such as a broken binding, fails the running test instead of passing by in
        // the log.
        QObject::connect(&fixture.engine(), &QQmlEngine::warnings, &fixture.engine(),
                         [](const QList<QQmlError>& w) {
                             for (const auto& e : w) {
                                 ADD_FAILURE() << e.toString().toStdString();
                             }
                         });
        // This must be connected before open(): the navigator merely asks for a page, and without
        // an answer no item would be loaded or adopted.
        QObject::connect(&navigator, &AppNavigator::pushRequested, &navigator,
                         [this](const QUrl& url, AppPageState* state) {
                             EXPECT_TRUE(url.toString().endsWith(_page.qml));
                             QQuickItem* page = fixture.load(
                                 _page.qml,
                                 {{QStringLiteral("pageState"), QVariant::fromValue(state)}});
                             navigator.adopt(page, state);
                         });
    }
    void TearDown() override
    {
        // Tests that popped the page themselves come through here as well. The second of virtual
        // time that follows lets a page popped here finish its release.
        navigator.popTop();
        settle(1'000);
        ReducedMotion::instance()->setReduced(false);
    }

    // Without a target the page plays to the fixture's scripted session. The result is null if the
    // top state is not a State, so callers assert it.
    State* open(std::shared_ptr<CvStreamSession> target = nullptr)
    {
        // The catalog's entry, listed with all four inputs available, names the page.
        const auto entries = appsCatalogEntries({InstrumentInput::flute, InstrumentInput::theremin,
                                                 InstrumentInput::orbit, InstrumentInput::shaker});
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [this](const auto& e) { return e.input == _page.input; });
        EXPECT_NE(entry, entries.end());
        EXPECT_EQ(appPageName(entry->name), QString::fromLatin1(_page.name));
        EXPECT_TRUE(
            navigator.open(appPageName(entry->name), target ? target : session, drafts, clock));
        settle();
        return qobject_cast<State*>(navigator.top());
    }
    void settle(int64_t ms = 50)
    {
        // Events are delivered after each 10 ms step, so work queued by one step runs before time
        // moves on. A wait is rounded up to whole steps: 15 ms takes two steps and advances 20 ms.
        for (int64_t t = 0; t < ms; t += 10) {
            clock->advance(10);
            QCoreApplication::processEvents();
        }
    }
    QQuickItem* item(const QString& name) const { return fixture.findInWindow(name); }
    // The fraction is taken of the item's own size, so {0.5, 0.5} is its centre, returned in scene
    // coordinates for the mouse helpers.
    QPoint scenePoint(const QString& name, QPointF fraction) const
    {
        QQuickItem* target = item(name);
        EXPECT_NE(target, nullptr) << name.toStdString();
        return target ? target
                            ->mapToScene(QPointF(target->width() * fraction.x(),
                                                 target->height() * fraction.y()))
                            .toPoint()
                      : QPoint();
    }
    // The root item is sized along with the window, then real time passes so that the layout and
    // its bindings settle.
    void resize(QSize size)
    {
        fixture.window().resize(size);
        fixture.root()->setSize(size);
        QTest::qWait(50);
    }

    // Order matters from here on: members are initialised from top to bottom and the session needs
    // the clock. They are destroyed in reverse, so the navigator goes before the drafts and the
    // visibility it was given.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedCvStreamSession> session = ScriptedCvStreamSession::create(clock);
    std::shared_ptr<InProcessMessenger> messenger = std::make_shared<InProcessMessenger>();
    std::optional<EventSink> sink;
    SettableVisibility visibility;
    AppDrafts drafts;
    QmlFixture fixture{QSize(1000, 700)};
    AppNavigator navigator;

private:
    SensorPage _page;
};

} // namespace vesk::test
