/*
 * Turns objectNames into rectangles in the layer's coordinates. A setter that changes its input
 * ends in refresh(), directly or through _watchFrames(), which ties refresh() to the window's
 * frames while the tracker is active and its layer is in a window. refresh() keeps the item it
 * found until that item is hidden, destroyed or renamed, and searches the tree again only then.
 */
#include "screens/connection/tutorial_spotlight_tracker.h"

#include "screens/model/overlay_plan.h"

#include <QQuickWindow>

namespace vesk {

TutorialSpotlightTracker::TutorialSpotlightTracker(QObject* parent) : QObject(parent) {}

void TutorialSpotlightTracker::setLayer(QQuickItem* layer)
{
    if (_layer == layer) {
        return;
    }
    QObject::disconnect(_layerWindow);
    _layer = layer;
    if (layer) {
        _layerWindow = connect(layer, &QQuickItem::windowChanged, this,
                               &TutorialSpotlightTracker::_watchFrames);
    }
    emit layerChanged();
    _watchFrames();
}

void TutorialSpotlightTracker::setSearchRoot(QQuickItem* root)
{
    if (_searchRoot == root) {
        return;
    }
    _searchRoot = root;
    // The old item could still be visible and rightly named, so refresh() would keep it although
    // it lies outside the new root.
    _item = nullptr;
    emit searchRootChanged();
    refresh();
}

void TutorialSpotlightTracker::setAnchorName(const QString& name)
{
    if (_anchorName == name) {
        return;
    }
    _anchorName = name;
    _item = nullptr;
    emit anchorNameChanged();
    refresh();
}

void TutorialSpotlightTracker::setActive(bool active)
{
    if (_active == active) {
        return;
    }
    _active = active;
    emit activeChanged();
    _watchFrames();
}

void TutorialSpotlightTracker::setKeepClearControls(const QVariantList& controls)
{
    if (_keepClearControls == controls) {
        return;
    }
    _keepClearControls = controls;
    emit keepClearControlsChanged();
    refresh();
}

QVariantList TutorialSpotlightTracker::keepClear() const
{
    QVariantList rects;
    for (const QRectF& rect : _keepClear) {
        rects.append(rect);
    }
    return rects;
}

void TutorialSpotlightTracker::_watchFrames()
{
    // Null while inactive or while the layer is in no window, which drops the frame connection
    // below.
    QQuickWindow* window = _active && _layer ? _layer->window() : nullptr;
    if (window != _window) {
        QObject::disconnect(_frames);
        _window = window;
        if (window) {
            // Every frame: the anchor moves without telling anyone (a scroll, a tween).
            _frames = connect(window, &QQuickWindow::afterAnimating, this,
                              &TutorialSpotlightTracker::refresh);
        }
    }
    // Also runs when the window stayed the same, so that deactivating clears the target at once
    // instead of waiting for a frame that no longer reports.
    refresh();
}

QQuickItem* TutorialSpotlightTracker::findShown(QQuickItem* root, const QString& name)
{
    // A hidden item ends the search of its whole branch, since its children are not visible
    // either.
    if (!root || !root->isVisible()) {
        return nullptr;
    }
    if (root->objectName() == name) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findShown(child, name)) {
            return found;
        }
    }
    return nullptr;
}

void TutorialSpotlightTracker::refresh()
{
    // Kept for comparison only: a new item may have the same rectangle as the old one, and
    // anchorItem has still changed.
    const QQuickItem* before = _item;
    if (!_active || _anchorName.isEmpty()) {
        _item = nullptr;
    } else if (!_item || !_item->isVisible() || _item->objectName() != _anchorName) {
        _item = findShown(_searchRoot, _anchorName);
    }
    _refreshKeepClear();
    QRectF target;
    QRectF hole;
    if (_item && _layer) {
        target = _inLayer(_item);
        const QRectF bounds(0, 0, _layer->width(), _layer->height());
        // In a 400 by 300 layer, a 50 by 20 target at (0, 100) grows to 56 by 26 at (-3, 97) and
        // is cut to 53 by 26 at (0, 97).
        hole =
            target.adjusted(-holeMargin, -holeMargin, holeMargin, holeMargin).intersected(bounds);
    }
    if (target == _target && hole == _hole && before == _item) {
        return;
    }
    _target = target;
    _hole = hole;
    emit targetChanged();
}

QRectF TutorialSpotlightTracker::_inLayer(const QQuickItem* item) const
{
    return item->mapRectToItem(_layer, QRectF(0, 0, item->width(), item->height()));
}

void TutorialSpotlightTracker::_refreshKeepClear()
{
    std::vector<QRectF> rects;
    if (!_active || !_layer) {
        _markers.clear();
    } else {
        // One slot per control, at the same index. After the controls change, a slot may hold
        // another control's marker; the name check below replaces it.
        _markers.resize(static_cast<std::size_t>(_keepClearControls.size()));
        for (qsizetype i = 0; i < _keepClearControls.size(); ++i) {
            const std::optional<PanelControl> control =
                panelControlAt(_keepClearControls[i].toInt());
            if (!control) {
                continue;
            }
            // Markers come and go with the zoom; only a shown one is on screen.
            QPointer<QQuickItem>& marker = _markers[static_cast<std::size_t>(i)];
            const QString name = focusMarkerKey(*control);
            if (!marker || !marker->isVisible() || marker->objectName() != name) {
                marker = findShown(_searchRoot, name);
            }
            if (marker) {
                rects.push_back(_inLayer(marker));
            }
        }
    }
    // Hidden markers leave no gap, so an index here need not match one in _keepClearControls.
    if (rects == _keepClear) {
        return;
    }
    _keepClear = std::move(rects);
    emit keepClearChanged();
}

} // namespace vesk
