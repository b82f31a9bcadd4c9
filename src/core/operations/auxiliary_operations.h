#pragma once
// The auxiliary operations of the device session over its request primitives: MIDI monitor
// batches, gamepad learn, Wi-Fi credentials and updates, the firmware image transfer, CV
// calibration steps and the USB host port choice. Each runs inside one queued operation.

#include "core/models/ble_midi_state.h"
#include "core/models/cv_calibration.h"
#include "core/models/midi_monitor.h"
#include "core/operations/device_commands.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

// A filtered request answered with status 1 turns the filter off for the connection and is
// asked again without it in the same operation.
QCoro::Task<MidiMonitorBatch> readMidiMonitor(std::shared_ptr<DeviceCommands> commands,
                                              int64_t cursor, MidiMonitorFilter filter,
                                              int64_t limit, std::optional<int64_t> padToken);

// The learn's token, or none on firmware without gamepad assignments.
QCoro::Task<std::optional<int64_t>> startGamepadLearn(std::shared_ptr<DeviceCommands> commands);
QCoro::Task<void> stopGamepadLearn(std::shared_ptr<DeviceCommands> commands, int64_t token);

QCoro::Task<void> setWifiCredentials(std::shared_ptr<DeviceCommands> commands, QString ssid,
                                     QString password);
QCoro::Task<void> disconnectWifi(std::shared_ptr<DeviceCommands> commands);
QCoro::Task<void> startWifiUpdate(std::shared_ptr<DeviceCommands> commands, bool install,
                                  std::optional<QString> version);
QCoro::Task<void> confirmOtaRestart(std::shared_ptr<DeviceCommands> commands);

// Checks the image, asks the module to start, then sends every chunk; `onProgress` sees each
// new whole percent.
QCoro::Task<void> writeFirmwareImage(std::shared_ptr<DeviceCommands> commands, QByteArray image,
                                     std::function<void(int)> onProgress);

QCoro::Task<CvCalibrationProgress> runCalibrationStep(std::shared_ptr<DeviceCommands> commands,
                                                      CvCalibrationAction action,
                                                      std::optional<int64_t> measuredMv,
                                                      std::optional<int64_t> step,
                                                      std::optional<int64_t> token);

// BLE MIDI operations of command 34 (session commands; the reply is an empty map).
QCoro::Task<void> setBleMidiRole(std::shared_ptr<DeviceCommands> commands, BleMidiRole role);
QCoro::Task<void> startBleMidiScan(std::shared_ptr<DeviceCommands> commands);
QCoro::Task<void> stopBleMidiScan(std::shared_ptr<DeviceCommands> commands);
QCoro::Task<void> disconnectBleMidi(std::shared_ptr<DeviceCommands> commands);
// A CommandException of code 8, nothing sent, for an entry of an earlier module session.
QCoro::Task<void> connectBleMidi(std::shared_ptr<DeviceCommands> commands, BleMidiScanEntry entry);

// `port` must lie below `portCount` of the status it was chosen from.
QCoro::Task<void> selectUsbHostPort(std::shared_ptr<DeviceCommands> commands, int64_t vid,
                                    int64_t pid, int64_t portCount, int64_t port);

} // namespace vesk
