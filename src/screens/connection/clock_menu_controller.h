#pragma once
// Opens and closes the app bar's clock and sync menu. The menu is an in-window panel, so the
// controller watches the window's presses itself: one outside the menu, its button and the
// registered inside items (a tutorial card over it) closes it and goes no further.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class ClockMenuController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the connection page state")
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    // The button that toggles the menu and the menu's panel; presses on them keep it open.
    Q_PROPERTY(QQuickItem* button READ button WRITE setButton NOTIFY itemsChanged)
    Q_PROPERTY(QQuickItem* menu READ menu WRITE setMenu NOTIFY itemsChanged)
public:
    using QObject::QObject;
    ~ClockMenuController() override;

    bool isOpen() const { return _open; }
    QQuickItem* button() const { return _button; }
    void setButton(QQuickItem* button);
    QQuickItem* menu() const { return _menu; }
    void setMenu(QQuickItem* menu);

    Q_INVOKABLE void openMenu();
    Q_INVOKABLE void closeMenu();
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void addInsideItem(QQuickItem* item);
    Q_INVOKABLE void removeInsideItem(QQuickItem* item);

    // The panel's width and height limit in a window of that size; a tall menu (the sync
    // lessons) takes up to 52 % of the height.
    Q_INVOKABLE static qreal menuWidth(qreal windowWidth);
    Q_INVOKABLE static qreal menuMaxHeight(qreal windowHeight, bool tall);

signals:
    void openChanged(bool open);
    void itemsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _keepsOpen(QQuickWindow* window, QPointF scenePoint) const;
    bool _listOpen() const;
    // The closing press has ended; true.
    bool _endSwallowing();
    // Watches the window while the menu is open or a press that closed it goes on.
    void _watch();

    bool _open = false;
    // The rest of the press that closed the menu (moves, release) goes nowhere either.
    bool _swallowing = false;
    QPointer<QQuickItem> _button;
    QPointer<QQuickItem> _menu;
    QList<QPointer<QQuickItem>> _inside;
    QPointer<QQuickWindow> _watched;
};

} // namespace vesk
