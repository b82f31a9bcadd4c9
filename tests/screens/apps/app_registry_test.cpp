// Every row of the app registry opened through the app navigator over the simulated module and
// closed again: the row's route loads with the state its factory built, the row's tutorial key
// is the one the page marks, a sensor app waits for its inputs, and closing leaves no listener
// and no lease behind.

#include "apps/inputs/instrument_inputs.h"
#include "platform/async/visibility_source.h"
#include "platform/channels/event_channel.h"
#include "platform/channels/in_process_messenger.h"
#include "platform/preferences/memory_preference_store.h"
#include "platform/services/platform_services.h"
#include "screens/apps/app_drafts.h"
#include "screens/apps/app_navigator.h"
#include "screens/apps/app_registry.h"
#include "support/app/simulated_cv_session.h"
#include "support/qml_fixture.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QQmlError>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vesk::test {
namespace {

class AppRegistryWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformServices::setPreferenceStore(store);
        for (const QString& channel :
             {fluteBreathChannel, thereminDepthChannel, orbitMotionChannel, shakerMotionChannel}) {
            EventChannel(channel, InProcessMessenger::platformSide(messenger))
                .setStreamHandler(EventStreamHandler{
                    [this](ChannelValue, EventSink sink) { sinks.push_back(std::move(sink)); },
                    [this](ChannelValue) { ++cancels; }});
        }
        navigator.setVisibility(&visibility);
        QObject::connect(&navigator, &AppNavigator::pushRequested, &navigator,
                         [this](const QUrl& url, AppPageState* state) { push(url, state); });
        QObject::connect(&navigator, &AppNavigator::popRequested, &navigator, [this] { ++pops; });
    }
    void TearDown() override { PlatformServices::setPreferenceStore(nullptr); }

    // What the root's stack view does with a push: the route's page, handed the state.
    void push(const QUrl& url, AppPageState* state)
    {
        pushed = url;
        fixture = std::make_unique<QmlFixture>(QSize(1000, 700));
        QObject::connect(&fixture->engine(), &QQmlEngine::warnings, &fixture->engine(),
                         [](const QList<QQmlError>& w) {
                             for (const auto& e : w) {
                                 ADD_FAILURE() << e.toString().toStdString();
                             }
                         });
        const QString prefix = QStringLiteral("qrc:/qt/qml/Vesk/");
        ASSERT_TRUE(url.toString().startsWith(prefix)) << url.toString().toStdString();
        page = fixture->load(url.toString().mid(prefix.size()),
                             {{QStringLiteral("pageState"), QVariant::fromValue(state)}});
        navigator.adopt(page, state);
    }
    bool open(const AppInfo& app)
    {
        return navigator.open(QString::fromLatin1(app.name), stack.recorder, drafts, stack.clock);
    }
    void settle(int64_t ms)
    {
        for (int64_t t = 0; t < ms; t += 10) {
            stack.clock->advance(10);
            QCoreApplication::processEvents();
        }
    }

    std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    std::shared_ptr<InProcessMessenger> messenger = std::make_shared<InProcessMessenger>();
    std::shared_ptr<InstrumentInputs> inputs =
        std::make_shared<InstrumentInputs>(InProcessMessenger::applicationSide(messenger));
    SimulatedCvSession stack{2'000'000};
    SettableVisibility visibility;
    AppDrafts drafts;
    AppNavigator navigator;
    std::unique_ptr<QmlFixture> fixture;
    QQuickItem* page = nullptr;
    QUrl pushed;
    std::vector<EventSink> sinks;
    int pops = 0;
    int cancels = 0;
};

TEST_F(AppRegistryWalk, EveryRowOpensItsPageOverTheSimulatedModuleAndClosesIt)
{
    for (const AppInfo& app : appRegistry) {
        SCOPED_TRACE(app.name);
        // Each app keeps a guide flag of its own.
        const QString key = QString::fromLatin1(app.tutorialKey);
        EXPECT_FALSE(store->contains(key)) << key.toStdString();

        // A sensor app opens only once its inputs are there.
        navigator.setSensorInputs(nullptr);
        if (app.input) {
            EXPECT_FALSE(open(app));
            EXPECT_TRUE(pushed.isEmpty());
            EXPECT_EQ(navigator.depth(), 0);
        }
        navigator.setSensorInputs(inputs);

        ASSERT_TRUE(open(app));
        settle(200);
        EXPECT_EQ(pushed, QUrl(QString::fromLatin1(app.route)));
        ASSERT_NE(page, nullptr);
        QPointer<AppPageState> state = navigator.top();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->parent(), page);
        // The route's page took the state as its own type.
        EXPECT_EQ(page->property("pageState").value<QObject*>(), state.data());
        EXPECT_EQ(navigator.depth(), 1);
        // The first visit shows the tutorial and marks it seen under the row's key.
        EXPECT_EQ(store->rawValue(key), QVariant(true)) << key.toStdString();

        navigator.popTop();
        EXPECT_EQ(pops, 1);
        EXPECT_EQ(navigator.depth(), 0);
        fixture.reset(); // the stack view's pop destroys the view and its state
        page = nullptr;
        EXPECT_TRUE(state.isNull());
        settle(1'000);
        EXPECT_EQ(cancels, int(sinks.size()));
        EXPECT_EQ(stack.recorder->failures(), 0);
        EXPECT_TRUE(stack.recorder->refusals().empty());
        const auto status = runTask(stack.session->readCvStreamStatus(), stack.clock.get());
        ASSERT_TRUE(status);
        EXPECT_EQ(status->stream.lease, 0);

        pushed.clear();
        pops = 0;
    }
}

} // namespace
} // namespace vesk::test
