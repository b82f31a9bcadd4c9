/*
 * Builds an engine, a context and a shown window, then creates QML items in that window for a test
 * to inspect or draw. Loading creates the item in two phases, so that its properties, parent and
 * size are set before it completes. The fixture owns one root item at a time, and a later load
 * replaces it. Drawing reduces the grabbed window to logical pixels, which is what pixel lookups
 * and saved images rely on.
 */
#include "support/qml_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlComponent>
#include <QTest>

#include <gtest/gtest.h>

namespace vesk::test {

namespace {

QQuickWindow* makeWindow(QmlFixture::Rendering rendering)
{
    if (rendering == QmlFixture::Rendering::hardware) {
        prepareHardwareRendering();
    }
    // The graphics API is a process-wide choice that has to be made before the window's scene
    // graph starts, hence before the constructor shows it.
    QQuickWindow::setGraphicsApi(rendering == QmlFixture::Rendering::software
                                     ? QSGRendererInterface::Software
                                     : QSGRendererInterface::OpenGL);
    return new QQuickWindow();
}

} // namespace

void prepareHardwareRendering()
{
    // On the threaded render loop a 3D scene in a later window of the process can crash in
    // the renderer once an earlier 3D window is gone; the GUI thread's loop does not. The loop
    // is picked when the first window is shown.
    if (!qEnvironmentVariableIsSet("QSG_RENDER_LOOP")) {
        qputenv("QSG_RENDER_LOOP", "basic");
    }
}

QmlFixture::QmlFixture(QSize windowSize, Rendering rendering)
    : _engine(std::make_unique<QQmlEngine>()),
      _context(std::make_unique<QQmlContext>(_engine->rootContext())),
      _window(makeWindow(rendering))
{
    _engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    _window->resize(windowSize);
    _window->setColor(QColor::fromRgba(0xFFEDEDED));
    _window->show();
    if (!QTest::qWaitForWindowExposed(_window.get())) {
        ADD_FAILURE() << "test window was not exposed";
    }
}

QmlFixture::~QmlFixture()
{
    // The root has only a visual parent, which does not own it. It is deleted here, while the
    // window, context and engine still exist; the members then go in reverse order, the engine
    // last.
    delete _root;
    _root = nullptr;
}

void QmlFixture::setContextProperty(const QString& name, const QVariant& value)
{
    _context->setContextProperty(name, value);
}

QQuickItem* QmlFixture::load(const QString& source, const QVariantMap& initialProperties, bool fill,
                             const std::function<void(QQuickItem*)>& beforeCompletion)
{
    QQmlComponent component(_engine.get());
    // The test is on the very first characters, so inline QML with a leading space or newline is
    // taken for a path. A path such as "ui/GuidePrompt.qml" becomes
    // qrc:/qt/qml/Vesk/ui/GuidePrompt.qml.
    if (source.startsWith(QLatin1String("import"))) {
        component.setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/test/Inline.qml")));
    } else {
        component.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Vesk/") + source));
    }
    if (component.isError()) {
        ADD_FAILURE() << "QML errors: " << component.errorString().toStdString();
        return nullptr;
    }
    QObject* object = component.beginCreate(_context.get());
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        ADD_FAILURE() << "component did not make an item: "
                      << component.errorString().toStdString();
        // Frees a root that is not an item, such as a plain QtObject; deleting null does nothing.
        delete object;
        return nullptr;
    }
    // Initial properties can be set only between beginCreate() and completeCreate(); required
    // properties get their values here.
    component.setInitialProperties(item, initialProperties);
    item->setParentItem(_window->contentItem());
    if (fill) {
        item->setSize(_window->size());
    }
    if (beforeCompletion) {
        beforeCompletion(item);
    }
    component.completeCreate();
    // The previous root goes only after the new one has completed, so both are in the window while
    // Component.onCompleted runs. Pointers to the old item or its children dangle from here on.
    delete _root;
    _root = item;
    return item;
}

namespace {

// Depth first, the item before its children; when names repeat, the first match in childItems()
// order wins.
QQuickItem* findInTree(QQuickItem* item, const QString& objectName)
{
    if (item->objectName() == objectName) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findInTree(child, objectName)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

QQuickItem* QmlFixture::findInWindow(const QString& objectName) const
{
    return findInTree(_window->contentItem(), objectName);
}

QImage QmlFixture::render()
{
    QCoreApplication::processEvents();
    QImage image = _window->grabWindow();
    // On a display with a ratio of 2, a 640x480 window is grabbed as 1280x960 pixels. The ratio is
    // reset and the image scaled back to 640x480, so one pixel stands for one logical point.
    image.setDevicePixelRatio(1);
    if (image.size() != _window->size()) {
        image = image.scaled(_window->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

QString QmlFixture::saveShot(const QString& name)
{
    // Beside bin/ in the build folder, wherever the test runs from.
    const QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/../gallery"));
    QDir().mkpath(dir.path());
    const QString path = dir.filePath(name + QStringLiteral(".png"));
    if (!render().save(path)) {
        ADD_FAILURE() << "could not write " << path.toStdString();
    }
    return path;
}

QColor pixelAt(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

} // namespace vesk::test
