#pragma once
// The command numbers of the control protocol and the reply status codes: the one table both
// the session and the simulated module use.

#include <cstdint>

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
