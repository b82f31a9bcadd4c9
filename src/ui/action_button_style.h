#pragma once
// The application's one filled-button style, used by filled and raised buttons everywhere.

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vesk {

class ActionButtonStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor foreground READ foreground CONSTANT)
    Q_PROPERTY(qreal horizontalPadding READ horizontalPadding CONSTANT)
    Q_PROPERTY(qreal verticalPadding READ verticalPadding CONSTANT)
    Q_PROPERTY(qreal radius READ radius CONSTANT)
    Q_PROPERTY(int elevation READ elevation CONSTANT)

public:
    static ActionButtonStyle* create(QQmlEngine*, QJSEngine*);

    static QColor background() { return QColor::fromRgba(0xFF183353); }
    static QColor foreground() { return QColor::fromRgba(0xFFFFFFFF); }
    static qreal horizontalPadding() { return 14; }
    static qreal verticalPadding() { return 10; }
    static qreal radius() { return 10; }
    static int elevation() { return 0; }

    // Opacity of the white overlay: pressed 10 %, hovered 8 %, focused 10 %, else none.
    Q_INVOKABLE static qreal overlayOpacity(bool pressed, bool hovered, bool focused);

private:
    ActionButtonStyle() = default;
};

} // namespace vesk
