#pragma once
// The overlay plan as a list model for the view's Repeater. Rows are matched by key across
// plans, so an overlay that stays keeps its item (and its animations) while others come and go.

#include "screens/model/overlay_plan.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vesk {

class OverlayPlanModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The view state owns its overlay plan")

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        KindRole,
        XRole,
        YRole,
        WidthRole,
        HeightRole,
        TextRole,
        AccessibleNameRole,
        ControlRole,
        PointsRole,
        ValueRole,
        ActiveRole,
        // The learn markers' pulsing opacity; 1 for other rows.
        JackOpacityRole,
    };

    explicit OverlayPlanModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<OverlayItem>& items() const { return _items; }
    void setItems(std::vector<OverlayItem> items);
    void setJackOpacity(double opacity);

private:
    std::vector<OverlayItem> _items;
    double _jackOpacity = 1;
};

} // namespace vesk
