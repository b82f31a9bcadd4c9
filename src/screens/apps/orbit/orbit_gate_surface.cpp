/*
 * Translates mouse and touch events into press and release calls on an OrbitPageState, which keeps
 * the set of pressing pointers. This item stores no pointers itself, so a release may be sent more
 * than once: the page ignores ids it does not hold.
 */
#include "screens/apps/orbit/orbit_gate_surface.h"

#include "screens/apps/orbit/orbit_page_state.h"

#include <QMouseEvent>
#include <QTouchEvent>

namespace vesk {

OrbitGateSurface::OrbitGateSurface(QQuickItem* parent) : QQuickItem(parent)
{
    // Other buttons are accepted here so that the page can judge the whole button state: a right
    // press while the left is held arrives as a combination and is refused.
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptTouchEvents(true);
}

void OrbitGateSurface::setPageState(OrbitPageState* page)
{
    if (_page != page) {
        _page = page;
        emit pageStateChanged();
    }
}

void OrbitGateSurface::mousePressEvent(QMouseEvent* event)
{
    // The button state of the press: exactly the primary button is 1.
    const int buttons = static_cast<int>(event->buttons().toInt());
    if (_page && _page->press(mousePointer, buttons)) {
        event->accept();
        return;
    }
    event->ignore();
}

void OrbitGateSurface::mouseReleaseEvent(QMouseEvent* event)
{
    // Lifting one of several held buttons does not end the press; the last one does.
    if (_page && event->buttons() == Qt::NoButton) {
        _page->release(mousePointer);
    }
}

void OrbitGateSurface::mouseUngrabEvent()
{
    if (_page) {
        _page->release(mousePointer);
    }
}

void OrbitGateSurface::touchEvent(QTouchEvent* event)
{
    if (!_page) {
        event->ignore();
        return;
    }
    for (const QEventPoint& point : event->points()) {
        switch (point.state()) {
        case QEventPoint::Pressed:
            // A touch contact counts as the primary button.
            _page->press(point.id(), 1);
            break;
        case QEventPoint::Released:
            _page->release(point.id());
            break;
        default:
            break;
        }
    }
    event->accept();
}

// No single contact is named when the grab is lost, so all pointers are released.
void OrbitGateSurface::touchUngrabEvent()
{
    if (_page) {
        _page->releaseAll();
    }
}

} // namespace vesk
