#pragma once
// The application's look in one place: colours, cards, buttons and the ten text styles, all in
// the Jost font. Built once on first use and shared by every screen.

#include "ui/text_style.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vesk {

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    // For the application window: the body font, never capitalised by a control style.
    Q_PROPERTY(QFont applicationFont READ applicationFont CONSTANT)
    Q_PROPERTY(bool brandFontLoaded READ brandFontLoaded CONSTANT)

    // Colour scheme (light), from the seed colour and the surface colour.
    Q_PROPERTY(QColor seed READ seed CONSTANT)
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor onPrimary READ onPrimary CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor onSurface READ onSurface CONSTANT)
    Q_PROPERTY(QColor onSurfaceVariant READ onSurfaceVariant CONSTANT)
    Q_PROPERTY(QColor outline READ outline CONSTANT)
    Q_PROPERTY(QColor dialogSurface READ dialogSurface CONSTANT)
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor appBarBackground READ background CONSTANT)
    Q_PROPERTY(QColor appBarForeground READ appBarForeground CONSTANT)
    Q_PROPERTY(QColor deleteRed READ deleteRed CONSTANT)
    Q_PROPERTY(QColor disconnectColor READ deleteRed CONSTANT)
    // Error lines on the page (the connection message, the panel's error).
    Q_PROPERTY(QColor errorText READ errorText CONSTANT)
    // The label of a toolbar action that cannot be pressed now: lighter than an enabled one,
    // still 4.5 : 1 on the background.
    Q_PROPERTY(QColor disabledLabel READ disabledLabel CONSTANT)
    Q_PROPERTY(QColor snackBarBackground READ snackBarBackground CONSTANT)
    Q_PROPERTY(QColor onSnackBar READ onSnackBar CONSTANT)
    // The CV palette; the busy indicator's dots take its first three colours.
    Q_PROPERTY(QList<QColor> cvPalette READ cvPalette CONSTANT)

    // Animation lengths in ms, 0 while motion is reduced: the 3D stage and brand moving between
    // the connected and the chooser layout, short folds and fades, colour changes.
    Q_PROPERTY(int stageMoveDuration READ stageMoveDuration NOTIFY motionChanged)
    Q_PROPERTY(int shortDuration READ shortDuration NOTIFY motionChanged)
    Q_PROPERTY(int colorChangeDuration READ colorChangeDuration NOTIFY motionChanged)

    // Cards.
    Q_PROPERTY(QColor cardColor READ background CONSTANT)
    Q_PROPERTY(QColor cardShadowColor READ cardShadowColor CONSTANT)
    Q_PROPERTY(int cardElevation READ cardElevation CONSTANT)
    Q_PROPERTY(qreal cardRadius READ cardRadius CONSTANT)
    Q_PROPERTY(QColor cardBorderColor READ cardBorderColor CONSTANT)
    Q_PROPERTY(qreal cardBorderWidth READ cardBorderWidth CONSTANT)
    Q_PROPERTY(qreal cardBottomMargin READ cardBottomMargin CONSTANT)

    // Outlined and menu buttons (filled buttons: ActionButtonStyle).
    Q_PROPERTY(QColor outlinedButtonForeground READ appBarForeground CONSTANT)
    Q_PROPERTY(qreal outlinedButtonRadius READ outlinedButtonRadius CONSTANT)
    Q_PROPERTY(qreal menuButtonMinimumHeight READ menuButtonMinimumHeight CONSTANT)

    // The ten text styles, largest first.
    Q_PROPERTY(vesk::TextStyle headlineSmall READ headlineSmall CONSTANT)
    Q_PROPERTY(vesk::TextStyle titleLarge READ titleLarge CONSTANT)
    Q_PROPERTY(vesk::TextStyle titleMedium READ titleMedium CONSTANT)
    Q_PROPERTY(vesk::TextStyle titleSmall READ titleSmall CONSTANT)
    Q_PROPERTY(vesk::TextStyle bodyLarge READ bodyLarge CONSTANT)
    Q_PROPERTY(vesk::TextStyle bodyMedium READ bodyMedium CONSTANT)
    Q_PROPERTY(vesk::TextStyle bodySmall READ bodySmall CONSTANT)
    Q_PROPERTY(vesk::TextStyle labelLarge READ labelLarge CONSTANT)
    Q_PROPERTY(vesk::TextStyle labelMedium READ labelMedium CONSTANT)
    Q_PROPERTY(vesk::TextStyle labelSmall READ labelSmall CONSTANT)

