#pragma once
// The Shaker tutorial's artwork: a phone swinging from side to side between two pairs of
// motion marks, in a 224 × 144 design space scaled to fit.

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace vesk {

// `motion` 0 … 1 is one full swing.
void paintShakingPhone(QPainter& painter, QSizeF size, double motion);

class ShakingPhone : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double motion READ motion WRITE setMotion NOTIFY motionChanged)
public:
    explicit ShakingPhone(QQuickItem* parent = nullptr);

    double motion() const { return _motion; }
    void setMotion(double motion);

    void paint(QPainter* painter) override;

signals:
    void motionChanged();

private:
    double _motion = 0.0;
};

} // namespace vesk
