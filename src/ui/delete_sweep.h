#pragma once
// The red band that sweeps across a tile while it is being deleted; drawn as a foreground over
// the tile, driven by its owner's animation through `progress`.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class DeleteSweep : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY progressChanged)

public:
    static QColor deleteRed() { return QColor::fromRgba(0xFFB3261E); }
    static constexpr qreal cornerRadius = 8;
    static constexpr qreal bandShare = 0.55;

    explicit DeleteSweep(QQuickItem* parent = nullptr);

    qreal progress() const { return _progress; }
    void setProgress(qreal progress);

    // Left edge and width of the band over an area `width` wide.
    static qreal bandLeft(qreal width, qreal progress);
    static qreal bandWidth(qreal width) { return bandShare * width; }

    void paint(QPainter* painter) override;

signals:
    void progressChanged();

private:
    qreal _progress = 0;
};

} // namespace vesk
