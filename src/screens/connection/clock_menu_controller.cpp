/*
 * Keeps a menu's open state and closes it on a press outside. For this it filters the window's
 * events, but only while the menu is open or a closing press is still being swallowed. That press
 * is withheld from the window up to its release, so the filter has to outlast the open state.
 * _watch() derives the filter from the button, the menu and both flags, and so must run after a
 * change to any of them.
 */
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
    // A missing, hidden or windowless item never counts as hit.
    return item && item->isVisible() && item->window() &&
           item->contains(item->mapFromScene(scenePoint));
}

// A drop-down under `item` whose list is showing and takes the presses outside it (until it
// starts closing).
bool hasOpenList(const QQuickItem* item)
{
    for (QQuickItem* child : item->childItems()) {
        // Matched by class name, because Qt's combo box type is private. The search goes down
        // through all visual children.
        if (child->inherits("QQuickComboBox")) {
            const auto* popup = child->property("popup").value<QObject*>();
            if (popup && popup->property("visible").toBool() && popup->property("modal").toBool()) {
                return true;
            }
        }
        if (hasOpenList(child)) {
            return true;
        }
    }
    return false;
}

} // namespace

ClockMenuController::~ClockMenuController()
{
    if (_watched) {
        _watched->removeEventFilter(this);
    }
}

void ClockMenuController::setButton(QQuickItem* button)
{
    if (button != _button) {
        _button = button;
        _watch();
        emit itemsChanged();
    }
}

void ClockMenuController::setMenu(QQuickItem* menu)
{
    if (menu != _menu) {
        _menu = menu;
        _watch();
        emit itemsChanged();
    }
}

void ClockMenuController::openMenu()
{
    if (_open) {
        return;
    }
    _open = true;
    _watch();
    emit openChanged(true);
}

void ClockMenuController::closeMenu()
{
    if (!_open) {
        return;
    }
    _open = false;
    // _watch() reads `_open`, so the flag changes first; the signal comes last, when the filter is
    // already settled.
    _watch();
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
    // Null and repeated items are skipped.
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
    // Leaves 32 beside the menu up to its full width: a window of 400 gives 368, one of 1000 gives
    // 430, one of 20 gives 0.
    return std::clamp(windowWidth - 32, 0.0, 430.0);
}

qreal ClockMenuController::menuMaxHeight(qreal windowHeight, bool tall)
{
    // A window under 100 high would otherwise ask for a negative height.
    return std::max(0.0, tall ? windowHeight * 0.52 : windowHeight - 100);
}

void ClockMenuController::_watch()
{
    // The menu's window is asked for only when there is no button.
    QQuickWindow* window = _button ? _button->window() : _menu ? _menu->window() : nullptr;
    if (!(_open || _swallowing)) {
        window = nullptr;
    }
    if (window == _watched) {
        return;
    }
    // The old filter goes before a new one is installed, so at most one window is watched.
    if (_watched) {
        _watched->removeEventFilter(this);
        _watched = nullptr;
    }
    if (window) {
        _watched = window;
        window->installEventFilter(this);
    }
}

bool ClockMenuController::_keepsOpen(QQuickWindow* window, QPointF scenePoint) const
{
    // The button counts as inside, so its own press reaches it instead of being swallowed here.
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
        // The overlay's children are the popups' items; the first overlay found decides.
        return std::any_of(popups.begin(), popups.end(), [scenePoint](const QQuickItem* popup) {
            return under(popup, scenePoint);
        });
    }
    return false;
}

bool ClockMenuController::_listOpen() const
{
    return _menu && hasOpenList(_menu);
}

bool ClockMenuController::_endSwallowing()
{
    _swallowing = false;
    _watch();
    // True, so that callers can return it as "event eaten"; the hover case negates it to let its
    // event through.
    return true;
}

bool ClockMenuController::eventFilter(QObject* watched, QEvent* event)
{
    auto* window = qobject_cast<QQuickWindow*>(watched);
    if (!window) {
        return false;
    }
    std::optional<QPointF> press;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        press = static_cast<QMouseEvent*>(event)->scenePosition();
        break;
    case QEvent::TouchBegin:
        // The first contact alone decides. Without any point `press` stays empty and the event
        // passes.
        if (const auto* touch = static_cast<QTouchEvent*>(event); !touch->points().isEmpty()) {
            press = touch->points().first().scenePosition();
        }
        break;
    case QEvent::MouseMove:
        // Without a button held the release went elsewhere: this is a plain hover again.
        if (_swallowing && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
            return !_endSwallowing();
        }
        return _swallowing;
    case QEvent::MouseButtonRelease:
        // buttons() holds what is still down, so with two buttons held the first release is eaten
        // and swallowing goes on until the second.
        if (_swallowing && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
            return _endSwallowing();
        }
        return _swallowing;
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        // The short circuit lets an ordinary touch end pass and leaves the state alone.
        return _swallowing && _endSwallowing();
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchUpdate:
        return _swallowing;
    default:
        return false;
    }
    if (_swallowing) {
        return true; // another button of the same press
    }
    // An open list of the menu closes first, by itself: the press is its own.
    if (!_open || !press || _keepsOpen(window, *press) || _listOpen()) {
        return false;
    }
    // The press that closes the menu does nothing else: what it landed on never sees it.
    _swallowing = true;
    // `_swallowing` must already be set here: closeMenu() calls _watch(), which would otherwise
    // remove the filter and let the rest of the press through.
    closeMenu();
    return true;
}

} // namespace vesk
