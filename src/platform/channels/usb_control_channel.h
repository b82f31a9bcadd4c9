#pragma once
// The channel "qv_vesk/usb_control" as both of its sides use it: the application's USB transport
// calls it and the program's USB control plug-in answers. Its name, error code, methods and
// argument keys, and the encoding of each call, live only here.

#include "platform/channels/channel_contract.h"
#include "platform/channels/channel_value.h"

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace vesk::usb_control {

inline constexpr QLatin1String channelName{"qv_vesk/usb_control"};
// The code of every error reply; its message is the failure's text.
inline constexpr QLatin1String errorCode{"USB_CONTROL"};

// One control interface of an attached module, as listed.
struct DeviceEntry {
    QString id;
    QString name;

    bool operator==(const DeviceEntry&) const = default;
};

// No argument; a list of maps {"id": text, "name": text}. No result counts as an empty list.
struct Devices {
    static constexpr QLatin1String method{"devices"};
    static constexpr QStringView idKey{u"id"};
    static constexpr QStringView nameKey{u"name"};

    static ChannelValue encodeResult(const std::vector<DeviceEntry>& devices);
    static Decoded<std::vector<DeviceEntry>> decodeResult(const ChannelValue& result);
};

// A map {"path": the entry's id}; no result.
struct Open {
    static constexpr QLatin1String method{"open"};
    static constexpr QStringView pathKey{u"path"};

    static ChannelValue encodeArgument(const QString& path);
    // None when the argument is not a map with a text under "path".
    static std::optional<QString> decodeArgument(const ChannelValue& argument);
};

// The request frame as byte data; the reply frame as byte data.
struct Exchange {
    static constexpr QLatin1String method{"exchange"};

    static ChannelValue encodeArgument(QByteArray frame);
    // None when the argument is not byte data.
    static const QByteArray* decodeArgument(const ChannelValue& argument);
    static ChannelValue encodeResult(QByteArray reply);
    // None inside for no result at all.
    static Decoded<std::optional<QByteArray>> decodeResult(const ChannelValue& result);
};

// No argument; a truth value. No result counts as false.
struct Connected {
    static constexpr QLatin1String method{"connected"};

    static ChannelValue encodeResult(bool connected);
    static Decoded<bool> decodeResult(const ChannelValue& result);
};

// No argument; no result.
struct Close {
    static constexpr QLatin1String method{"close"};
};

} // namespace vesk::usb_control
