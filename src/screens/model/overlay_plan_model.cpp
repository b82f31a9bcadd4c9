/*
 * Serves the overlay items as list rows and turns each new plan into row removals, inserts and
 * in-place updates, so a view can keep the delegates of keys that stay. setItems replaces the
 * stored rows and setJackOpacity the one animated value; data() reads both back by role. The pulse
 * is held beside the items, not in them, so it plays no part when two plans are compared.
 */
#include "screens/model/overlay_plan_model.h"

#include <QVariantList>

#include <algorithm>

namespace vesk {

OverlayPlanModel::OverlayPlanModel(QObject* parent) : QAbstractListModel(parent) {}

int OverlayPlanModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row of this flat list, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(_items.size());
}

QVariant OverlayPlanModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
        return {};
    }
    const OverlayItem& item = _items[static_cast<std::size_t>(index.row())];
    switch (role) {
    case KeyRole:
        return item.key;
    case KindRole:
        return static_cast<int>(item.kind);
    case XRole:
        return item.rect.x();
    case YRole:
        return item.rect.y();
    case WidthRole:
        return item.rect.width();
    case HeightRole:
        return item.rect.height();
    case TextRole:
        return item.text;
    case AccessibleNameRole:
        return item.accessibleName;
    case ControlRole:
        // -1 stands for "no control", as the role is a plain int.
        return item.control ? static_cast<int>(*item.control) : -1;
    case PointsRole: {
        QVariantList points;
        for (QPointF p : item.points) {
            points.append(p);
        }
        return points;
    }
    case ValueRole:
        return item.value;
    case ActiveRole:
        return item.active;
    case JackOpacityRole:
        // The pulse is mixed in on reading; items of another kind report a constant 1.
        return item.kind == OverlayKind::LearnMarker ? _jackOpacity : 1.0;
    default:
        return {};
    }
}

QHash<int, QByteArray> OverlayPlanModel::roleNames() const
{
    return {{KeyRole, "key"},
            {KindRole, "kind"},
            {XRole, "itemX"},
            {YRole, "itemY"},
            {WidthRole, "itemWidth"},
            {HeightRole, "itemHeight"},
            {TextRole, "text"},
            {AccessibleNameRole, "accessibleName"},
            {ControlRole, "control"},
            {PointsRole, "points"},
            {ValueRole, "value"},
            {ActiveRole, "active"},
            {JackOpacityRole, "jackOpacity"}};
}

void OverlayPlanModel::setJackOpacity(double opacity)
{
    if (opacity == _jackOpacity) {
        return;
    }
    _jackOpacity = opacity;
    for (int row = 0; row < rowCount(); ++row) {
        if (_items[static_cast<std::size_t>(row)].kind == OverlayKind::LearnMarker) {
            // Names the one role that changed, so views need not read the rest of the row again on
            // every pulse.
            emit dataChanged(index(row), index(row), {JackOpacityRole});
        }
    }
}

// Example: going from keys a, b, c to a, c, d removes b, matches a and c at rows 0 and 1, and
// inserts d at row 2.
void OverlayPlanModel::setItems(std::vector<OverlayItem> items)
{
    // Rows whose key is gone leave first; the plan keeps one stacking order, so the rows that
    // stay are in the new order and the new ones slot in between.
    for (int row = rowCount() - 1; row >= 0; --row) {
        // Runs from the last row up, so a removal doesn't shift the rows still to be checked.
        const QString& key = _items[static_cast<std::size_t>(row)].key;
        const bool kept = std::any_of(items.begin(), items.end(),
                                      [&](const OverlayItem& item) { return item.key == key; });
        if (!kept) {
            beginRemoveRows({}, row, row);
            _items.erase(_items.begin() + row);
            endRemoveRows();
        }
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int row = static_cast<int>(i);
        if (i < _items.size() && _items[i].key == items[i].key) {
            // An equal item emits nothing; a changed one is reported without a role list, which
            // means all roles.
            if (!(_items[i] == items[i])) {
                _items[i] = items[i];
                emit dataChanged(index(row), index(row));
            }
            continue;
        }
        // Every row before i already matches the new plan, so only the rows from i on can hold
        // this key. Going from a, b to b, a finds b at row 1 while filling row 0.
        const auto later =
            std::find_if(_items.begin() + static_cast<std::ptrdiff_t>(i), _items.end(),
                         [&](const OverlayItem& item) { return item.key == items[i].key; });
        if (later != _items.end()) {
            // The same keys in another order: start over.
            beginResetModel();
            _items = std::move(items);
            endResetModel();
            return;
        }
        // The first i rows are in place by now, so i is at most the row count and a valid insert
        // position.
        beginInsertRows({}, row, row);
        _items.insert(_items.begin() + static_cast<std::ptrdiff_t>(i), items[i]);
        endInsertRows();
    }
}

} // namespace vesk
