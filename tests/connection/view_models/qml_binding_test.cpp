// Screens see the connection view model as an observable object: bindings on its properties
// follow every change, including the activity model it hands out per connection and the
// configuration model, and each property group notifies only its own bindings.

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

TEST_F(ConnectionTest, EachPropertyGroupNotifiesOnlyWhenItsValuesMove)
{
    QSignalSpy discovery(vm.get(), &ConnectionViewModel::discoveryChanged);
    QSignalSpy connection(vm.get(), &ConnectionViewModel::connectionChanged);
    QSignalSpy message(vm.get(), &ConnectionViewModel::messageChanged);
    run(vm->selectMethod(ConnectionMethod::bluetooth));
    EXPECT_EQ(discovery.count(), 1);
    EXPECT_EQ(connection.count(), 0);
    EXPECT_EQ(message.count(), 0);

    connectDemo();
    EXPECT_EQ(connection.count(), 1);
    DeviceConfigModel* config = vm->deviceConfig();
    EXPECT_TRUE(config->available());
    QSignalSpy clockGroup(config, &DeviceConfigModel::clockChanged);
    QSignalSpy routing(config, &DeviceConfigModel::routingChanged);
    ASSERT_TRUE(QMetaObject::invokeMethod(config, "setInternalBpm", Q_ARG(qint64, 140)));
    clock->advance(10);
    EXPECT_EQ(vm->snapshot()->config.internalBpm, 140); // written to the module and stored
    EXPECT_EQ(config->internalBpm(), 140);
    EXPECT_EQ(clockGroup.count(), 1);
    EXPECT_EQ(routing.count(), 0);

    run(vm->disconnect());
    EXPECT_FALSE(config->available());
    EXPECT_EQ(connection.count(), 2);
}

} // namespace
} // namespace vesk::test
