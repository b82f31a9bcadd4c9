#pragma once
// A Material icon from the packed SVG set, drawn through Qt SVG in one colour. An icon that
// is not packed (no asset cache at build time) draws nothing and says so once in the log.

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class MaterialIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(bool available READ available NOTIFY nameChanged)

public:
    explicit MaterialIcon(QQuickItem* parent = nullptr);

    QString name() const { return _name; }
    void setName(const QString& name);
    QColor color() const { return _color; }
    void setColor(const QColor& color);
    bool available() const;

    static QString resourcePath(const QString& name);
    // Draws the packed icon `name` into `target` in one colour; nothing when it is not packed.
    static void paintIcon(QPainter* painter, const QString& name, const QRectF& target,
                          const QColor& color, qreal devicePixelRatio);

    void paint(QPainter* painter) override;

signals:
    void nameChanged();
    void colorChanged();

private:
    QString _name;
    QColor _color = Qt::black;
};

} // namespace vesk
