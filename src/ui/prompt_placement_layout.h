#pragma once
// Places its one child, a prompt card, beside a highlighted target by the prompt placement
// rule: the card is capped to the free side with the most room and centred on the target,
// never narrower than its actions on one line, and off the rectangles it must keep clear.

#include "ui/prompt_placement.h"

#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class PromptPlacementLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Both in this item's coordinates.
    Q_PROPERTY(QRectF safeArea READ safeArea WRITE setSafeArea NOTIFY placementChanged)
    Q_PROPERTY(QRectF target READ target WRITE setTarget NOTIFY placementChanged)
    // The card's width with its actions on one line.
    Q_PROPERTY(qreal minimumCardWidth READ minimumCardWidth WRITE setMinimumCardWidth NOTIFY
                   placementChanged)
    // Rectangles (in this item's coordinates) the card must not cover besides the target.
    Q_PROPERTY(QVariantList keepClear READ keepClear WRITE setKeepClear NOTIFY placementChanged)
    Q_PROPERTY(QRectF region READ region NOTIFY placementChanged)

public:
    explicit PromptPlacementLayout(QQuickItem* parent = nullptr);

    QRectF safeArea() const { return _safeArea; }
    void setSafeArea(const QRectF& area);
    QRectF target() const { return _placement.target; }
    void setTarget(const QRectF& target);
    qreal minimumCardWidth() const { return _needs.minWidth; }
    void setMinimumCardWidth(qreal width);
    QVariantList keepClear() const;
    void setKeepClear(const QVariantList& rects);
    QRectF region() const { return _placement.region; }

signals:
    void placementChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void updatePolish() override;

private:
    // Chooses the region again after an input changed.
    void place(const QRectF& target);
    QQuickItem* card() const;

    QRectF _safeArea;
    PromptNeeds _needs;
    PromptPlacement _placement;
};

} // namespace vesk
