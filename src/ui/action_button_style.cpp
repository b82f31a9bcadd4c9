/*
 * Hands QML one style object per process and turns a button's input state into an overlay opacity,
 * testing pressed first, then hovered, then focused.
 */
#include "ui/action_button_style.h"

#include <QJSEngine>

namespace vesk {

ActionButtonStyle* ActionButtonStyle::create(QQmlEngine*, QJSEngine*)
{
    static ActionButtonStyle* const style = new ActionButtonStyle();
    QJSEngine::setObjectOwnership(style, QJSEngine::CppOwnership);
    return style;
}

qreal ActionButtonStyle::overlayOpacity(bool pressed, bool hovered, bool focused)
{
    if (pressed) {
        return 0.10;
    }
    if (hovered) {
        return 0.08;
    }
    if (focused) {
        return 0.10;
    }
    return 0;
}

} // namespace vesk
