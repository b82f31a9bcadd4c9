/*
 * Draws a named SVG from the resources in a single colour. The item's setters store the name and
 * colour and request a repaint, and paint() passes them to the static paintIcon(), which other
 * items can call without creating a MaterialIcon. The SVG is loaded and rendered anew on each
 * call.
 */
#include "ui/material_icon.h"

#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QQuickWindow>
#include <QSet>
#include <QSvgRenderer>

namespace vesk {

namespace {
Q_LOGGING_CATEGORY(lcIcons, "vesk.icons")
}

MaterialIcon::MaterialIcon(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitSize(24, 24);
}

QString MaterialIcon::resourcePath(const QString& name)
{
    return QStringLiteral(":/vesk/assets/icons/") + name + QStringLiteral(".svg");
}

void MaterialIcon::setName(const QString& name)
{
    if (_name == name) {
        return;
    }
    _name = name;
    // available() looks at _name, so the new name must be stored first. The set of reported names
    // is shared by all icons, so one missing name used in many places logs once.
    if (!name.isEmpty() && !available()) {
        static QSet<QString> reported;
        if (!reported.contains(name)) {
            reported.insert(name);
            qCWarning(lcIcons) << "icon not packed into the resources:" << name;
        }
    }
    emit nameChanged();
    update();
}

void MaterialIcon::setColor(const QColor& color)
{
    if (_color == color) {
        return;
    }
    _color = color;
    emit colorChanged();
    update();
}

bool MaterialIcon::available() const
{
    return !_name.isEmpty() && QFile::exists(resourcePath(_name));
}

void MaterialIcon::paintIcon(QPainter* painter, const QString& name, const QRectF& target,
                             const QColor& color, qreal devicePixelRatio)
{
    if (target.width() <= 0 || target.height() <= 0 || name.isEmpty() ||
        !QFile::exists(resourcePath(name))) {
        return;
    }
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid()) {
        return;
    }
    // The icon set is drawn in black; its shape is kept as a mask and filled with the colour.
    QImage image(QSize(qRound(target.width() * devicePixelRatio),
                       qRound(target.height() * devicePixelRatio)),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and leftovers would show up as part of the mask.
    image.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn.
        QPainter ip(&image);
        ip.setRenderHint(QPainter::Antialiasing);
        renderer.render(&ip, QRectF(QPointF(0, 0), image.size()));
        // SourceIn keeps the alpha already drawn and replaces the colour, so a half-covered edge
        // pixel becomes the new colour at half strength.
        ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ip.fillRect(image.rect(), color);
    }
    // The image is in device pixels and is fitted back into the target: 24 x 24 at ratio 2 is
    // rendered as 48 x 48.
    painter->drawImage(target, image);
}

void MaterialIcon::paint(QPainter* painter)
{
    if (!available()) {
        return;
    }
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    paintIcon(painter, _name, QRectF(0, 0, width(), height()), _color, scale);
}

} // namespace vesk
