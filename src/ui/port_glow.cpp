/*
 * Paints a rounded outline with a soft glow beneath it, and supplies the Gaussian blur the glow is
 * made with. paint strokes the path into a transparent off-screen image, blurs that image in a
 * horizontal and a vertical pass, then draws it under a sharp stroke of the same path. The
 * property setters only store, notify and request a repaint, so the glow image is built anew in
 * each paint that has an area.
 */
#include "ui/port_glow.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <algorithm>
#include <vector>

namespace vesk {

namespace {

// Samples the bell curve out to three sigma on either side: sigma 4 gives radius 12 and 25
// weights. Sigma must be above zero because it is divided by; gaussianBlur returns early
// otherwise.
std::vector<float> gaussianKernel(qreal sigma)
{
    const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    std::vector<float> kernel(2 * radius + 1);
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const float v = static_cast<float>(std::exp(-(i * i) / (2 * sigma * sigma)));
        kernel[i + radius] = v;
        sum += v;
    }
    // The weights are scaled to add up to 1, so that an evenly filled area keeps its brightness.
    for (float& v : kernel) {
        v /= sum;
    }
    return kernel;
}

// One pass along rows (horizontal) or columns; pixels outside the image count as transparent.
void blurPass(QImage& image, const std::vector<float>& kernel, bool horizontal)
{
    const int w = image.width();
    const int h = image.height();
    const int radius = static_cast<int>(kernel.size() / 2);
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    // Each line is copied before it is written back, or pixels already blurred would feed into the
    // sums of their neighbours.
    std::vector<float> line(static_cast<size_t>(length) * 4);
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < length; ++i) {
            const QRgb p = horizontal ? reinterpret_cast<const QRgb*>(image.constScanLine(l))[i]
                                      : reinterpret_cast<const QRgb*>(image.constScanLine(i))[l];
            line[i * 4 + 0] = qAlpha(p);
            line[i * 4 + 1] = qRed(p);
            line[i * 4 + 2] = qGreen(p);
            line[i * 4 + 3] = qBlue(p);
        }
        for (int i = 0; i < length; ++i) {
            float acc[4] = {0, 0, 0, 0};
            for (int k = -radius; k <= radius; ++k) {
                const int j = i + k;
                if (j < 0 || j >= length) {
                    // The remaining weights are not scaled up to make good for the skipped ones,
                    // so the result fades towards the image's edges.
                    continue;
                }
                const float weight = kernel[k + radius];
                for (int c = 0; c < 4; ++c) {
                    acc[c] += weight * line[j * 4 + c];
                }
            }
            auto clampByte = [](float v) { return std::clamp(static_cast<int>(v + 0.5f), 0, 255); };
            const int a = clampByte(acc[0]);
            // A premultiplied channel may not exceed its alpha, so each one is capped after
            // rounding.
            const QRgb out = qRgba(std::min(clampByte(acc[1]), a), std::min(clampByte(acc[2]), a),
                                   std::min(clampByte(acc[3]), a), a);
            if (horizontal) {
                reinterpret_cast<QRgb*>(image.scanLine(l))[i] = out;
            } else {
                reinterpret_cast<QRgb*>(image.scanLine(i))[l] = out;
            }
        }
    }
}

} // namespace

void gaussianBlur(QImage& image, qreal sigma)
{
    if (sigma <= 0 || image.isNull()) {
        return;
    }
    // blurPass reads scan lines as 32-bit pixels, so other formats are converted first. With
    // premultiplied colour, transparent pixels add no tint to the average.
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // A Gaussian splits into a row pass and a column pass with the same result but for rounding:
    // at sigma 4 that is 25 + 25 weights per pixel instead of 625.
    const auto kernel = gaussianKernel(sigma);
    blurPass(image, kernel, true);
    blurPass(image, kernel, false);
}

PortGlow::PortGlow(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void PortGlow::setColor(const QColor& color)
{
    if (_color == color) {
        return;
    }
    _color = color;
    emit colorChanged();
    update();
}

void PortGlow::setRadius(qreal radius)
{
    // NaN means unset and never equals itself, so without the first test every reset of an unset
    // radius would notify and repaint.
    if ((std::isnan(radius) && std::isnan(_radius)) || radius == _radius) {
        return;
    }
    _radius = radius;
    emit radiusChanged();
    update();
}

qreal PortGlow::effectiveRadius(qreal radius, qreal width, qreal height)
{
    // An unset radius on a 100 by 40 area becomes 20, which rounds the short ends fully.
    return std::isnan(radius) ? std::min(width, height) / 2 : radius;
}

void PortGlow::paint(QPainter* painter)
{
    const qreal w = width();
    const qreal h = height();
    if (w <= 0 || h <= 0) {
        return;
    }
    // The inset of 1.25 is half the outline's width of 2.5, so the sharp stroke ends exactly at
    // the item's edge.
    const QRectF outline = QRectF(0, 0, w, h).adjusted(inset, inset, -inset, -inset);
    const qreal r = effectiveRadius(_radius, w, h);
    QPainterPath path;
    path.addRoundedRect(outline, r, r);

    // The glow is blurred in device pixels, so the blur looks the same at any scale.
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // A side that rounds to 0 device pixels would make a null image that cannot be painted on,
    // hence the minimum of 1.
    QImage glow(QSize(std::max(1, qRound(w * scale)), std::max(1, qRound(h * scale))),
                QImage::Format_ARGB32_Premultiplied);
    glow.fill(Qt::transparent);
    {
        // This painter's scope ends before the blur, so it is finished with the image when the
        // pixels are rewritten.
        QPainter gp(&glow);
        gp.setRenderHint(QPainter::Antialiasing);
        gp.scale(scale, scale);
        QColor c = glowColor();
        c.setAlphaF(static_cast<float>(glowOpacity));
        gp.setPen(QPen(c, glowWidth));
        gp.setBrush(Qt::NoBrush);
        gp.drawPath(path);
    }
    // Sigma is given in item units: at scale 2 it becomes 8 device pixels.
    gaussianBlur(glow, glowSigma * scale);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->drawImage(QRectF(0, 0, w, h), glow);
    painter->setPen(QPen(_color, outlineWidth));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
    painter->restore();
}

} // namespace vesk
