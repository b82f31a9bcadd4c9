#pragma once
// The channel "qv_vesk/usb_firmware" as both of its sides use it: the application asks it for
// firmware built into the program and the program's firmware host answers. Its name, error code
// and methods, and the encoding of each call, live only here.

#include "platform/channels/channel_contract.h"
#include "platform/channels/channel_value.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <optional>

namespace vesk::usb_firmware {

inline constexpr QLatin1String channelName{"qv_vesk/usb_firmware"};
// The code of every error reply; its message is the failure's text.
inline constexpr QLatin1String errorCode{"FIRMWARE_ERROR"};

// The argument of both calls: the module's firmware version text.
ChannelValue encodeModuleVersion(const QString& version);
// None when the argument is not text.
const QString* decodeModuleVersion(const ChannelValue& argument);

// The version text of the newest built-in image newer than the module's; none when there is none.
struct NewerFirmwareVersion {
    static constexpr QLatin1String method{"newerFirmwareVersion"};

    static ChannelValue encodeResult(const std::optional<QString>& version);
    static Decoded<std::optional<QString>> decodeResult(const ChannelValue& result);
};

// The bytes of that image; none when there is none.
struct FindFirmware {
    static constexpr QLatin1String method{"findFirmware"};

    static ChannelValue encodeResult(std::optional<QByteArray> image);
    static Decoded<std::optional<QByteArray>> decodeResult(const ChannelValue& result);
};

} // namespace vesk::usb_firmware
