#pragma once
// When a control's tooltip shows: while the pointer rests on the control, until the control is
// pressed; after a press it stays away until the pointer has left.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class ToolTipTrigger : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY shownChanged)
    Q_PROPERTY(bool pressed READ pressed WRITE setPressed NOTIFY shownChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    using QObject::QObject;

    bool hovered() const { return _hovered; }
    void setHovered(bool hovered);
    bool pressed() const { return _pressed; }
    void setPressed(bool pressed);
    bool shown() const { return _hovered && !_dismissed; }

signals:
    void shownChanged();

private:
    bool _hovered = false;
    bool _pressed = false;
    bool _dismissed = false;
};

} // namespace vesk
