#include "screens/connection/clock_menu_controller.h"

#include <QMouseEvent>
#include <QQuickWindow>
#include <QTouchEvent>

#include <algorithm>
#include <optional>

namespace vesk {

namespace {

bool under(const QQuickItem* item, QPointF scenePoint)
{
    return item && item->isVisible() && item->window() &&
           item->contains(item->mapFromScene(scenePoint));
}

} // namespace

ClockMenuController::~ClockMenuController()
{
    _watch(false);
}

void ClockMenuController::setButton(QQuickItem* button)
{
    if (button != _button) {
        _button = button;
        _watch(_open);
        emit itemsChanged();
    }
}

void ClockMenuController::setMenu(QQuickItem* menu)
{
    if (menu != _menu) {
        _menu = menu;
        _watch(_open);
        emit itemsChanged();
    }
}

void ClockMenuController::openMenu()
{
    if (_open) {
        return;
    }
    _open = true;
    _watch(true);
    emit openChanged(true);
}

void ClockMenuController::closeMenu()
{
    if (!_open) {
        return;
    }
    _open = false;
    _watch(false);
    emit openChanged(false);
}

void ClockMenuController::toggle()
{
    if (_open) {
        closeMenu();
    } else {
        openMenu();
    }
}

void ClockMenuController::addInsideItem(QQuickItem* item)
{
    if (item && !_inside.contains(item)) {
        _inside.push_back(item);
    }
}

void ClockMenuController::removeInsideItem(QQuickItem* item)
{
    _inside.removeAll(item);
}

qreal ClockMenuController::menuWidth(qreal windowWidth)
{
    return std::clamp(windowWidth - 32, 0.0, 430.0);
}

qreal ClockMenuController::menuMaxHeight(qreal windowHeight, bool tall)
{
    // A window under 100 high would otherwise ask for a negative height.
    return std::max(0.0, tall ? windowHeight * 0.52 : windowHeight - 100);
}

void ClockMenuController::_watch(bool on)
{
    if (_watched) {
        _watched->removeEventFilter(this);
        _watched = nullptr;
    }
    QQuickWindow* window = _button ? _button->window() : _menu ? _menu->window() : nullptr;
    if (on && window) {
        _watched = window;
        window->installEventFilter(this);
    }
}

bool ClockMenuController::_keepsOpen(QQuickWindow* window, QPointF scenePoint) const
{
    if (under(_button, scenePoint) || under(_menu, scenePoint)) {
        return true;
    }
    if (std::any_of(_inside.begin(), _inside.end(), [scenePoint](const QPointer<QQuickItem>& item) {
            return under(item, scenePoint);
        })) {
        return true;
    }
    // The menu's drop-down lists open in the window's overlay, outside the panel.
    for (QQuickItem* child : window->contentItem()->childItems()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickOverlay") != 0) {
            continue;
        }
        const QList<QQuickItem*> popups = child->childItems();
        return std::any_of(popups.begin(), popups.end(), [scenePoint](const QQuickItem* popup) {
            return under(popup, scenePoint);
        });
    }
    return false;
}

bool ClockMenuController::eventFilter(QObject* watched, QEvent* event)
{
    auto* window = qobject_cast<QQuickWindow*>(watched);
    if (!_open || !window) {
        return false;
    }
    std::optional<QPointF> press;
    if (event->type() == QEvent::MouseButtonPress) {
        press = static_cast<QMouseEvent*>(event)->scenePosition();
    } else if (event->type() == QEvent::TouchBegin) {
        const auto* touch = static_cast<QTouchEvent*>(event);
        if (!touch->points().isEmpty()) {
            press = touch->points().first().scenePosition();
        }
    }
    if (press && !_keepsOpen(window, *press)) {
        closeMenu();
    }
    // The press still reaches what it landed on.
    return false;
}

} // namespace vesk
