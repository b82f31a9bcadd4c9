#pragma once
// The app preview pictures of the catalog cards, one per row of the app registry, painted from
// the engines' own data: the default Euclidean rings, drawn Sketch curves, a Life board with its
// scan cursor and piano, and simple pictures for the four sensor apps.

#include <QImage>
#include <QString>

#include <vector>

namespace vesk::previews {

// 5 : 3, like the cards' picture area.
inline constexpr int width = 500;
inline constexpr int height = 300;

struct Preview {
    QString name; // the app's page name: the asset's file name
    QImage image;
};

std::vector<Preview> paintPreviews();

} // namespace vesk::previews
