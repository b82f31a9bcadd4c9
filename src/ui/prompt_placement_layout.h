#pragma once
// Places its one child, a prompt card, beside a highlighted target by the prompt placement
// rule: the card is capped to the free side with the most room and centred on the target.

#include "ui/prompt_placement.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class PromptPlacementLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Both in this item's coordinates.
    Q_PROPERTY(QRectF safeArea READ safeArea WRITE setSafeArea NOTIFY placementChanged)
    Q_PROPERTY(QRectF target READ target WRITE setTarget NOTIFY placementChanged)
    Q_PROPERTY(QRectF region READ region NOTIFY placementChanged)

public:
    explicit PromptPlacementLayout(QQuickItem* parent = nullptr);

    QRectF safeArea() const { return _safeArea; }
    void setSafeArea(const QRectF& area);
    QRectF target() const { return _placement.target; }
    void setTarget(const QRectF& target);
    QRectF region() const { return _placement.region; }

signals:
    void placementChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void updatePolish() override;

private:
    void replace(PromptPlacement placement);
    QQuickItem* card() const;

    QRectF _safeArea;
    PromptPlacement _placement;
};

} // namespace vesk
