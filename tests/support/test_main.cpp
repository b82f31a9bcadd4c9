// Test entry: one QGuiApplication for the whole run; any QML warning fails the running test.

#include <QGuiApplication>
#include <QQuickStyle>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The handler that was in place before main installed ours; messages are passed on to it so they
// still reach the usual output.
QtMessageHandler previousHandler = nullptr;

bool isQmlMessage(const QMessageLogContext& context, const QString& message)
{
    // Either context field may be null. The message text is searched as well, since a warning can
    // name its QML file only there.
    const QString category = QString::fromUtf8(context.category ? context.category : "");
    const QString file = QString::fromUtf8(context.file ? context.file : "");
    return category == QLatin1String("qml") || category == QLatin1String("js") ||
           category.startsWith(QLatin1String("qt.qml")) || file.endsWith(QLatin1String(".qml")) ||
           message.contains(QLatin1String(".qml:")) || message.startsWith(QLatin1String("qrc:/"));
}

void failOnQmlWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Warnings, criticals and fatals count; debug and info output, such as console.log from QML,
    // passes without failing the test.
    if (type != QtDebugMsg && type != QtInfoMsg && isQmlMessage(context, message)) {
        ADD_FAILURE() << "QML warning: " << message.toStdString();
    }
    if (previousHandler) {
        previousHandler(type, context, message);
    }
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    previousHandler = qInstallMessageHandler(failOnQmlWarnings);
    return RUN_ALL_TESTS();
}
