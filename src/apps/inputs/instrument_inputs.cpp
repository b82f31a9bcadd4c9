/*
 * Turns loosely typed channel events into the samples the instrument apps work with. Each
 * conversion checks the shape of one ChannelValue and either returns a complete sample or throws.
 * InstrumentInputs pairs a conversion with its channel name in a new InstrumentStream, which runs
 * it on every event and hands a thrown error to the subscribers, so one misfit event does not end
 * the stream. All streams made by one InstrumentInputs share its messenger.
 */
#include "apps/inputs/instrument_inputs.h"

#include <cstring>

namespace vesk {

namespace {

QString breathError()
{
    return QStringLiteral("Invalid Flute breath sample");
}

QString orbitError()
{
    return QStringLiteral("Invalid Orbit motion sample");
}

} // namespace

QString instrumentInputText(InstrumentInput input)
{
    switch (input) {
    case InstrumentInput::flute:
        return QStringLiteral("InstrumentInput.flute");
    case InstrumentInput::theremin:
        return QStringLiteral("InstrumentInput.theremin");
    case InstrumentInput::orbit:
        return QStringLiteral("InstrumentInput.orbit");
    case InstrumentInput::shaker:
        return QStringLiteral("InstrumentInput.shaker");
    }
    // Reached only by a value outside the enumerators; the text is then a null QString.
    return {};
}

BreathSample breathSampleFrom(const ChannelValue& value)
{
    const ChannelList* items = value.asList();
    // The size is tested before the items are indexed, so a short list is refused instead of being
    // read past its end.
    if (!items || items->size() != 2) {
        throw FormatError(breathError());
    }
    const ChannelValue& level = (*items)[0];
    const QString* state = (*items)[1].asText();
    std::optional<double> number = level.asFloating();
    // The level may arrive as either kind of number: the integer 1 becomes 1.0, the double 0.5
    // stays as it is.
    if (const auto integer = level.asInteger()) {
        number = static_cast<double>(*integer);
    }
    if (!number || !state) {
        throw FormatError(breathError());
    }
    return BreathSample{*number, *state};
}

// Expects six items in a fixed order: four rotation components, one more double, and a boolean
// that picks the landscape side.
OrbitSample orbitSampleFrom(const ChannelValue& value)
{
    const ChannelList* items = value.asList();
    if (!items || items->size() != 6) {
        throw FormatError(orbitError());
    }
    double numbers[5] = {};
    for (size_t i = 0; i < 5; ++i) {
        // Integers and doubles are kept apart: an integer does not fit.
        const auto number = (*items)[i].asFloating();
        if (!number) {
            throw FormatError(orbitError());
        }
        numbers[i] = *number;
    }
    const auto left = (*items)[5].asBoolean();
    if (!left) {
        throw FormatError(orbitError());
    }
    return OrbitSample{OrbitRotation{numbers[0], numbers[1], numbers[2], numbers[3]}, numbers[4],
                       *left ? OrbitLandscape::left : OrbitLandscape::right};
}

// Scales whole steps by 1/32, so 32 gives 1.0 and 48 gives 1.5; a double is refused even when it
// is whole.
double shakeStrengthFrom(const ChannelValue& value)
{
    const auto steps = value.asInteger();
    if (!steps) {
        throw TypeError(QStringLiteral("A shake strength must be an integer, not %1")
                            .arg(channelKindName(value.kind())));
    }
    return static_cast<double>(*steps) / 32.0;
}

// The error type tells what did not fit: TypeError for a value that is no list, StateError for the
// wrong items, ArgumentError for an odd byte count.
ThereminDepthFrame depthFrameFrom(const ChannelValue& value)
{
    const ChannelList* items = value.asList();
    if (!items) {
        throw TypeError(QStringLiteral("A depth frame must be a list, not %1")
                            .arg(channelKindName(value.kind())));
    }
    // A list of the wrong length leaves both results empty and so ends in the same StateError as
    // items of the wrong kind.
    const std::optional<bool> flag =
        items->size() == 2 ? (*items)[0].asBoolean() : std::optional<bool>();
    const QByteArray* bytes = items->size() == 2 ? (*items)[1].asBytes() : nullptr;
    if (!flag || !bytes) {
        throw StateError(QStringLiteral("Pattern matching error"));
    }
    if (bytes->size() % 2 != 0) {
        throw ArgumentError(
            QStringLiteral("Depth data of %1 bytes is not a whole number of 16-bit values")
                .arg(bytes->size()));
    }
    ThereminDepthFrame frame;
    frame.flag = *flag;
    // Two bytes make one depth, so 6 bytes give 3; the copy below keeps the machine's own byte
    // order.
    frame.depths.resize(static_cast<size_t>(bytes->size() / 2));
    // Copied, never aliased: the buffer may start on an odd address.
    if (!frame.depths.empty()) {
        std::memcpy(frame.depths.data(), bytes->constData(), static_cast<size_t>(bytes->size()));
    }
    return frame;
}

InstrumentInputs::InstrumentInputs(std::shared_ptr<ChannelMessenger> messenger)
    : _messenger(std::move(messenger))
{}

// Making a stream sends nothing yet: "listen" goes out when the first subscriber arrives.
std::unique_ptr<InstrumentStream<BreathSample>> InstrumentInputs::breathSamples() const
{
    return std::make_unique<InstrumentStream<BreathSample>>(fluteBreathChannel, _messenger,
                                                            breathSampleFrom);
}

std::unique_ptr<InstrumentStream<OrbitSample>> InstrumentInputs::orbitSamples() const
{
    return std::make_unique<InstrumentStream<OrbitSample>>(orbitMotionChannel, _messenger,
                                                           orbitSampleFrom);
}

std::unique_ptr<InstrumentStream<double>> InstrumentInputs::shakerStrengths() const
{
    return std::make_unique<InstrumentStream<double>>(shakerMotionChannel, _messenger,
                                                      shakeStrengthFrom);
}

std::unique_ptr<InstrumentStream<ThereminDepthFrame>> InstrumentInputs::depthFrames() const
{
    return std::make_unique<InstrumentStream<ThereminDepthFrame>>(thereminDepthChannel, _messenger,
                                                                  depthFrameFrom);
}

} // namespace vesk
