#include "ui/popup_dismissal.h"

#include <QTimer>
#include <QVariant>

namespace vesk {

namespace {

// Popup.CloseOnPressOutside | Popup.CloseOnEscape.
constexpr int closePolicy = 0x01 | 0x10;

} // namespace

void PopupDismissal::setPopup(QObject* popup)
{
    if (popup == _popup) {
        return;
    }
    disconnect(_shown);
    disconnect(_hidden);
    _popup = popup;
    _closing = false;
    if (popup) {
        // Modal without a dimmer: the overlay keeps the press that closes it from the items
        // under it.
        popup->setProperty("dim", false);
        popup->setProperty("closePolicy", closePolicy);
        popup->setProperty("modal", true);
        _shown = connect(popup, SIGNAL(aboutToShow()), this, SLOT(_showing()));
        _hidden = connect(popup, SIGNAL(aboutToHide()), this, SLOT(_hiding()));
    }
    emit popupChanged();
}

void PopupDismissal::_showing()
{
    _closing = false;
    if (_popup) {
        _popup->setProperty("modal", true);
    }
}

void PopupDismissal::_hiding()
{
    _closing = true;
    // The press that closes it is still being delivered: it stays modal for that one.
    QTimer::singleShot(0, this, [this] {
        if (_popup && _closing) {
            _popup->setProperty("modal", false);
        }
    });
}

} // namespace vesk
