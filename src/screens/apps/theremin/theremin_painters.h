#pragma once
// The Theremin page's items: the XY pad that takes one primary pointer (mouse or touch) and
// hands it to the page state, the crosshair painted over it, and the tutorial artwork of the
// phone with its arrow or hands.

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace vesk {

class ThereminPageState;

class ThereminPad : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesk::ThereminPageState* pageState READ pageState WRITE setPageState NOTIFY
                   pageStateChanged)
public:
    explicit ThereminPad(QQuickItem* parent = nullptr);

    ThereminPageState* pageState() const { return _page; }
    void setPageState(ThereminPageState* page);

signals:
    void pageStateChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* event) override;
    void touchUngrabEvent() override;

private:
    // The mouse's pointer id; touch points keep their own ids above it.
    static constexpr int mousePointer = -1;
    QPointer<ThereminPageState> _page;
};

// The crosshair through the pad position P = (x × width, (1 − y) × height).
void paintXYCrosshair(QPainter& painter, QSizeF size, QPointF pad, const QColor& background,
                      const QColor& ring);

class XYCrosshair : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QPointF position READ position WRITE setPosition NOTIFY styleChanged)
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY styleChanged)
    Q_PROPERTY(QColor ring READ ring WRITE setRing NOTIFY styleChanged)
public:
    explicit XYCrosshair(QQuickItem* parent = nullptr);

    QPointF position() const { return _position; }
    void setPosition(QPointF position);
    QColor background() const { return _background; }
    void setBackground(const QColor& color);
    QColor ring() const { return _ring; }
    void setRing(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void styleChanged();

private:
    QPointF _position;
    QColor _background;
    QColor _ring;
};

// The tutorial artwork in its 300 × 170 design space, scaled to `size`; `motion` 0 … 1.
void paintThereminArtwork(QPainter& painter, QSizeF size, bool hands, double motion);

class ThereminArtwork : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hands READ hands WRITE setHands NOTIFY styleChanged)
    Q_PROPERTY(double motion READ motion WRITE setMotion NOTIFY styleChanged)
public:
    explicit ThereminArtwork(QQuickItem* parent = nullptr);

    bool hands() const { return _hands; }
    void setHands(bool hands);
    double motion() const { return _motion; }
    void setMotion(double motion);

    void paint(QPainter* painter) override;

signals:
    void styleChanged();

private:
    bool _hands = false;
    double _motion = 0.28;
};

} // namespace vesk
