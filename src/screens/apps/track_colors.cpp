/*
 * Chooses colours by arithmetic: a number picks from a palette of four, and text colours follow
 * the output number or the background's luminance.
 */
#include "screens/apps/track_colors.h"

#include <QQmlEngine>

#include <cmath>

namespace vesk {

QColor trackColor(int64_t index)
{
    // % keeps the sign of the index, so the second step lifts negatives: −1 stays −1, then becomes
    // 3.
    const int64_t i = ((index % 4) + 4) % 4;
    return QColor::fromRgba(cvTrackColors[static_cast<size_t>(i)]);
}

QColor outputColor(int64_t output)
{
    // Integer division makes the pairs: 7 and 8 both give 3.
    return trackColor((output - 1) / 2);
}

QColor outputTextColor(int64_t output)
{
    return output <= 6 ? QColor::fromRgba(0xFF181E25) : QColor(Qt::white);
}

double relativeLuminance(const QColor& colour)
{
    const auto linear = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

QColor labelTextColor(const QColor& background)
{
    return relativeLuminance(background) > 0.179 ? QColor(Qt::black) : QColor(Qt::white);
}

TrackColors* TrackColors::create(QQmlEngine*, QJSEngine*)
{
    return new TrackColors;
}

QColor TrackColors::blend(const QColor& colour, qreal opacity, const QColor& base)
{
    // The colour's own alpha counts too: 0.5 at opacity 0.5 mixes in a quarter.
    const qreal a = std::clamp(opacity * colour.alphaF(), 0.0, 1.0);
    return QColor::fromRgbF(colour.redF() * a + base.redF() * (1 - a),
                            colour.greenF() * a + base.greenF() * (1 - a),
                            colour.blueF() * a + base.blueF() * (1 - a));
}

} // namespace vesk
