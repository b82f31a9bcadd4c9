#pragma once
// The instrument apps that the connection page's APPS block lists, read from the app registry:
// Sketch, Life and Euclidean always, each sensor app only when its input is available, which by
// default none is. The view model behind the catalog view turns them into entries for a grid.

#include "apps/inputs/instrument_input.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <set>
#include <vector>

namespace vesk {

struct AppsCatalogEntry {
    const char* name; // the card's title
    const char* description;
    std::optional<InstrumentInput> input; // none: always listed
};

// The seven apps in the order the catalog shows them.
const std::vector<AppsCatalogEntry>& appsCatalogTable();
std::vector<AppsCatalogEntry> appsCatalogEntries(const std::set<InstrumentInput>& available);
// The navigator's name of an app's page ("sketch" for "Sketch"); empty for an unknown app.
QString appPageName(const char* name);
// "qrc:/…/assets/previews/sketch.webp" for "Sketch"; empty for an unknown app or when the build
// packed none.
QString appPreviewSource(const char* name);
// Each card is (width − 12) ÷ 2 wide, never negative.
double appCardWidth(double width);

class AppsCatalogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Input names ("flute", "theremin", "orbit", "shaker"); unknown names are ignored.
    Q_PROPERTY(QStringList availableInputs READ availableInputs WRITE setAvailableInputs NOTIFY
                   entriesChanged)
    // Each entry: name, description, page (navigator name), preview (image source).
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
public:
    explicit AppsCatalogModel(QObject* parent = nullptr);

    QStringList availableInputs() const { return _inputs; }
    void setAvailableInputs(const QStringList& inputs);
    QVariantList entries() const;

    Q_INVOKABLE static double cardWidth(double width) { return appCardWidth(width); }

signals:
    void entriesChanged();

private:
    QStringList _inputs;
};

} // namespace vesk
