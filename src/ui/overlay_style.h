#pragma once
// Shared values of panels and overlays: the standard transition length (none when motion is
// reduced), the modal barrier and the scrim of full-screen modal screens.

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vesk {

class OverlayStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int panelTransitionDuration READ panelTransitionDuration NOTIFY
                   panelTransitionDurationChanged)
    Q_PROPERTY(QColor modalBarrierColor READ modalBarrierColor CONSTANT)
    Q_PROPERTY(QColor modalScrimColor READ modalScrimColor CONSTANT)

public:
    static constexpr int standardDuration = 240;

    static OverlayStyle* instance();
    static OverlayStyle* create(QQmlEngine*, QJSEngine*);

    // 0 when motion is reduced, else 240 ms.
    static int panelTransitionDuration();
    // Black at 54 %: the barrier under modal panels, through which the page stays visible.
    static QColor modalBarrierColor();
    // The theme's background at 0.88 opacity, behind full-screen modal screens.
    static QColor modalScrimColor();
    // The barrier composited over an opaque colour, for barriers that must hide the page.
    Q_INVOKABLE static QColor opaqueBarrierOver(const QColor& base);

signals:
    void panelTransitionDurationChanged();

private:
    OverlayStyle();
};

} // namespace vesk
