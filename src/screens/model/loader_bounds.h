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

// The union of the loaded parts' (Models') bounds in scene coordinates once every part is
// measured; none while a part is not measured yet. A load that made no part holds no geometry:
// its box is empty (each minimum above its maximum), as the renderer reports for an empty node.
std::optional<SceneBox> loadedModelBounds(const QVariantList& parts);

} // namespace vesk
