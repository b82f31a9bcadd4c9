/*
 * Supplies overlay colours and the panel transition length from one shared object, which C++ gets
 * through instance() and QML through create(). The length is computed on each read from the
 * reduced motion setting.
 */
#include "ui/overlay_style.h"

#include "platform/motion/reduced_motion.h"
#include "ui/theme.h"

#include <QJSEngine>

namespace vesk {

OverlayStyle::OverlayStyle()
{
    // Forwards the setting's change, so QML bindings read the duration again.
    connect(ReducedMotion::instance(), &ReducedMotion::reducedChanged, this,
            &OverlayStyle::panelTransitionDurationChanged);
}

OverlayStyle* OverlayStyle::instance()
{
    static OverlayStyle* const style = new OverlayStyle();
    return style;
}

OverlayStyle* OverlayStyle::create(QQmlEngine*, QJSEngine*)
{
    OverlayStyle* style = instance();
    // Stops the QML engine from deleting an object that C++ still uses.
    QJSEngine::setObjectOwnership(style, QJSEngine::CppOwnership);
    return style;
}

int OverlayStyle::panelTransitionDuration()
{
    return ReducedMotion::instance()->reduced() ? 0 : standardDuration;
}

QColor OverlayStyle::modalBarrierColor()
{
    QColor c(Qt::black);
    c.setAlphaF(0.54f);
    return c;
}

QColor OverlayStyle::modalScrimColor()
{
    QColor c = Theme::background();
    c.setAlphaF(0.88f);
    return c;
}

QColor OverlayStyle::opaqueBarrierOver(const QColor& base)
{
    // With the barrier at 0.54, a channel of 1.0 becomes 0.46; the base's own alpha is ignored.
    const float a = modalBarrierColor().alphaF();
    // Source-over of black: only the base colour's share remains.
    return QColor::fromRgbF(base.redF() * (1 - a), base.greenF() * (1 - a), base.blueF() * (1 - a),
                            1.0f);
}

} // namespace vesk
