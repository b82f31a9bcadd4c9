#pragma once
// The command numbers of the control protocol and the reply status codes: the one table both
// the session and the simulated module use.

#include <array>
#include <cstdint>
#include <optional>

namespace vesk {

enum class Command : uint8_t {
    deviceInfo = 1,
    capabilities = 2,
    readConfig = 3,
    writeConfig = 4,
    saveConfig = 5,
    midiMonitor = 6,
    usbStatus = 7,
    restart = 8,
    linkStatus = 9,
    wifiScanStart = 10,
    wifiScanPage = 11,
    wifiJoin = 12,
    midiActivityLegacy = 13,
    // 14 is never sent.
    readCvBasic = 15,
    writeCvBasic = 16,
    activity = 17,
    readCvRanges = 18,
    writeCvRanges = 19,
    calibrationStep = 20,
    readCvVoices = 21,
    writeCvVoices = 22,
    bleMidiStatus = 23,
    cvStream = 24,
    wifiUpdateStart = 25,
    otaStatus = 26,
    firmwareImage = 27,
    combinedStatus = 28,
    usbHostPorts = 29,
    gamepadLearn = 30,
    readCvGamepad = 31,
    writeCvGamepad = 32,
    writeGamepadStickPair = 33,
    bleMidi = 34,
};

inline constexpr int64_t commandNumber(Command c)
{
    return static_cast<int64_t>(c);
}

// How a command goes out; several commands use more than one path (a status read and a
// session-checked operation on the same number).
enum CommandPath : uint8_t {
    pathPlain = 1 << 0,    // P: sendCommand, the request map unchanged
    pathSession = 1 << 1,  // S: sendSessionCommand, key 2 = the module's session identifier
    pathOptional = 1 << 2, // O: requestIfSupported, asked once per connection
    pathTry = 1 << 3,      // T: tryCommand, the caller keeps its own record of support
    pathRaw = 1 << 4,      // R: transact with a payload that is not a map
};

struct CommandInfo {
    Command command;
    uint8_t paths;
    const char* purpose;
};

inline constexpr std::array<CommandInfo, 33> commandTable{{
    {Command::deviceInfo, pathPlain, "Device information"},
    {Command::capabilities, pathPlain, "Capabilities"},
    {Command::readConfig, pathPlain, "Read configuration"},
    {Command::writeConfig, pathSession, "Write configuration"},
    {Command::saveConfig, pathSession, "Save configuration"},
    {Command::midiMonitor, pathSession, "MIDI monitor batch"},
    {Command::usbStatus, pathOptional, "USB status"},
    {Command::restart, pathSession, "Restart the module"},
    {Command::linkStatus, pathOptional, "Ableton Link and Wi-Fi status"},
    {Command::wifiScanStart, pathSession, "Start a Wi-Fi scan"},
    {Command::wifiScanPage, pathPlain, "Read a page of Wi-Fi scan results"},
    {Command::wifiJoin, pathSession, "Join or leave Wi-Fi"},
    {Command::midiActivityLegacy, pathPlain, "MIDI activity (older firmware)"},
    {Command::readCvBasic, pathTry, "Read CV assignments, basic form"},
    {Command::writeCvBasic, pathSession, "Write one CV assignment, basic form"},
    {Command::activity, pathPlain, "MIDI and CV activity"},
    {Command::readCvRanges, pathTry, "Read CV assignments with voltage ranges"},
    {Command::writeCvRanges, pathSession, "Write one CV assignment with voltage range"},
    {Command::calibrationStep, pathSession, "Calibration step"},
    {Command::readCvVoices, pathTry, "Read CV assignments with voice allocation"},
    {Command::writeCvVoices, pathSession, "Write one CV assignment with voice allocation"},
    {Command::bleMidiStatus, pathOptional, "BLE MIDI status"},
    {Command::cvStream, pathOptional | pathSession, "CV stream"},
    {Command::wifiUpdateStart, pathSession, "Start a firmware update over Wi-Fi"},
    {Command::otaStatus, pathOptional | pathSession, "Firmware update status; confirm restart"},
    {Command::firmwareImage, pathPlain | pathRaw, "Firmware image over the control connection"},
    {Command::combinedStatus, pathOptional, "Combined status"},
    {Command::usbHostPorts, pathOptional | pathSession, "MIDI ports of the USB host port device"},
    {Command::gamepadLearn, pathSession, "Gamepad learn"},
    {Command::readCvGamepad, pathTry, "Read CV assignments with gamepad events"},
    {Command::writeCvGamepad, pathSession, "Write one CV assignment with gamepad events"},
    {Command::writeGamepadStickPair, pathSession, "Write a gamepad stick pair"},
    {Command::bleMidi, pathOptional | pathSession | pathPlain,
     "BLE MIDI state, operations and scan results"},
}};

// The table entry of a command number; none for the numbers that are never sent (0, 14, and
// 35 to 255).
constexpr std::optional<CommandInfo> commandInfo(int64_t number)
{
    for (const CommandInfo& info : commandTable) {
        if (commandNumber(info.command) == number) {
            return info;
        }
    }
    return std::nullopt;
}

// Every number from 1 to 34 but 14 is in the table exactly once.
static_assert([] {
    for (int64_t n = 0; n <= 255; ++n) {
        int count = 0;
        for (const CommandInfo& info : commandTable) {
            count += commandNumber(info.command) == n ? 1 : 0;
        }
        if (count != ((n >= 1 && n <= 34 && n != 14) ? 1 : 0)) {
            return false;
        }
    }
    return true;
}());

constexpr bool commandAllowsPath(int64_t number, CommandPath path)
{
    const auto info = commandInfo(number);
    return info && (info->paths & path) != 0;
}

// Reply status codes (the frame's status byte).
enum class ReplyStatus : uint8_t {
    done = 0,
    notAccepted = 1,
    unknownCommand = 2,
    refused = 3,
    busy = 4,
    storageFailed = 5,
    notReady = 6,
    rejected = 7,
    sessionInvalid = 8,
};

inline constexpr int statusCode(ReplyStatus s)
{
    return static_cast<int>(s);
}

// Configuration requests carry this schema ceiling under key 13 from firmware 1.0.5 on.
inline constexpr int64_t configSchemaCeiling = 11;
inline constexpr int64_t configSchemaCeilingKey = 13;
// Key of the session identifier in session-checked requests.
inline constexpr int64_t sessionIdKey = 2;

} // namespace vesk
