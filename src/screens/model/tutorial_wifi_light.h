#pragma once
// The module's status light as the control tutorial paints it on the 3D model: a soft mask in
// the lesson's colour and rhythm, laid as a 100 x 100 square onto the projected light window.

#include "ui/model_tutorial_demo.h"
#include "ui/tutorial_wifi_light_state.h"

#include <QColor>
#include <QImage>
#include <QMatrix4x4>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QTransform>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vesk {

inline constexpr qreal tutorialLightSide = 100;

QColor tutorialLightColor(std::optional<ModelTutorialDemo> demo, qreal phase, bool reducedMotion);
qreal tutorialLightOpacity(std::optional<ModelTutorialDemo> demo, qreal phase, bool reducedMotion);
// The map sending (0, 0), (100, 0) and (0, 100) to a, b and c.
QTransform tutorialLightTransform(QPointF a, QPointF b, QPointF c);

class TutorialWifiLight : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // Index in the ModelTutorialDemo order; -1 for none.
    Q_PROPERTY(int demo READ demo WRITE setDemo NOTIFY demoChanged)
    // The projected corners; the item lays itself onto them through `placement`.
    Q_PROPERTY(QPointF topLeft READ topLeft WRITE setTopLeft NOTIFY placementChanged)
    Q_PROPERTY(QPointF topRight READ topRight WRITE setTopRight NOTIFY placementChanged)
    Q_PROPERTY(QPointF bottomLeft READ bottomLeft WRITE setBottomLeft NOTIFY placementChanged)
    Q_PROPERTY(QMatrix4x4 placement READ placement NOTIFY placementChanged)
    Q_PROPERTY(QColor color READ color NOTIFY appearanceChanged)
    Q_PROPERTY(qreal lightOpacity READ lightOpacity NOTIFY appearanceChanged)
    // The mask failed to load; nothing is painted.
    Q_PROPERTY(bool maskMissing READ maskMissing CONSTANT)

public:
    static constexpr qreal blurSigma = 8;
    static constexpr qreal blurOpacity = 0.75;

    explicit TutorialWifiLight(QQuickItem* parent = nullptr);

    int demo() const { return _state.demoIndex(); }
    void setDemo(int demo) { _state.setDemoIndex(demo); }
    TutorialWifiLightState* lightState() { return &_state; }
    QPointF topLeft() const { return _a; }
    void setTopLeft(QPointF point);
    QPointF topRight() const { return _b; }
    void setTopRight(QPointF point);
    QPointF bottomLeft() const { return _c; }
    void setBottomLeft(QPointF point);
    QMatrix4x4 placement() const;
    QColor color() const;
    qreal lightOpacity() const;
    bool maskMissing() const { return mask().isNull(); }

    // The mask read from the model assets' folder, and its blurred copy; loaded once a process.
    static const QImage& mask();
    static const QImage& blurredMask();

    void paint(QPainter* painter) override;

signals:
    void demoChanged();
    void placementChanged();
    void appearanceChanged();

private:
    TutorialWifiLightState _state;
    QPointF _a;
    QPointF _b{tutorialLightSide, 0};
    QPointF _c{0, tutorialLightSide};
};

} // namespace vesk
