/*
 * Turns mouse and touch input into pointer calls on a page state, and paints a crosshair and a
 * tutorial picture from plain property values. The pad keeps no gesture state of its own: it
 * passes on a pointer id, a local position and its current size, and leaves it to the page to take
 * or refuse a press. The painted items share one loop: a setter that really changes a value emits
 * styleChanged, the constructor's connection turns that into update(), and the later paint() hands
 * everything to a free function that needs only a QPainter.
 */
#include "screens/apps/theremin/theremin_painters.h"

#include "screens/apps/theremin/theremin_page_state.h"

#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk {

// --- Pad ---

ThereminPad::ThereminPad(QQuickItem* parent) : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptTouchEvents(true);
}

void ThereminPad::setPageState(ThereminPageState* page)
{
    if (_page != page) {
        _page = page;
        emit pageStateChanged();
    }
}

void ThereminPad::mousePressEvent(QMouseEvent* event)
{
    // The button state of the press: exactly the primary button is 1.
    const int buttons = static_cast<int>(event->buttons().toInt());
    // The mask covers all buttons held, so pressing right while left is down sends 1 | 2 = 3, not
    // 1. A refused press is ignored and goes on to the items below.
    if (_page && _page->padPressed(mousePointer, buttons, event->position(), size())) {
        event->accept();
        return;
    }
    event->ignore();
}

void ThereminPad::mouseMoveEvent(QMouseEvent* event)
{
    if (_page) {
        _page->padMoved(mousePointer, event->position(), size());
    }
}

void ThereminPad::mouseReleaseEvent(QMouseEvent* event)
{
    // On a release, buttons() holds what is still down. Letting go of one of two held buttons
    // therefore keeps the pointer pressed until the last one is up.
    if (_page && event->buttons() == Qt::NoButton) {
        _page->padReleased(mousePointer);
    }
}

void ThereminPad::mouseUngrabEvent()
{
    // A lost grab need not come with a release event, so the pointer is let go here whatever
    // buttons are still down.
    if (_page) {
        _page->padReleased(mousePointer);
    }
}

void ThereminPad::touchEvent(QTouchEvent* event)
{
    if (!_page) {
        event->ignore();
        return;
    }
    // One event can carry several contacts in different states, so each is handled by its own
    // state; stationary ones need no call.
    for (const QEventPoint& point : event->points()) {
        const int id = point.id();
        switch (point.state()) {
        case QEventPoint::Pressed:
            // A touch contact counts as the primary button.
            _page->padPressed(id, 1, point.position(), size());
            break;
        case QEventPoint::Updated:
            _page->padMoved(id, point.position(), size());
            break;
        case QEventPoint::Released:
            _page->padReleased(id);
            break;
        default:
            break;
        }
    }
    event->accept();
}

void ThereminPad::touchUngrabEvent()
{
    // The ungrab event names no contact, so the page is asked which pointer it follows, and that
    // one is released.
    if (_page && _page->activePointer()) {
        _page->padReleased(*_page->activePointer());
    }
}

// --- Crosshair ---

void paintXYCrosshair(QPainter& painter, QSizeF size, QPointF pad, const QColor& background,
                      const QColor& ring)
{
    const QRectF area(QPointF(0, 0), size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(area);
    painter.fillRect(area, background);
    // Pad y grows upwards and item y downwards, hence the flip: in 200 × 100 the pad position
    // (0.25, 0.75) lands at (50, 25).
    const QPointF p(pad.x() * size.width(), (1.0 - pad.y()) * size.height());
    painter.setPen(QPen(QColor(0xFF, 0xAB, 0x71), 4));
    painter.drawLine(QPointF(0, p.y()), QPointF(size.width(), p.y()));
    painter.setPen(QPen(QColor(0x71, 0xE3, 0xE3), 4));
    painter.drawLine(QPointF(p.x(), 0), QPointF(p.x(), size.height()));
    painter.setPen(Qt::NoPen);
    // The disc is filled first to hide where the lines cross, then the ring is stroked over its
    // edge. A pen of 5 on radius 14 covers 11.5 to 16.5, and near the border the clip cuts it off.
    painter.setBrush(background);
    painter.drawEllipse(p, 14, 14);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ring, 5));
    painter.drawEllipse(p, 14, 14);
    painter.restore();
}

