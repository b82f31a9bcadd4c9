/*
 * Encodes the module's version text as the argument, and the version text or image bytes as the
 * result. In both results null means that there is no image to offer, so the decoders report it as
 * a success holding nullopt, and call only other types malformed.
 */
#include "platform/channels/usb_firmware_channel.h"

namespace vesk::usb_firmware {

ChannelValue encodeModuleVersion(const QString& version)
{
    return ChannelValue::text(version);
}

const QString* decodeModuleVersion(const ChannelValue& argument)
{
    // The pointer comes straight from the argument, so copy the text if it must outlive that
    // value.
    return argument.asText();
}

ChannelValue NewerFirmwareVersion::encodeResult(const std::optional<QString>& version)
{
    // The test is on the optional, not the text: an empty version is still sent as text.
    return version ? ChannelValue::text(*version) : ChannelValue();
}

Decoded<std::optional<QString>> NewerFirmwareVersion::decodeResult(const ChannelValue& result)
{
    using Result = Decoded<std::optional<QString>>;
    if (result.isNull()) {
        return Result::of(std::nullopt);
    }
    if (const QString* text = result.asText()) {
        return Result::of(*text);
    }
    return Result::malformed(QStringLiteral("newerFirmwareVersion answered neither text nor null"));
}

ChannelValue FindFirmware::encodeResult(std::optional<QByteArray> image)
{
    return image ? ChannelValue::bytes(std::move(*image)) : ChannelValue();
}

Decoded<std::optional<QByteArray>> FindFirmware::decodeResult(const ChannelValue& result)
{
    using Result = Decoded<std::optional<QByteArray>>;
    if (result.isNull()) {
        return Result::of(std::nullopt);
    }
    if (const QByteArray* image = result.asBytes()) {
        return Result::of(*image);
    }
    return Result::malformed(QStringLiteral("findFirmware answered neither byte data nor null"));
}

} // namespace vesk::usb_firmware
