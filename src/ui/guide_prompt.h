#pragma once
// The decisions behind the guide prompt views: the tutorial step's main label, the keys that
// dismiss or page, the pager barrier's texts and the card placement, for QML to bind to.

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vesk {

struct TutorialLabelFlags {
    bool anchored = false;
    bool actionDone = false;
    bool isLast = false;
};

// "Start" for a dialog step, else "Finish", "Continue" or "Next"; a given label wins.
QString tutorialMainLabel(TutorialLabelFlags flags, const std::optional<QString>& nextLabel);

class GuidePrompts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal pagerCardWidth READ pagerCardWidth CONSTANT)
    Q_PROPERTY(qreal pagerMargin READ pagerMargin CONSTANT)

public:
    static GuidePrompts* create(QQmlEngine*, QJSEngine*);

    static qreal pagerCardWidth() { return 460; }
    static qreal pagerMargin() { return 12; }

    // `nextLabel` is undefined or null when not given.
    Q_INVOKABLE static QString mainLabel(bool anchored, bool actionDone, bool isLast,
                                         const QVariant& nextLabel);
    // Escape without modifiers (the keypad flag aside); held repeats count as well.
    Q_INVOKABLE static bool isDismissKey(int key, int modifiers);

    Q_INVOKABLE static int pagerPreviousPage(int page);
    Q_INVOKABLE static int pagerNextPage(int page);
    Q_INVOKABLE static QString pagerBarrierLabel(int page);
    Q_INVOKABLE static QString pagerBarrierHint(int page);
    // Page 0 lets the screen show through the barrier; the artwork pages hide it.
    Q_INVOKABLE static bool pagerBarrierOpaque(int page);

    Q_INVOKABLE static QRectF chooseRegion(const QRectF& safe, const QRectF& target);
    Q_INVOKABLE static QSizeF maxCardSize(const QRectF& target, const QRectF& region);
    Q_INVOKABLE static QPointF cardPosition(const QRectF& target, const QRectF& region,
                                            const QSizeF& cardSize);

private:
    GuidePrompts() = default;
};

} // namespace vesk