XYCrosshair::XYCrosshair(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    // All three properties share this signal, so one connection covers every repaint.
    connect(this, &XYCrosshair::styleChanged, this, [this] { update(); });
}

void XYCrosshair::setPosition(QPointF position)
{
    if (_position != position) {
        _position = position;
        emit styleChanged();
    }
}

void XYCrosshair::setBackground(const QColor& color)
{
    if (_background != color) {
        _background = color;
        emit styleChanged();
    }
}

void XYCrosshair::setRing(const QColor& color)
{
    if (_ring != color) {
        _ring = color;
        emit styleChanged();
    }
}

void XYCrosshair::paint(QPainter* painter)
{
    paintXYCrosshair(*painter, size(), _position, _background, _ring);
}

// --- Tutorial artwork ---

namespace {

const QColor body(0xFF414448);
const QColor screen(0xFFBABCC0);
const QColor light(0xFFF1F1F1);
const QColor outline(0xFFDEDFE0);

QPainterPath roundedRect(QRectF rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// An open left hand around its palm's centre: the palm and five spread fingers.
QPainterPath openHand()
{
    QPainterPath path;
    // With winding fill the overlaps of palm and fingers stay solid; odd-even fill would turn them
    // into holes. simplified() then merges the parts, so that the pen follows only the outer
    // contour.
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(-13, -8, 26, 26), 10, 10);
    // Little, ring, middle and index fingers, then the thumb out to the right.
    const struct {
        double x, top, tilt;
    } fingers[] = {{-10, -26, -12}, {-4, -32, -4}, {3, -33, 4}, {9.5, -28, 12}};
    for (const auto& f : fingers) {
        QPainterPath finger;
        // A finger runs from its top to 2 below its foot at y = 0: the top −33 gives a height of
        // 35. The transform applies last call first, so the finger tilts about its foot and then
        // moves to x.
        finger.addRoundedRect(QRectF(-3, f.top, 6, -f.top + 2), 3, 3);
        QTransform t;
        t.translate(f.x, 0);
        t.rotate(f.tilt);
        path.addPath(t.map(finger));
    }
    QPainterPath thumb;
    thumb.addRoundedRect(QRectF(-3, -16, 6, 18), 3, 3);
    QTransform t;
    t.translate(14, 8);
    t.rotate(52);
    path.addPath(t.map(thumb));
    return path.simplified();
}

// A right hand pointing up with its index finger, the fingertip at (0, −31).
QPainterPath pointingHand()
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    // The finger spans y −31 to 5 and the palm −2 to 20; their overlap joins them into one
    // outline.
    path.addRoundedRect(QRectF(-4.5, -31, 9, 36), 4.5, 4.5);
    path.addRoundedRect(QRectF(-7, -2, 24, 22), 8, 8);
    return path.simplified();
}

} // namespace

