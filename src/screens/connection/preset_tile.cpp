/*
 * Builds the texts and the per-output list that an expanded preset tile displays.
 * presetTileDetails() reads the preset's config and CV assignments and uses presetMaskText() for
 * both MIDI rows. Neither function keeps state, so the result depends only on the arguments.
 */
#include "screens/connection/preset_tile.h"

#include <QStringList>

namespace vesk {

// Bits other than these three are ignored, so a mask holding only such bits also reads "None".
QString presetMaskText(int64_t mask)
{
    QStringList names;
    for (const auto& [port, name] :
         {std::pair{MidiPort::usb, "USB"}, std::pair{MidiPort::trs, "TRS"},
          std::pair{MidiPort::ble, "BLE"}}) {
        if ((mask & wire(port)) != 0) {
            names.push_back(QString::fromLatin1(name));
        }
    }
    return names.isEmpty() ? QStringLiteral("None") : names.join(QStringLiteral(" · "));
}

QVariantMap presetTileDetails(const DevicePreset& preset, const QString& syncLabel)
{
    QVariantList items;
    const std::optional<std::vector<CvAssignment>>& assignments = preset.cvAssignments();
    // Assignments that are absent leave cvItems empty and set cvUnavailable; a present but empty
    // list leaves cvItems empty with cvUnavailable false.
    if (assignments) {
        for (size_t i = 0; i < assignments->size(); ++i) {
            const CvEvent event = (*assignments)[i].event;
            // Numbers for display start at 1: the assignment at index 0 gets the tooltip "CV 1:
            // ...".
            const int number = int(i) + 1;
            items.push_back(QVariantMap{
                {QStringLiteral("number"), number},
                {QStringLiteral("event"), int(cvEventIndex(event))},
                {QStringLiteral("dash"), event == CvEvent::unassigned},
                {QStringLiteral("tooltip"),
                 QStringLiteral("CV %1: %2").arg(number).arg(cvEventLabel(event))},
            });
        }
    }
    return {
        {QStringLiteral("syncText"), QStringLiteral("Sync: ") + syncLabel},
        {QStringLiteral("inputsText"),
         QStringLiteral("MIDI In: ") + presetMaskText(preset.config().midiInputs)},
        {QStringLiteral("outputsText"),
         QStringLiteral("MIDI Out: ") + presetMaskText(preset.config().outputs)},
        {QStringLiteral("cvUnavailable"), !assignments.has_value()},
        {QStringLiteral("cvItems"), items},
    };
}

} // namespace vesk
