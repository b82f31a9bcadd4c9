// Screens see the connection view model as an observable object: bindings on its properties
// follow every change, including the activity model it hands out per connection.

#include "connection/view_models/connection_fixture.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace vesk::test {
namespace {

TEST_F(ConnectionTest, QmlBindingsFollowTheModel)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        QtObject {
            required property var model
            property string status: model.connected ? model.connectionLabel + " · Connected"
                                                    : "Not connected"
            property bool demo: model.demo
            property int midi: model.midiMonitor ? model.midiMonitor.midiActivity : -1
        }
    )",
                      QUrl(QStringLiteral("qrc:/test/Binding.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QObject> view(component.createWithInitialProperties(
        {{QStringLiteral("model"), QVariant::fromValue(vm.get())}}));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->property("status").toString(), QStringLiteral("Not connected"));
    EXPECT_EQ(view->property("midi").toInt(), -1);

    connectDemo();
    EXPECT_EQ(view->property("status").toString(), QStringLiteral("Mock · Connected"));
    EXPECT_TRUE(view->property("demo").toBool());
    EXPECT_EQ(view->property("midi").toInt(), 0);

    run(vm->disconnect());
    EXPECT_EQ(view->property("status").toString(), QStringLiteral("Not connected"));
    EXPECT_EQ(view->property("midi").toInt(), -1);
}

} // namespace
} // namespace vesk::test