void paintThereminArtwork(QPainter& painter, QSizeF size, bool hands, double motion)
{
    const double k = std::min(size.width() / 300.0, size.height() / 170.0);
    // The negated test stops a NaN scale as well as an empty size.
    if (!(k > 0)) {
        return;
    }
    // One run of `motion` is a full turn, so 1 looks like 0 and a loop has no jump. g eases up and
    // back: 0 at motion 0, 0.5 at 0.25, 1 at 0.5 and 0 again at 1.
    const double c = std::cos(2 * std::numbers::pi * motion);
    const double s = std::sin(2 * std::numbers::pi * motion);
    const double g = 0.5 - 0.5 * c;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The origin is the centre of the phone. With hands it moves up by 12 units, because the
    // pointing hand reaches down to 10 + 33 + 20 = 63, past the body's edge at 46.
    painter.translate(size.width() / 2, size.height() / 2 - (hands ? 12 * k : 0));
    painter.scale(k, k);
    const auto stroke = [](const QColor& color) {
        return QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    };

    const QRectF bodyRect(QPointF(-87, -46), QPointF(87, 46));
    const QRectF screenRect(QPointF(-82, -41), QPointF(82, 41));
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawPath(roundedRect(bodyRect, 14));
    painter.setBrush(screen);
    painter.drawPath(roundedRect(screenRect, 10));

    if (!hands) {
        const double q = -119 - 4 * g;
        painter.setPen(stroke(light));
        painter.setBrush(Qt::NoBrush);
        QPainterPath arrow;
        arrow.moveTo(-94, 0);
        arrow.lineTo(q, 0);
        arrow.lineTo(q + 9, -7);
        arrow.moveTo(q, 0);
        arrow.lineTo(q + 9, 7);
        painter.drawPath(arrow);
    } else {
        // The point circles an ellipse in the right half of the screen: u runs from 21 to 59 and v
        // from −20 to 10.
        const double u = 19 * s + 40;
        const double v = 15 * c - 5;
        painter.save();
        painter.setClipPath(roundedRect(screenRect, 10));
        // The bar's top rises from y = 36 to −30 as g goes from 0 to 1. The clip keeps the bar and
        // both lines inside the screen's rounded corners.
        painter.fillRect(QRectF(QPointF(-82, 36 - 66 * g), QPointF(0, 41)), QColor(0xFF71E3E3));
        painter.setPen(stroke(QColor(0xFFFFAB71)));
        painter.drawLine(QPointF(0, v), QPointF(82, v));
        painter.setPen(stroke(QColor(0xFF71E3E3)));
        painter.drawLine(QPointF(u, -41), QPointF(u, 41));
        painter.setPen(Qt::NoPen);
        painter.setBrush(body);
        painter.drawEllipse(QPointF(u, v), 4, 4);
        painter.restore();

        painter.setPen(stroke(light));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(-47, 5), (32 + 11 * g) / 2, (48 + 15 * g) / 2);

        const double handScale = 0.69 + 0.3 * g;
        QTransform left;
        left.translate(-47, 5);
        left.scale(handScale, handScale);
        // The pen is scaled along with the hand, so its width is divided by the scale first: at
        // 0.69 it is about 3.62, which paints as 2.5 again.
        QPen handPen(body, 2.5 / handScale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.save();
        // `true` combines this with the current transform; replacing it would lose the centring
        // and the scale k.
        painter.setTransform(left, true);
        painter.setPen(handPen);
        painter.setBrush(light);
        painter.drawPath(openHand());
        painter.restore();

        painter.save();
        // With the fingertip at −31, an offset of 33 puts it 2 below the point's centre, still on
        // the dot of radius 4.
        painter.translate(u, v + 33);
        painter.setPen(stroke(body));
        painter.setBrush(light);
        painter.drawPath(pointingHand());
        painter.restore();
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawPath(roundedRect(QRectF(-76 - 10, -3.5, 20, 7), 3.5));
    painter.setBrush(screen);
    painter.drawEllipse(QPointF(-76, -4), 1.6, 1.6);
    painter.setBrush(Qt::NoBrush);
    // Stroked after the hands, so the outline runs over the pointing hand where that crosses the
    // body's edge.
    painter.setPen(stroke(outline));
    painter.drawPath(roundedRect(bodyRect, 14));
    painter.restore();
}

ThereminArtwork::ThereminArtwork(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    // The implicit size is the design space, so an item left at it paints with k = 1.
    setImplicitSize(300, 170);
    connect(this, &ThereminArtwork::styleChanged, this, [this] { update(); });
}

void ThereminArtwork::setHands(bool hands)
{
    if (_hands != hands) {
        _hands = hands;
        emit styleChanged();
    }
}

void ThereminArtwork::setMotion(double motion)
{
    if (_motion != motion) {
        _motion = motion;
        emit styleChanged();
    }
}

void ThereminArtwork::paint(QPainter* painter)
{
    paintThereminArtwork(*painter, size(), _hands, _motion);
}

} // namespace vesk