public:
    static constexpr const char* brandFamily = "Jost";

    static Theme* instance();
    static Theme* create(QQmlEngine*, QJSEngine*);

    QString fontFamily() const { return _fontFamily; }
    bool brandFontLoaded() const { return _brandFontLoaded; }
    QFont applicationFont() const { return _styles[6].font; }

    static QColor seed() { return QColor::fromRgba(0xFF555B60); }
    static QColor primary() { return seed(); }
    static QColor onPrimary() { return QColor::fromRgba(0xFFFFFFFF); }
    static QColor surface() { return QColor::fromRgba(0xFFEDEDED); }
    static QColor onSurface() { return QColor::fromRgba(0xFF292C2E); }
    static QColor onSurfaceVariant() { return QColor::fromRgba(0xFF5A5F64); }
    static QColor outline() { return QColor::fromRgba(0xFFB9B9B9); }
    static QColor dialogSurface() { return QColor::fromRgba(0xFFF6F6F6); }
    static QColor background() { return QColor::fromRgba(0xFFEDEDED); }
    static QColor appBarForeground() { return QColor::fromRgba(0xFF292C2E); }
    static QColor deleteRed() { return QColor::fromRgba(0xFFB3261E); }
    static QColor errorText() { return QColor::fromRgba(0xFFA43838); }
    static QColor disabledLabel() { return QColor::fromRgba(0xFF676A6D); }
    static QColor snackBarBackground() { return QColor::fromRgba(0xFF313033); }
    static QColor onSnackBar() { return QColor::fromRgba(0xFFF4EFF4); }
    static QList<QColor> cvPalette();

    static constexpr int stageMoveMs = 760;
    static constexpr int shortMs = 180;
    static constexpr int colorChangeMs = 200;
    static int stageMoveDuration();
    static int shortDuration();
    static int colorChangeDuration();

    static QColor cardShadowColor() { return QColor::fromRgba(0xFFB9B9B9); }
    static int cardElevation() { return 3; }
    static qreal cardRadius() { return 14; }
    static QColor cardBorderColor() { return QColor::fromRgba(0xFFFAFAFA); }
    static qreal cardBorderWidth() { return 1; }
    static qreal cardBottomMargin() { return 16; }

    static qreal outlinedButtonRadius() { return 10; }
    static qreal menuButtonMinimumHeight() { return 48; }

    TextStyle headlineSmall() const { return _styles[0]; }
    TextStyle titleLarge() const { return _styles[1]; }
    TextStyle titleMedium() const { return _styles[2]; }
    TextStyle titleSmall() const { return _styles[3]; }
    TextStyle bodyLarge() const { return _styles[4]; }
    TextStyle bodyMedium() const { return _styles[5]; }
    TextStyle bodySmall() const { return _styles[6]; }
    TextStyle labelLarge() const { return _styles[7]; }
    TextStyle labelMedium() const { return _styles[8]; }
    TextStyle labelSmall() const { return _styles[9]; }

    // Loads the packed Jost faces into the font database; returns whether any loaded.
    static bool loadBrandFont();

signals:
    void motionChanged();

private:
    Theme();

    QString _fontFamily;
    bool _brandFontLoaded = false;
    TextStyle _styles[10];
};

} // namespace vesk
