// Opening the Flute page from the connection page over the simulated module, with a breath
// producer on the program's messenger: the root's wiring hands the page its breath source and
// the window's visibility, breath and holes reach the outputs, and leaving gives them back.

#include "app/root_fixture.h"
#include "apps/inputs/instrument_inputs.h"
#include "platform/channels/event_channel.h"
#include "screens/apps/flute/flute_page_state.h"

#include <QQuickItem>

using namespace vesk;
using vesk::test::RootTest;

TEST_F(RootTest, OpensTheFlutePageWhichPlaysBreathFromTheProgramsMessenger)
{
    std::optional<EventSink> sink;
    const auto platform = InProcessMessenger::platformSide(InProcessMessenger::shared());
    EventChannel(fluteBreathChannel, platform)
        .setStreamHandler(EventStreamHandler{
            [&](ChannelValue, EventSink s) { sink = std::move(s); }, [](ChannelValue) {}});

    click(QStringLiteral("connection-option-demo"));
    ASSERT_TRUE(waitFor([&] { return vm().connected(); })) << vm().messageText().toStdString();
    settle(400);
    ASSERT_TRUE(page().openApp(QStringLiteral("flute")));
    settle(400);
    QQuickItem* view = item(QStringLiteral("flutePage"));
    ASSERT_NE(view, nullptr);
    QPointer<FlutePageState> state = view->property("pageState").value<FlutePageState*>();
    ASSERT_NE(state, nullptr);
    if (state->tutorialOpen()) {
        state->dismissTutorial();
    }
    ASSERT_TRUE(waitFor([&] { return state->player()->output() == FluteOutput::live; }, 5'000))
        << state->player()->label().toStdString();
    ASSERT_TRUE(sink);
    sink->success(ChannelValue::list(
        {ChannelValue::floating(0.5), ChannelValue::text(QStringLiteral("ready"))}));
    settle(100);
    EXPECT_DOUBLE_EQ(state->level(), 0.5);
    state->setHoles(1);
    settle(100);
    EXPECT_EQ(state->bannerText(), QString());
    shot(QStringLiteral("flute-root-playing"));

    // Hidden: the breath input stops with the window.
    window().hide();
    ASSERT_TRUE(waitFor([&] { return !state->listening(); }, 500));
    EXPECT_EQ(state->breathState(), QStringLiteral("off"));
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    ASSERT_TRUE(waitFor([&] { return state->listening(); }, 2'000));

    click(QStringLiteral("app-back"));
    ASSERT_TRUE(waitFor([&] { return state.isNull(); }, 2'000));
    settle(1'000);
    EXPECT_TRUE(item(QStringLiteral("connectionPage"))->isVisible());
    EventChannel(fluteBreathChannel, platform).setStreamHandler(EventStreamHandler{});
}
