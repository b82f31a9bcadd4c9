#pragma once
// Follows the view a tutorial lesson spotlights: finds the shown item with the anchor's
// objectName and, on every frame while active, maps its rectangle into the spotlight layer,
// so the hole keeps up with scrolling, the stage move, resizes and the clock menu. It follows
// the markers of the controls the lesson highlights on the 3D module in the same way, for the
// card to keep clear of.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

class QQuickWindow;

namespace vesk {

class TutorialSpotlightTracker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The item whose coordinates `target` and `hole` are in.
    Q_PROPERTY(QQuickItem* layer READ layer WRITE setLayer NOTIFY layerChanged)
    // Where the anchor's item is searched.
    Q_PROPERTY(QQuickItem* searchRoot READ searchRoot WRITE setSearchRoot NOTIFY searchRootChanged)
    Q_PROPERTY(QString anchorName READ anchorName WRITE setAnchorName NOTIFY anchorNameChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QQuickItem* anchorItem READ anchorItem NOTIFY targetChanged)
    // The anchor's rectangle in the layer; empty while its item is not shown.
    Q_PROPERTY(QRectF target READ target NOTIFY targetChanged)
    // The target grown by `holeMargin` on every side, within the layer.
    Q_PROPERTY(QRectF hole READ hole NOTIFY targetChanged)
    // PanelControl values; their markers that are shown give `keepClear`.
    Q_PROPERTY(QVariantList keepClearControls READ keepClearControls WRITE setKeepClearControls
                   NOTIFY keepClearControlsChanged)
    // The shown markers' rectangles in the layer.
    Q_PROPERTY(QVariantList keepClear READ keepClear NOTIFY keepClearChanged)

public:
    static constexpr qreal holeMargin = 3;

    explicit TutorialSpotlightTracker(QObject* parent = nullptr);

    QQuickItem* layer() const { return _layer; }
    void setLayer(QQuickItem* layer);
    QQuickItem* searchRoot() const { return _searchRoot; }
    void setSearchRoot(QQuickItem* root);
    QString anchorName() const { return _anchorName; }
    void setAnchorName(const QString& name);
    bool active() const { return _active; }
    void setActive(bool active);
    QQuickItem* anchorItem() const { return _item; }
    QRectF target() const { return _target; }
    QRectF hole() const { return _hole; }
    QVariantList keepClearControls() const { return _keepClearControls; }
    void setKeepClearControls(const QVariantList& controls);
    QVariantList keepClear() const;

    // Recomputes at once; emits only on change.
    Q_INVOKABLE void refresh();

    // The first shown item named `name` under `root`, depth first.
    static QQuickItem* findShown(QQuickItem* root, const QString& name);

signals:
    void layerChanged();
    void searchRootChanged();
    void anchorNameChanged();
    void activeChanged();
    void targetChanged();
    void keepClearControlsChanged();
    void keepClearChanged();

private:
    void _watchFrames();
    void _refreshKeepClear();
    QRectF _inLayer(const QQuickItem* item) const;

    QPointer<QQuickItem> _layer;
    QPointer<QQuickItem> _searchRoot;
    QString _anchorName;
    bool _active = false;
    QPointer<QQuickItem> _item;
    QRectF _target;
    QRectF _hole;
    QVariantList _keepClearControls;
    std::vector<QRectF> _keepClear;
    // The marker found for each of `_keepClearControls`, kept while it is shown.
    std::vector<QPointer<QQuickItem>> _markers;
    QPointer<QQuickWindow> _window;
    QMetaObject::Connection _frames;
    QMetaObject::Connection _layerWindow;
};

} // namespace vesk
