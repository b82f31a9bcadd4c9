/*
 * Builds the BLE error from a message and its failure kind.
 */
#include "platform/ble/ble_central.h"

namespace vesk {

BleError::BleError(Kind kind, QString message) : VeskError(std::move(message)), _kind(kind) {}

} // namespace vesk
