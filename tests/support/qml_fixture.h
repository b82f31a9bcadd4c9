#pragma once
// Loads a QML component of the application into a shown window for a test: initial and
// context properties, items found by objectName, rendering to an image.

#include <QImage>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace vesk::test {

class QmlFixture {
public:
    // Software rendering keeps pixels the same on every machine; 3D views need the GPU path.
    enum class Rendering { software, hardware };

    explicit QmlFixture(QSize windowSize = QSize(640, 480),
                        Rendering rendering = Rendering::software);
    ~QmlFixture();

    QQmlEngine& engine() { return *_engine; }
    QQuickWindow& window() { return *_window; }
    // Set before load(); seen by the loaded component as plain names.
    void setContextProperty(const QString& name, const QVariant& value);

    // Loads a QML document of the module (e.g. "ui/GuidePrompt.qml") or, when `source` starts
    // with "import", inline QML; the item is put into the window, filling it when `fill`.
    // `beforeCompletion`, when given, sees the item before its components complete (before
    // Component.onCompleted). Fails the running test and returns null when the component has
    // errors.
    QQuickItem* load(const QString& source, const QVariantMap& initialProperties = {},
                     bool fill = true,
                     const std::function<void(QQuickItem*)>& beforeCompletion = {});
    QQuickItem* root() const { return _root; }

    template <typename T = QQuickItem> T* find(const QString& objectName) const
    {
        if (_root && _root->objectName() == objectName) {
            if (auto* self = qobject_cast<T*>(_root)) {
                return self;
            }
        }
        return _root ? _root->findChild<T*>(objectName) : nullptr;
    }
    // Walks the visual item tree of the whole window, which also holds items that are not
    // QObject children of the root (loaded, reparented, popups).
    QQuickItem* findInWindow(const QString& objectName) const;

    // Lets the scene update and draws it; the image is in logical pixels.
    QImage render();
    // Saves render() under <build folder>/gallery/<name>.png; returns the path.
    QString saveShot(const QString& name);

private:
    std::unique_ptr<QQmlEngine> _engine;
    std::unique_ptr<QQmlContext> _context;
    std::unique_ptr<QQuickWindow> _window;
    QQuickItem* _root = nullptr;
};

// Prepares the GPU path of a process before its first window: the GUI thread's render loop.
// Called by QmlFixture for Rendering::hardware.
void prepareHardwareRendering();

// Opaque colour of the pixel at logical point (x, y).
QColor pixelAt(const QImage& image, int x, int y);

} // namespace vesk::test
