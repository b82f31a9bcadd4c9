/*
 * Joins the local boxes of the loaded parts into one scene box, reading the parts by property and
 * method name through Qt's meta-objects. Each part's corners are mapped into the scene and folded
 * into a running union. One part that cannot be measured or mapped voids the whole result, so a
 * caller never sees a partial box.
 */
#include "screens/model/loader_bounds.h"

#include <QMetaProperty>

#include <algorithm>
#include <limits>

namespace vesk {

namespace {

// The `minimum` and `maximum` of a bounds gadget (QQuick3DBounds3) held in a property.
std::optional<SceneBox> boundsOf(const QObject& object)
{
    const QVariant bounds = object.property("bounds");
    const QMetaObject* meta = bounds.metaType().metaObject();
    // An object without a `bounds` property gives an invalid variant, which has no meta-object.
    if (!meta) {
        return std::nullopt;
    }
    const auto read = [&](const char* name) {
        const int index = meta->indexOfProperty(name);
        // A missing corner reads as the zero vector, so a gadget with neither corner looks
        // unmeasured to `includePart`.
        return index < 0
                   ? QVector3D()
                   : meta->property(index).readOnGadget(bounds.constData()).value<QVector3D>();
    };
    return SceneBox{read("minimum"), read("maximum")};
}

void include(std::optional<SceneBox>& box, QVector3D point)
{
    // Starting from the first point keeps the origin out of the box unless a part reaches it.
    if (!box) {
        box = SceneBox{point, point};
    }
    box->minimum =
        QVector3D(std::min(box->minimum.x(), point.x()), std::min(box->minimum.y(), point.y()),
                  std::min(box->minimum.z(), point.z()));
    box->maximum =
        QVector3D(std::max(box->maximum.x(), point.x()), std::max(box->maximum.y(), point.y()),
                  std::max(box->maximum.z(), point.z()));
}

// Grows the box by the part's local box, mapped into the scene by its corners; false when the
// part is not measured yet or cannot map.
bool includePart(std::optional<SceneBox>& box, QObject* part)
{
    const auto local = part ? boundsOf(*part) : std::nullopt;
    if (!local || (local->minimum.isNull() && local->maximum.isNull())) {
        return false;
    }
    // The three bits pick maximum or minimum per axis: corner 5 takes maximum x, minimum y,
    // maximum z. A rotation can make any of the eight the outermost, so two corners would not do.
    for (int corner = 0; corner < 8; ++corner) {
        const QVector3D point((corner & 1) ? local->maximum.x() : local->minimum.x(),
                              (corner & 2) ? local->maximum.y() : local->minimum.y(),
                              (corner & 4) ? local->maximum.z() : local->minimum.z());
        QVector3D mapped;
        if (!QMetaObject::invokeMethod(part, "mapPositionToScene", Q_RETURN_ARG(QVector3D, mapped),
                                       Q_ARG(QVector3D, point))) {
            return false;
        }
        include(box, mapped);
    }
    return true;
}

} // namespace

std::optional<SceneBox> loadedModelBounds(const QVariantList& parts)
{
    if (parts.isEmpty()) {
        constexpr float far = std::numeric_limits<float>::max();
        return SceneBox{QVector3D(far, far, far), QVector3D(-far, -far, -far)};
    }
    std::optional<SceneBox> total;
    for (const QVariant& value : parts) {
        if (!includePart(total, value.value<QObject*>())) {
            return std::nullopt;
        }
    }
    return total;
}

} // namespace vesk
