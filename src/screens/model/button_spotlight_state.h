#pragma once
// Dims the window around the module's function button while a Bluetooth connection waits for
// that button: a value fading in and out over 280 ms, and the hole the dimming leaves.

#include "ui/animation_value.h"

#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// The spotlight's strength `elapsed` ms into a fade in from 0.
qreal buttonSpotlightValue(int elapsed);
// The hole around the button's rectangle, already mapped into the layer.
QRectF buttonSpotlightHole(const QRectF& button);

class ButtonSpotlightState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(qreal value READ value NOTIFY valueChanged)
    // The full-window layer exists only while the value is above 0.
    Q_PROPERTY(bool layerShown READ layerShown NOTIFY valueChanged)

public:
    static constexpr int fadeDuration = 280;
    static constexpr qreal holeMargin = 6;

    explicit ButtonSpotlightState(QObject* parent = nullptr);

    bool active() const { return _active; }
    void setActive(bool active);
    qreal value() const;
    bool layerShown() const { return value() > 0; }
    Q_INVOKABLE QRectF holeFor(const QRectF& button) const { return buttonSpotlightHole(button); }

    // The linear controller under the curve, so tests can move it to a chosen moment.
    AnimationValue& controller() { return _controller; }

signals:
    void activeChanged();
    void valueChanged();

private:
    bool _active = false;
    AnimationValue _controller{fadeDuration};
};

} // namespace vesk
