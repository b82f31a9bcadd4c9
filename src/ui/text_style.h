#pragma once
// One text style of the theme: the font and the line height as a multiple of the font size
// (0 for the font's own line spacing).

#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vesk {

struct TextStyle {
    Q_GADGET
    QML_VALUE_TYPE(textStyle)
    QML_UNCREATABLE("text styles come from the theme")
    Q_PROPERTY(QFont font MEMBER font CONSTANT)
    Q_PROPERTY(qreal lineHeight MEMBER lineHeight CONSTANT)
    Q_PROPERTY(int pixelSize READ pixelSize CONSTANT)
    Q_PROPERTY(int weight READ weight CONSTANT)
    // Distance between baselines in pixels; 0 for the font's own.
    Q_PROPERTY(qreal lineSpacing READ lineSpacing CONSTANT)

public:
    QFont font;
    qreal lineHeight = 0;

    int pixelSize() const { return font.pixelSize(); }
    int weight() const { return font.weight(); }
    qreal lineSpacing() const { return lineHeight * font.pixelSize(); }
    // The same style at another size, its line height still the same multiple of the size. A
    // text sized apart from its style takes this: setting font.pixelSize on a themed text would
    // drop the style's face.
    Q_INVOKABLE vesk::TextStyle resized(int pixelSize) const
    {
        TextStyle s = *this;
        s.font.setPixelSize(pixelSize);
        return s;
    }
    bool operator==(const TextStyle&) const = default;
};

} // namespace vesk
