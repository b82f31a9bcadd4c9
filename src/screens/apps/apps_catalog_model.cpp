/*
 * Derives the catalog from the app registry, so a new row there appears here without further
 * edits. entries() matches the input names it was given against the registry, filters the table by
 * the inputs found and resolves each title to its page name and preview.
 */
#include "screens/apps/apps_catalog_model.h"

#include "screens/apps/app_registry.h"

#include <QFile>
#include <QVariantMap>

#include <algorithm>

namespace vesk {

const std::vector<AppsCatalogEntry>& appsCatalogTable()
{
    // The lambda runs once, on the first call; rows keep the registry's order.
    static const std::vector<AppsCatalogEntry> table = [] {
        std::vector<AppsCatalogEntry> rows;
        for (const AppInfo& app : appRegistry) {
            rows.push_back({app.title, app.description, app.input});
        }
        return rows;
    }();
    return table;
}

std::vector<AppsCatalogEntry> appsCatalogEntries(const std::set<InstrumentInput>& available)
{
    std::vector<AppsCatalogEntry> entries;
    for (const AppsCatalogEntry& entry : appsCatalogTable()) {
        // An empty set of inputs leaves just the apps that need none: Sketch, Life and Euclidean.
        if (!entry.input || available.contains(*entry.input)) {
            entries.push_back(entry);
        }
    }
    return entries;
}

QString appPageName(const char* name)
{
    // Searches by title, since catalog entries carry titles: "Sketch" finds the row named
    // "sketch". Null is caught first because a string view cannot be made from it, and an unknown
    // title gives an empty name.
    const AppInfo* app = name ? findApp(name, &AppInfo::title) : nullptr;
    return app ? QString::fromLatin1(app->name) : QString();
}

QString appPreviewSource(const char* name)
{
    // The file check uses the ":/" form of the resource path; the returned URL is the same path
    // with "qrc" in front.
    const QString path = QStringLiteral(":/qt/qml/Vesk/assets/previews/") + appPageName(name) +
                         QStringLiteral(".webp");
    // A build without the preview resources shows the placeholder, without a load warning.
    return QFile::exists(path) ? QStringLiteral("qrc") + path : QString();
}

double appCardWidth(double width)
{
    // A width of 372 gives (372 - 12) / 2 = 180; widths below 12 give 0 instead of a negative
    // size.
    return std::max(0.0, (width - 12) / 2);
}

AppsCatalogModel::AppsCatalogModel(QObject* parent) : QObject(parent) {}

void AppsCatalogModel::setAvailableInputs(const QStringList& inputs)
{
    // Setting an equal list again stays silent, which spares readers a rebuild.
    if (inputs != _inputs) {
        _inputs = inputs;
        emit entriesChanged();
    }
}

QVariantList AppsCatalogModel::entries() const
{
    std::set<InstrumentInput> available;
    for (const AppInfo& app : appRegistry) {
        // Only inputs that some app asks for are looked up, so other names in the list have no
        // effect.
        if (app.input && _inputs.contains(QLatin1String(instrumentInputName(*app.input)))) {
            available.insert(*app.input);
        }
    }
    QVariantList list;
    for (const AppsCatalogEntry& entry : appsCatalogEntries(available)) {
        list.append(QVariantMap{
            {QStringLiteral("name"), QString::fromUtf8(entry.name)},
            {QStringLiteral("description"), QString::fromUtf8(entry.description)},
            {QStringLiteral("page"), appPageName(entry.name)},
            {QStringLiteral("preview"), appPreviewSource(entry.name)},
        });
    }
    return list;
}

} // namespace vesk
