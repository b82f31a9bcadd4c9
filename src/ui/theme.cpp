/*
 * Builds the shared theme object: it registers the packed fonts, picks the font family and fills
 * the style table that the header's getters read by index. The animation lengths are not stored
 * but worked out at each call from the reduced-motion setting, whose changes the theme passes on
 * as its own signal.
 */
#include "ui/theme.h"

#include "platform/motion/reduced_motion.h"

#include <QDir>
#include <QFontDatabase>
#include <QJSEngine>
#include <QLoggingCategory>

namespace vesk {

namespace {

Q_LOGGING_CATEGORY(lcTheme, "vesk.theme")

constexpr const char* fontResourceDir = ":/vesk/assets/fonts";

// The packed faces name each weight as a family of its own ("Jost Medium"); a style asks for
// that face first, so the weight is drawn as designed instead of emboldened.
QString faceFamily(const QString& family, QFont::Weight weight)
{
    const QString face = weight == QFont::Medium     ? family + QStringLiteral(" Medium")
                         : weight == QFont::DemiBold ? family + QStringLiteral(" SemiBold")
                                                     : family;
    // Falls back to the plain family when the weight has no face of its own, as with a system
    // font; style() still sets the weight on the font.
    return QFontDatabase::hasFamily(face) ? face : family;
}

TextStyle style(const QString& family, int size, QFont::Weight weight, qreal lineHeight)
{
    TextStyle s;
    s.font = QFont(faceFamily(family, weight));
    s.font.setPixelSize(size);
    s.font.setWeight(weight);
    // Set explicitly so that a control style's capitalisation does not reach our labels.
    s.font.setCapitalization(QFont::MixedCase);
    s.lineHeight = lineHeight;
    return s;
}

} // namespace

bool Theme::loadBrandFont()
{
    // The static initialiser runs once, so later calls return the first result without registering
    // the files again.
    static const bool loaded = [] {
        bool any = false;
        const QDir dir(QString::fromLatin1(fontResourceDir));
        for (const QString& name : dir.entryList(QDir::Files)) {
            const int id = QFontDatabase::addApplicationFont(dir.filePath(name));
            if (id < 0) {
                qCWarning(lcTheme) << "font file not loaded:" << name;
                continue;
            }
            // Success needs a file that provides the plain brand family itself; a file offering
            // just a weight-named family is registered but does not count.
            if (QFontDatabase::applicationFontFamilies(id).contains(QLatin1String(brandFamily))) {
                any = true;
            }
        }
        return any;
    }();
    return loaded;
}

QList<QColor> Theme::cvPalette()
{
    return {QColor::fromRgba(0xFF71E3E3), QColor::fromRgba(0xFFFFAB71),
            QColor::fromRgba(0xFFE33770), QColor::fromRgba(0xFF183353)};
}

int Theme::stageMoveDuration()
{
    return ReducedMotion::instance()->reduced() ? 0 : stageMoveMs;
}

int Theme::shortDuration()
{
    return ReducedMotion::instance()->reduced() ? 0 : shortMs;
}

int Theme::colorChangeDuration()
{
    return ReducedMotion::instance()->reduced() ? 0 : colorChangeMs;
}

Theme::Theme()
{
    // The durations are computed on read, so QML bindings learn of a new value, such as 760
    // turning to 0, through this signal alone.
    connect(ReducedMotion::instance(), &ReducedMotion::reducedChanged, this, &Theme::motionChanged);
    // Must come before the styles are built, because faceFamily() looks up the weight faces in the
    // font database.
    _brandFontLoaded = loadBrandFont();
    if (_brandFontLoaded) {
        _fontFamily = QString::fromLatin1(brandFamily);
    } else {
        _fontFamily = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        qCWarning(lcTheme) << "Jost font missing from the resources; using" << _fontFamily;
    }
    const QString& f = _fontFamily;
    // The positions are fixed by the getters in the header, and entry 6 also serves as the
    // application font; reordering here would swap styles without any compile error.
    _styles[0] = style(f, 26, QFont::DemiBold, 1.2);
    _styles[1] = style(f, 19, QFont::DemiBold, 1.3);
    _styles[2] = style(f, 17, QFont::DemiBold, 0);
    _styles[3] = style(f, 15, QFont::DemiBold, 0);
    _styles[4] = style(f, 16, QFont::Normal, 1.4);
    _styles[5] = style(f, 16, QFont::Normal, 1.4);
    _styles[6] = style(f, 15, QFont::Normal, 1.4);
    _styles[7] = style(f, 15, QFont::Medium, 0);
    _styles[8] = style(f, 15, QFont::Medium, 0);
    _styles[9] = style(f, 15, QFont::Medium, 0);
}

Theme* Theme::instance()
{
    static Theme* const theme = new Theme();
    return theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*)
{
    Theme* theme = instance();
    // The object is shared and lives until the process ends, so the QML engine must not take
    // ownership and delete it.
    QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
    return theme;
}

} // namespace vesk
