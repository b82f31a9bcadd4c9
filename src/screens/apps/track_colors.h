#pragma once
// The four track colours of the app painters and legends, and the text colours that stand on
// them, in one place for QML and C++.

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <cstdint>

class QQmlEngine;
class QJSEngine;

namespace vesk {

inline constexpr std::array<QRgb, 4> cvTrackColors{0xFF71E3E3, 0xFFFFAB71, 0xFFE33770, 0xFF183353};

// Colour of track `index` (any integer, taken modulo 4).
QColor trackColor(int64_t index);
// Colour of CV output n (1 to 8): CV 1/2, 3/4, 5/6 and 7/8 share one.
QColor outputColor(int64_t output);
// Text on an output's colour: dark for CV 1 to 6, white for 7 and 8.
QColor outputTextColor(int64_t output);
// WCAG relative luminance of an opaque colour, 0 (black) to 1 (white).
double relativeLuminance(const QColor& colour);
// Black above a luminance of 0.179, else white.
QColor labelTextColor(const QColor& background);

class TrackColors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static TrackColors* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE static QColor track(int index) { return trackColor(index); }
    Q_INVOKABLE static QColor output(int n) { return outputColor(n); }
    Q_INVOKABLE static QColor outputText(int n) { return outputTextColor(n); }
    Q_INVOKABLE static QColor labelText(const QColor& background)
    {
        return labelTextColor(background);
    }
    // `colour` at `opacity` over an opaque `base`.
    Q_INVOKABLE static QColor blend(const QColor& colour, qreal opacity, const QColor& base);

private:
    TrackColors() = default;
};

} // namespace vesk
