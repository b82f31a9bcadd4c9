/*
 * Paints a lifeSize by lifeSize board through separate items for grid, cells and playhead, and
 * passes pointer input on it to a LifeGridModel. The cell and cursor items schedule a repaint when
 * their model signals a change and read its state inside paint. The input item remembers which
 * pointers are down, so that a model swap, an ungrab or a touch cancel can end them with
 * pointerCancel. Models are held by QPointer, so a destroyed one reads as null.
 */
#include "screens/apps/life/life_painters.h"

#include "screens/apps/track_colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPointingDevice>
#include <QTouchEvent>

#include <cmath>

namespace vesk {

void paintLifeGridLines(QPainter& painter, QSizeF size)
{
    painter.fillRect(QRectF(QPointF(0, 0), size), QColor(0xFFE4E8EC));
    const QColor major(0xFFC1CAD3);
    QColor minor = major;
    minor.setAlphaF(0.33f);
    // Runs one past the last cell, because lifeSize cells need lifeSize + 1 lines to close the
    // right and bottom edges.
    for (int i = 0; i <= int(lifeSize); ++i) {
        painter.setPen(QPen(i % 8 == 0 ? major : minor, 0.5));
        const double x = size.width() * i / double(lifeSize);
        const double y = size.height() * i / double(lifeSize);
        painter.drawLine(QPointF(x, 0), QPointF(x, size.height()));
        painter.drawLine(QPointF(0, y), QPointF(size.width(), y));
    }
}

void paintLifeCells(QPainter& painter, QSizeF size, const std::array<float, 4096>& levels,
                    const std::set<int>& cells)
{
    const double cw = size.width() / double(lifeSize);
    const double ch = size.height() / double(lifeSize);
    const QColor colour(0xFF929BA5);
    // A cell index is row * lifeSize + column, so index lifeSize + 2 lies in row 1, column 2. Each
    // index must also be valid in levels.
    for (const int cell : cells) {
        const double e = levels[size_t(cell)];
        // The half step gives the centre of the cell, so the box grows evenly to all sides.
        const double x = (cell % int(lifeSize) + 0.5) * cw;
        const double y = (cell / int(lifeSize) + 0.5) * ch;
        // Grows from 28 % to 91 % of its box as it fades in.
        const double f = 0.28 + 0.63 * e;
        // The level sets the opacity as well as the size: at 0.5 the box is half opaque and covers
        // 0.28 + 0.315 = 0.595 of the cell each way.
        painter.setOpacity(e);
        painter.fillRect(QRectF(x - f * cw / 2, y - f * ch / 2, f * cw, f * ch), colour);
    }
    // Opacity is painter state and would otherwise fade whatever the caller draws next.
    painter.setOpacity(1.0);
}

void paintLifeCursor(QPainter& painter, QSizeF size, const std::optional<LifePlayhead>& head)
{
    if (!head) {
        return;
    }
    const double cw = size.width() / double(lifeSize);
    const double ch = size.height() / double(lifeSize);
    // Keeps a band that hangs over either edge inside the board.
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    const QColor band = QColor::fromRgba(0x4D38628D);
    const double x = head->column * cw;
    painter.fillRect(QRectF(x, 0, cw, size.height()), band);
    // The band wraps around: at column lifeSize - 0.25 a quarter of it shows at the right edge,
    // and the second copy starts at -0.25 cells, which leaves the other three quarters at the
    // left.
    if (x + cw > size.width()) {
        painter.fillRect(QRectF(x - size.width(), 0, cw, size.height()), band);
    }
    // These cells sit at the step's own column, which is separate from the band's position. The
    // colour follows the place in the rows list, not the row number.
    for (size_t i = 0; i < head->step.rows.size(); ++i) {
        painter.fillRect(
            QRectF(double(head->step.column) * cw, double(head->step.rows[i]) * ch, cw, ch),
            trackColor(int64_t(i)));
    }
}

// --- Layers ---

LifeGridLines::LifeGridLines(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void LifeGridLines::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    paintLifeGridLines(*painter, size());
}

LifeCells::LifeCells(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void LifeCells::setModel(LifeGridModel* model)
{
    // Setting the same model again must not add a second connection or announce a change.
    if (model == _model) {
        return;
    }
    // Without this the previous model would go on triggering repaints here. On the first call the
    // connection is empty and disconnecting it does nothing.
    QObject::disconnect(_observer);
    _model = model;
    if (model) {
        _observer = connect(model, &LifeGridModel::cellsChanged, this, [this] { update(); });
    }
    // Needed for a null model too, since the repaint is what removes the old cells.
    update();
    emit modelChanged();
}

// Qt Quick may call this on the render thread while the GUI thread is blocked, so it should only
// read the model.
void LifeCells::paint(QPainter* painter)
{
    if (_model) {
        paintLifeCells(*painter, size(), _model->levels(), _model->visibleCells());
    }
}

LifeCursor::LifeCursor(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void LifeCursor::setModel(LifeGridModel* model)
{
    if (model == _model) {
        return;
    }
    QObject::disconnect(_observer);
    _model = model;
    if (model) {
        // Follows the playhead alone; changes to the cells do not repaint this layer.
        _observer = connect(model, &LifeGridModel::playheadChanged, this, [this] { update(); });
    }
    update();
    emit modelChanged();
}

void LifeCursor::paint(QPainter* painter)
{
    if (_model) {
        paintLifeCursor(*painter, size(), _model->shownPlayhead());
    }
}

// --- Pointer input ---

namespace {

// The mouse and a stylus share one id apart from the touch points'.
constexpr int mousePointer = -1;

// A missing device or a type not listed here counts as the mouse.
LifePointerKind kindOf(const QPointerEvent* event)
{
    const QPointingDevice* device = event->pointingDevice();
    if (device && (device->type() == QInputDevice::DeviceType::Stylus ||
                   device->type() == QInputDevice::DeviceType::Airbrush ||
                   device->type() == QInputDevice::DeviceType::Puck)) {
        return LifePointerKind::stylus;
    }
    if (device && device->type() == QInputDevice::DeviceType::TouchScreen) {
        return LifePointerKind::touch;
    }
    return LifePointerKind::mouse;
}

} // namespace

LifeBoardInput::LifeBoardInput(QQuickItem* parent) : QQuickItem(parent)
{
    // A QQuickItem takes neither mouse buttons nor touch unless it asks for them.
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
}

void LifeBoardInput::setModel(LifeGridModel* model)
{
    if (model != _model) {
        // Must come before the assignment, so that the cancels reach the model that saw the
        // presses.
        cancelAll();
        _model = model;
        emit modelChanged();
    }
}

void LifeBoardInput::mousePressEvent(QMouseEvent* event)
{
    // A second press while one is held is refused, as mouse and stylus share a single id. Ignoring
    // the event lets an item underneath have it.
    if (event->button() != Qt::LeftButton || !_model || _mouse) {
        event->ignore();
        return;
    }
    _mouse = mousePointer;
    _model->pointerDown(mousePointer, int(kindOf(event)), event->scenePosition(), event->position(),
                        size());
    event->accept();
}

void LifeBoardInput::mouseMoveEvent(QMouseEvent* event)
{
    if (_mouse && _model) {
        _model->pointerMove(mousePointer, event->scenePosition(), event->position(), size());
    }
}

void LifeBoardInput::mouseReleaseEvent(QMouseEvent* event)
{
    // A release whose press was refused or already cancelled has no pointer set and is dropped.
    if (event->button() != Qt::LeftButton || !_mouse) {
        return;
    }
    // Cleared before the model is told, so an ungrab that comes with the release finds nothing to
    // cancel.
    _mouse.reset();
    if (_model) {
        _model->pointerUp(mousePointer, event->position(), size());
    }
}

void LifeBoardInput::mouseUngrabEvent()
{
    if (_mouse) {
        _mouse.reset();
        if (_model) {
            _model->pointerCancel(mousePointer);
        }
    }
}

void LifeBoardInput::touchEvent(QTouchEvent* event)
{
    if (!_model) {
        event->ignore();
        return;
    }
    // The system has taken the touches away, so they end as cancelled and not as lifted.
    if (event->type() == QEvent::TouchCancel) {
        cancelAll();
        return;
    }
    for (const QEventPoint& point : event->points()) {
        const int id = point.id();
        switch (point.state()) {
        case QEventPoint::State::Pressed:
            _touches.insert(id);
            _model->pointerDown(id, int(LifePointerKind::touch), point.scenePosition(),
                                point.position(), size());
            break;
        case QEventPoint::State::Updated:
            _model->pointerMove(id, point.scenePosition(), point.position(), size());
            break;
        case QEventPoint::State::Released:
            // The id is gone if cancelAll ran in the meantime; the model then gets no pointerUp
            // after its pointerCancel.
            if (_touches.erase(id) > 0) {
                _model->pointerUp(id, point.position(), size());
            }
            break;
        default:
            break;
        }
    }
    event->accept();
}

void LifeBoardInput::touchUngrabEvent()
{
    cancelAll();
}

void LifeBoardInput::cancelAll()
{
    // Both records are emptied before any call to the model, so a nested cancelAll finds nothing
    // and no pointer is cancelled twice. They are emptied even when the model is gone.
    const std::set<int> touches = std::exchange(_touches, {});
    const bool mouse = _mouse.has_value();
    _mouse.reset();
    if (!_model) {
        return;
    }
    for (const int id : touches) {
        _model->pointerCancel(id);
    }
    if (mouse) {
        _model->pointerCancel(mousePointer);
    }
}

} // namespace vesk
