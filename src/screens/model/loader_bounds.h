#pragma once
// The measured size of the model that the QML loader made, read from its scene objects.

#include <QObject>
#include <QVariantList>
#include <QVector3D>

#include <optional>

namespace vesk {

struct SceneBox {
    QVector3D minimum;
    QVector3D maximum;
};

// The union of the parts' (Models') bounds in scene coordinates once every part is measured, or
// the loader's own `bounds` when it made no part; none while a part is not measured yet. The
// loader's own value may be a null box, which means not measured either.
std::optional<SceneBox> loadedModelBounds(const QObject& loader, const QVariantList& parts);

} // namespace vesk
