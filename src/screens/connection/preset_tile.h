#pragma once
// What a preset tile shows: the mask texts of its MIDI rows and, per CV output, its number,
// event and tooltip. Built only for a tile that is expanded.

#include "core/models/device_preset.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace vesk {

// "USB · TRS · BLE" for the port bits set in the mask, in that order; "None" without any.
QString presetMaskText(int64_t mask);

// The tile's details: syncText, inputsText, outputsText, cvUnavailable, and cvItems, a list
// of {number, event (the CvEvent index), dash, tooltip}.
QVariantMap presetTileDetails(const DevicePreset& preset, const QString& syncLabel);

} // namespace vesk
