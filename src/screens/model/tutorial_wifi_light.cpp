/*
 * Paints the tutorial light as a tinted mask image over a blurred copy of itself. Colour and
 * opacity are pure functions of the demo, the phase and the reduced-motion setting, which the item
 * reads from its state object. A change of state emits the item's own signals and repaints; a
 * moved corner only reports a new placement. The two masks are made once and shared between items.
 */
#include "screens/model/tutorial_wifi_light.h"

#include "screens/model/model_assets_location.h"
#include "ui/port_glow.h"

#include <QDir>
#include <QPainter>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr qreal discoveryHueOffset = 30;
constexpr qreal reducedDiscoveryHue = 280;
constexpr qreal discoverySaturation = 0.82;

QImage loadMask()
{
    const QString path =
        QDir(modelAssetsDirectory()).filePath(QStringLiteral("tutorial-wifi-mask.png"));
    QImage image(path);
    if (image.isNull()) {
        // The caller keeps the result for good, so a missing file is reported once and not tried
        // again; paint then draws nothing.
        qWarning().noquote() << "Tutorial light mask missing:" << path;
        return {};
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The mask in one colour, keeping its alpha, at `opacity`.
QImage tinted(const QImage& mask, QColor color, qreal opacity)
{
    // The mask passed in is shared, so the colour goes onto a copy.
    QImage out = mask.copy();
    QPainter painter(&out);
    // SourceIn replaces the mask's colours with the fill and multiplies the alphas: mask alpha 0.5
    // under a fill of alpha 0.8 gives 0.4.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    painter.fillRect(out.rect(), color);
    return out;
}

} // namespace

QColor tutorialLightColor(std::optional<ModelTutorialDemo> demo, qreal phase, bool reducedMotion)
{
    if (!demo) {
        return Qt::transparent;
    }
    switch (*demo) {
    case ModelTutorialDemo::discovery: {
        // The hue runs once round the circle per phase loop, from 30 degrees: phase 0.5 gives 210,
        // and 0.95 gives 372, wrapped to 12. Reduced motion holds one fixed hue.
        const qreal hue = reducedMotion ? reducedDiscoveryHue
                                        : std::fmod(phase * 360 + discoveryHueOffset, 360.0);
        return QColor::fromHsvF(static_cast<float>(hue / 360), discoverySaturation, 1.0f);
    }
    case ModelTutorialDemo::usbControl:
        return QColor::fromRgba(0xFFFF741F);
    case ModelTutorialDemo::bleControl:
        return QColor::fromRgba(0xFF2888FF);
    case ModelTutorialDemo::usbHost:
        return QColor::fromRgba(0xFFFFDE28);
    case ModelTutorialDemo::usbDevice:
        return QColor::fromRgba(0xFF12E7ED);
    // These demos have no light; the transparent colour makes paint return early.
    case ModelTutorialDemo::usbPort:
    case ModelTutorialDemo::funcStart:
    case ModelTutorialDemo::funcStop:
        break;
    }
    return Qt::transparent;
}

qreal tutorialLightOpacity(std::optional<ModelTutorialDemo> demo, qreal phase, bool reducedMotion)
{
    // An empty demo compares unequal to both, so it doesn't pulse.
    const bool pulse = demo == ModelTutorialDemo::usbHost || demo == ModelTutorialDemo::usbDevice;
    if (!pulse || reducedMotion) {
        return 1;
    }
    // Rises from 0 to 1 at mid-phase and falls back, then is eased: phase 0.25 gives s = 0.5 and
    // opacity 0.5. Both ends are 0, so the loop joins without a jump.
    const qreal s = 2 * std::min(phase, 1 - phase);
    return s * s * (3 - 2 * s);
}

// Maps the square's top left, top right and bottom left corners onto a, b and c. The fourth corner
// follows as b + c - a, since the mapping is affine.
QTransform tutorialLightTransform(QPointF a, QPointF b, QPointF c)
{
    const QPointF x = (b - a) / tutorialLightSide;
    const QPointF y = (c - a) / tutorialLightSide;
    return QTransform(x.x(), x.y(), y.x(), y.y(), a.x(), a.y());
}

TutorialWifiLight::TutorialWifiLight(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setWidth(tutorialLightSide);
    setHeight(tutorialLightSide);
    // Lets presses through to whatever lies beneath the light.
    setAcceptedMouseButtons(Qt::NoButton);
    setAntialiasing(true);
    connect(&_state, &TutorialWifiLightState::demoChanged, this, [this] {
        emit demoChanged();
        emit appearanceChanged();
        update();
    });
    const auto changed = [this] {
        emit appearanceChanged();
        update();
    };
    connect(&_state, &TutorialWifiLightState::phaseChanged, this, changed);
    connect(&_state, &TutorialWifiLightState::reducedMotionChanged, this, changed);
}

// The corners feed placement() alone and not the painted picture, so the setters need no update().
void TutorialWifiLight::setTopLeft(QPointF point)
{
    if (point != _a) {
        _a = point;
        emit placementChanged();
    }
}

void TutorialWifiLight::setTopRight(QPointF point)
{
    if (point != _b) {
        _b = point;
        emit placementChanged();
    }
}

void TutorialWifiLight::setBottomLeft(QPointF point)
{
    if (point != _c) {
        _c = point;
        emit placementChanged();
    }
}

QMatrix4x4 TutorialWifiLight::placement() const
{
    return QMatrix4x4(tutorialLightTransform(_a, _b, _c));
}

QColor TutorialWifiLight::color() const
{
    return tutorialLightColor(_state.demo(), _state.phase(), _state.reducedMotion());
}

qreal TutorialWifiLight::lightOpacity() const
{
    return tutorialLightOpacity(_state.demo(), _state.phase(), _state.reducedMotion());
}

const QImage& TutorialWifiLight::mask()
{
    static const QImage image = loadMask();
    return image;
}

const QImage& TutorialWifiLight::blurredMask()
{
    static const QImage image = [] {
        // Blurs a deep copy, because paint also needs the sharp mask.
        QImage copy = mask().copy();
        if (!copy.isNull()) {
            // The sigma is in the square's pixels; the mask has its own resolution.
            gaussianBlur(copy, blurSigma * copy.width() / tutorialLightSide);
        }
        return copy;
    }();
    return image;
}

void TutorialWifiLight::paint(QPainter* painter)
{
    const QColor light = color();
    const qreal opacity = lightOpacity();
    // Without a mask, a colour or any opacity there is nothing to see, so the tinting is skipped.
    if (mask().isNull() || light.alpha() == 0 || opacity <= 0) {
        return;
    }
    const QRectF square(0, 0, width(), height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->save();
    // Dims the blurred layer only; restore brings full painter opacity back for the sharp mask.
    // The pulse opacity is already in both tinted images.
    painter->setOpacity(blurOpacity);
    painter->drawImage(square, tinted(blurredMask(), light, opacity));
    painter->restore();
    painter->drawImage(square, tinted(mask(), light, opacity));
}

} // namespace vesk
