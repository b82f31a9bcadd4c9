#pragma once
// How a pop-up of the window's overlay (a menu, a drop-down's list) is dismissed: a press
// anywhere outside it, its own button included, or Escape closes it, and that press reaches
// nothing under it. Once the pop-up starts closing, presses go through again at once rather
// than after its exit transition.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class PopupDismissal : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A Popup of Qt Quick Controls (Menu, a ComboBox's popup, ...).
    Q_PROPERTY(QObject* popup READ popup WRITE setPopup NOTIFY popupChanged)
public:
    using QObject::QObject;

    QObject* popup() const { return _popup; }
    void setPopup(QObject* popup);

signals:
    void popupChanged();

private slots:
    // The pop-up's aboutToShow and aboutToHide, connected by name: its class is not public.
    void _showing();
    void _hiding();

private:
    QPointer<QObject> _popup;
    QMetaObject::Connection _shown;
    QMetaObject::Connection _hidden;
    bool _closing = false;
};

} // namespace vesk
