/*
 * Turns the arguments and results of the USB control calls into channel values and back, each
 * encoder being undone by the decoder of the same struct. An argument that does not fit comes back
 * as nullopt or a null pointer, while a result that does not fit becomes a malformed Decoded with
 * a text naming the fault. Null results are accepted first, before any type check, and stand for
 * an empty list, no reply or false.
 */
#include "platform/channels/usb_control_channel.h"

namespace vesk::usb_control {

ChannelValue Devices::encodeResult(const std::vector<DeviceEntry>& devices)
{
    ChannelList list;
    list.reserve(devices.size());
    for (const DeviceEntry& device : devices) {
        list.push_back(
            ChannelValue::map(ChannelMap{{idKey.toString(), ChannelValue::text(device.id)},
                                         {nameKey.toString(), ChannelValue::text(device.name)}}));
    }
    return ChannelValue::list(std::move(list));
}

Decoded<std::vector<DeviceEntry>> Devices::decodeResult(const ChannelValue& result)
{
    using Result = Decoded<std::vector<DeviceEntry>>;
    std::vector<DeviceEntry> devices;
    if (result.isNull()) {
        return Result::of(std::move(devices));
    }
    const ChannelList* entries = result.asList();
    if (entries == nullptr) {
        return Result::malformed(QStringLiteral("USB device list is not a list"));
    }
    // One bad entry fails the whole list, and the devices gathered before it are dropped. With
    // [{"id": "a", "name": "A"}, {"id": "b"}] the second entry has no name, so the caller gets the
    // malformed text and not device "a".
    for (const ChannelValue& entry : *entries) {
        const ChannelMap* map = entry.asMap();
        if (map == nullptr) {
            return Result::malformed(QStringLiteral("USB device entry is not a map"));
        }
        const ChannelValue* id = map->find(idKey);
        const ChannelValue* name = map->find(nameKey);
        if (id == nullptr || id->asText() == nullptr) {
            return Result::malformed(QStringLiteral("USB device entry has no text \"id\""));
        }
        if (name == nullptr || name->asText() == nullptr) {
            return Result::malformed(QStringLiteral("USB device entry has no text \"name\""));
        }
        devices.push_back({*id->asText(), *name->asText()});
    }
    return Result::of(std::move(devices));
}

ChannelValue Open::encodeArgument(const QString& path)
{
    return ChannelValue::map(ChannelMap{{pathKey.toString(), ChannelValue::text(path)}});
}

std::optional<QString> Open::decodeArgument(const ChannelValue& argument)
{
    const ChannelMap* map = argument.asMap();
    // A null pointer is handed down from step to step, so an argument that is no map, a missing
    // path and a path that is not text all end in the one check below.
    const ChannelValue* path = map ? map->find(pathKey) : nullptr;
    const QString* text = path ? path->asText() : nullptr;
    if (text == nullptr) {
        return std::nullopt;
    }
    return *text;
}

ChannelValue Exchange::encodeArgument(QByteArray frame)
{
    return ChannelValue::bytes(std::move(frame));
}

const QByteArray* Exchange::decodeArgument(const ChannelValue& argument)
{
    // Nothing is copied here, unlike in Open::decodeArgument, so use the pointer only while the
    // argument lives.
    return argument.asBytes();
}

ChannelValue Exchange::encodeResult(QByteArray reply)
{
    return ChannelValue::bytes(std::move(reply));
}

Decoded<std::optional<QByteArray>> Exchange::decodeResult(const ChannelValue& result)
{
    using Result = Decoded<std::optional<QByteArray>>;
    if (result.isNull()) {
        return Result::of(std::nullopt);
    }
    const QByteArray* reply = result.asBytes();
    if (reply == nullptr) {
        return Result::malformed(QStringLiteral("USB reply is not byte data"));
    }
    return Result::of(*reply);
}

ChannelValue Connected::encodeResult(bool connected)
{
    return ChannelValue::boolean(connected);
}

Decoded<bool> Connected::decodeResult(const ChannelValue& result)
{
    if (result.isNull()) {
        return Decoded<bool>::of(false);
    }
    const std::optional<bool> connected = result.asBoolean();
    // This asks whether there is a truth value at all, not what it is: a plain false passes and is
    // returned below.
    if (!connected) {
        return Decoded<bool>::malformed(
            QStringLiteral("USB connection state is not a truth value"));
    }
    return Decoded<bool>::of(*connected);
}

} // namespace vesk::usb_control
