#pragma once
// The compact button style of app toolbars: its four values replace the theme's for the text
// and icon buttons inside CompactAppControls; every other button setting stays the theme's.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vesk {

class CompactAppStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal horizontalPadding READ horizontalPadding CONSTANT)
    Q_PROPERTY(qreal verticalPadding READ verticalPadding CONSTANT)
    Q_PROPERTY(qreal minimumWidth READ minimumWidth CONSTANT)
    Q_PROPERTY(qreal minimumHeight READ minimumHeight CONSTANT)
public:
    static CompactAppStyle* create(QQmlEngine*, QJSEngine*);

    static qreal horizontalPadding() { return 10; }
    static qreal verticalPadding() { return 4; }
    static qreal minimumWidth() { return 40; }
    static qreal minimumHeight() { return 36; }

private:
    CompactAppStyle() = default;
};

} // namespace vesk
