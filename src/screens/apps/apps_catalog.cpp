/*
 * Turns a fixed table of apps into the list that the catalog shows. Input names arrive as text
 * through setAvailableInputs(), and entries() translates them to enum values, filters the table
 * with them and adds each app's page name and preview. Nothing is cached: every call of entries()
 * builds the list anew, and entriesChanged() tells readers when to ask again.
 */
#include "screens/apps/apps_catalog.h"

#include <QFile>
#include <QVariantMap>

#include <algorithm>

namespace vesk {

// Built on the first call and shared afterwards. The order of the rows is the order of the
// catalog.
const std::vector<AppsCatalogEntry>& appsCatalogTable()
{
    static const std::vector<AppsCatalogEntry> table{
        {"Sketch", "Draw voltage curves for eight CV outputs.", std::nullopt},
        {"Life", "Draw cells on a grid that evolves using Conway\u2019s Game of Life.",
         std::nullopt},
        {"Euclidean", "Distribute rhythm pulses across eight Gate outputs.", std::nullopt},
        {"Flute", "Play four fingerholes and shape CV with your breath.", InstrumentInput::flute},
        {"Theremin", "Play pitch with front camera depth and modulate CV with touch.",
         InstrumentInput::theremin},
        {"Orbit", "Tilt to modulate CV 1\u20136. Press and hold for Gate on CV 7/8.",
         InstrumentInput::orbit},
        {"Shaker",
         "Shake to trigger Gates on CV 1\u20138. Resize the colors to set their draw odds.",
         InstrumentInput::shaker},
    };
    return table;
}

std::vector<AppsCatalogEntry> appsCatalogEntries(const std::set<InstrumentInput>& available)
{
    std::vector<AppsCatalogEntry> entries;
    for (const AppsCatalogEntry& entry : appsCatalogTable()) {
        // Apps that need no input always pass. With only orbit available the result is Sketch,
        // Life, Euclidean and Orbit.
        if (!entry.input || available.contains(*entry.input)) {
            entries.push_back(entry);
        }
    }
    return entries;
}

// The page name is the title in lower case, "Sketch" giving "sketch", so renaming a title also
// changes the page and preview it leads to.
QString appPageName(const char* name)
{
    return QString::fromUtf8(name).toLower();
}

QString appPreviewSource(const char* name)
{
    // QFile needs the path to begin with ":/", while a URL needs "qrc:/", hence the prefix added
    // on return.
    const QString path = QStringLiteral(":/qt/qml/Vesk/assets/previews/") + appPageName(name) +
                         QStringLiteral(".webp");
    // A build without the preview resources shows the placeholder, without a load warning.
    return QFile::exists(path) ? QStringLiteral("qrc") + path : QString();
}

double appCardWidth(double width)
{
    // Two cards and a space of 12 fill the width: 372 gives 180 each. A width of 8 would give -2,
    // which is raised to 0.
    return std::max(0.0, (width - 12) / 2);
}

AppsCatalogModel::AppsCatalogModel(QObject* parent) : QObject(parent) {}

void AppsCatalogModel::setAvailableInputs(const QStringList& inputs)
{
    // The comparison includes order, so the same names in another order count as a change.
    if (inputs != _inputs) {
        _inputs = inputs;
        emit entriesChanged();
    }
}

QVariantList AppsCatalogModel::entries() const
{
    std::set<InstrumentInput> available;
    const std::pair<const char*, InstrumentInput> names[] = {
        {"flute", InstrumentInput::flute},
        {"theremin", InstrumentInput::theremin},
        {"orbit", InstrumentInput::orbit},
        {"shaker", InstrumentInput::shaker},
    };
    for (const auto& [text, input] : names) {
        // The match is exact and case-sensitive. Unknown names are ignored, and repeated ones make
        // no difference.
        if (_inputs.contains(QLatin1String(text))) {
            available.insert(input);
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
