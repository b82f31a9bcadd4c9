#pragma once
// The Life board's three layers (grid lines, fading cells, scan cursor) and the item that turns
// mouse, touch and stylus input on the board into the model's pointer calls.

#include "screens/apps/life/life_grid_model.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace vesk {

void paintLifeGridLines(QPainter& painter, QSizeF size);
void paintLifeCells(QPainter& painter, QSizeF size, const std::array<float, 4096>& levels,
                    const std::set<int>& cells);
void paintLifeCursor(QPainter& painter, QSizeF size, const std::optional<LifePlayhead>& head);

class LifeGridLines : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit LifeGridLines(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
};

class LifeCells : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesk::LifeGridModel* model READ model WRITE setModel NOTIFY modelChanged)
public:
    explicit LifeCells(QQuickItem* parent = nullptr);
    LifeGridModel* model() const { return _model.data(); }
    void setModel(LifeGridModel* model);
    void paint(QPainter* painter) override;

signals:
    void modelChanged();

private:
    QPointer<LifeGridModel> _model;
    QMetaObject::Connection _observer;
};

class LifeCursor : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesk::LifeGridModel* model READ model WRITE setModel NOTIFY modelChanged)
public:
    explicit LifeCursor(QQuickItem* parent = nullptr);
    LifeGridModel* model() const { return _model.data(); }
    void setModel(LifeGridModel* model);
    void paint(QPainter* painter) override;

signals:
    void modelChanged();

private:
    QPointer<LifeGridModel> _model;
    QMetaObject::Connection _observer;
};

// Takes the primary button of a mouse, touch points and a stylus with their ids; the points are
// in the board's own coordinates, the slop in the scene's.
class LifeBoardInput : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesk::LifeGridModel* model READ model WRITE setModel NOTIFY modelChanged)
public:
    explicit LifeBoardInput(QQuickItem* parent = nullptr);
    LifeGridModel* model() const { return _model.data(); }
    void setModel(LifeGridModel* model);

signals:
    void modelChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* event) override;
    void touchUngrabEvent() override;

private:
    void cancelAll();

    QPointer<LifeGridModel> _model;
    std::optional<int> _mouse;
    std::set<int> _touches;
};

} // namespace vesk
