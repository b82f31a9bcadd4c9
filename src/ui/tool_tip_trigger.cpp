/*
 * Keeps the hover and press flags behind a tooltip: a press latches the dismissal, releasing
 * leaves it set, and the end of hovering clears it.
 */
#include "ui/tool_tip_trigger.h"

namespace vesk {

void ToolTipTrigger::setHovered(bool hovered)
{
    if (hovered == _hovered) {
        return;
    }
    _hovered = hovered;
    if (!hovered) {
        _dismissed = false;
    }
    // Also the notifier of the flag itself, so it is sent even when the tooltip's visibility stays
    // the same.
    emit shownChanged();
}

void ToolTipTrigger::setPressed(bool pressed)
{
    if (pressed == _pressed) {
        return;
    }
    _pressed = pressed;
    if (pressed) {
        _dismissed = true;
    }
    emit shownChanged();
}

} // namespace vesk
